#pragma once
// Key events as 16-bit virtual-key codes, the numbers the windows' key tables use.
#include <QKeyEvent>
#include <cstdint>

namespace kadrio {

enum VirtualKey : uint16_t {
  VK_LEFT = 37,
  VK_UP = 38,
  VK_RIGHT = 39,
  VK_DOWN = 40,
  VK_C = 67,
  VK_P = 80,
  VK_R = 82,
  VK_S = 83,
  VK_ADD = 107,       // numeric keypad +
  VK_SUBTRACT = 109,  // numeric keypad -
};

// The virtual-key code of a key event; 0 for keys the program does not look at.
uint16_t VirtualKeyOf(const QKeyEvent& event);

}  // namespace kadrio
