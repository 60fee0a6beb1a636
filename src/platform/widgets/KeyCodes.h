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
  VK_B = 66,
  VK_C = 67,
  VK_D = 68,
  VK_H = 72,
  VK_L = 76,
  VK_O = 79,
  VK_P = 80,
  VK_R = 82,
  VK_S = 83,
  VK_T = 84,
  VK_Z = 90,
  VK_APPS = 93,       // the Menu key
  VK_ADD = 107,       // numeric keypad +
  VK_SUBTRACT = 109,  // numeric keypad -
  VK_F1 = 112,
  VK_F10 = 121,
  VK_OEM_PLUS = 187,   // the main keyboard's = / + key
  VK_OEM_COMMA = 188,  // the main keyboard's , key
  VK_OEM_MINUS = 189,  // the main keyboard's - / _ key
};

// The virtual-key code of a key event; 0 for keys the program does not look at.
// Letters and the main keyboard's = and - keys are matched by the physical key: when the
// layout produces something other than a Latin letter (a Cyrillic layout, say), the native
// scan code decides, so Ctrl+R is the same key whatever the layout.
uint16_t VirtualKeyOf(const QKeyEvent& event);

// The virtual-key code of an X11 / xkb keycode (evdev code + 8, as xcb and Wayland report it)
// for the keys above that depend on the layout; 0 for others.
uint16_t VirtualKeyOfScanCode(uint32_t scanCode);

}  // namespace kadrio
