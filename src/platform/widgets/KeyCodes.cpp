#include "platform/widgets/KeyCodes.h"

namespace kadrio {

uint16_t VirtualKeyOfScanCode(uint32_t scanCode) {
  switch (scanCode) {
    case 27: return VK_R;
    case 28: return VK_T;
    case 40: return VK_D;
    case 43: return VK_H;
    case 46: return VK_L;
    case 59: return VK_OEM_COMMA;
    case 54: return VK_C;
    case 56: return VK_B;
    case 39: return VK_S;
    case 33: return VK_P;
    case 32: return VK_O;
    case 52: return VK_Z;
    case 21: return VK_OEM_PLUS;
    case 20: return VK_OEM_MINUS;
    default: return 0;
  }
}

uint16_t VirtualKeyOf(const QKeyEvent& event) {
  const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
  switch (event.key()) {
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_F1: return VK_F1;
    case Qt::Key_F10: return VK_F10;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Plus: return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Equal: return keypad ? 0 : VK_OEM_PLUS;
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    default: break;
  }
  // A Latin letter is its own key (the layout's first group); the program's letters are
  // B, C, D, H, L, O, P, R, S, T and Z.
  const int key = event.key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    switch (key) {
      case Qt::Key_B: return VK_B;
      case Qt::Key_C: return VK_C;
      case Qt::Key_D: return VK_D;
      case Qt::Key_H: return VK_H;
      case Qt::Key_L: return VK_L;
      case Qt::Key_T: return VK_T;
      case Qt::Key_O: return VK_O;
      case Qt::Key_P: return VK_P;
      case Qt::Key_R: return VK_R;
      case Qt::Key_S: return VK_S;
      case Qt::Key_Z: return VK_Z;
      default: return 0;
    }
  }
  // Anything else (a letter of another script, or a key Qt could not name) by its position.
  if (keypad) return 0;
  return VirtualKeyOfScanCode(event.nativeScanCode());
}

}  // namespace kadrio
