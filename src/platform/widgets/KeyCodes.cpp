#include "platform/widgets/KeyCodes.h"

namespace kadrio {

uint16_t VirtualKeyOf(const QKeyEvent& event) {
  const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
  switch (event.key()) {
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_C: return VK_C;
    case Qt::Key_P: return VK_P;
    case Qt::Key_R: return VK_R;
    case Qt::Key_S: return VK_S;
    case Qt::Key_Plus: return keypad ? VK_ADD : 0;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : 0;
    default: return 0;
  }
}

}  // namespace kadrio
