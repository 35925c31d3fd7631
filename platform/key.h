#pragma once

#include <cstdint>
#include <iosfwd>

namespace maildeck {

// A key as the program sees it: a plain character (code 0-255, code page 437;
// kUnknownCharacter for one it lacks) or an extended key, which PC keyboards
// deliver as a zero byte and a scan code.
struct Key {
  bool extended = false;
  int code = 0;

  static constexpr Key character(int c) { return Key{false, c}; }
  static constexpr Key scan(int s) { return Key{true, s}; }

  constexpr bool isChar(int c) const { return !extended && code == c; }
  constexpr bool isScan(int s) const { return extended && code == s; }
  friend constexpr bool operator==(const Key&, const Key&) = default;
};

// "char 97", "scan 72": for test failure messages and the like.
std::ostream& operator<<(std::ostream& out, const Key& key);

namespace scan {
inline constexpr int kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66,
                     kF9 = 67, kF10 = 68;
inline constexpr int kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                     kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
inline constexpr int kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlHome = 119;
// Alt with the digits 1-9 and 0.
inline constexpr int kAlt1 = 120, kAlt0 = 129;
}  // namespace scan

// A character typed that code page 437 cannot hold (李, ø), or one of the
// pictures it shows for control codes (☺, ⌂), which no text may hold: no field
// takes it, and the field editor answers it with the error tone.
inline constexpr Key kUnknownCharacter = Key::character(-1);

inline constexpr Key kEnter = Key::character(13);
inline constexpr Key kEsc = Key::character(27);
inline constexpr Key kBackspace = Key::character(8);
inline constexpr Key kTab = Key::character(9);
inline constexpr Key kF1 = Key::scan(scan::kF1);
inline constexpr Key kF2 = Key::scan(scan::kF2);
inline constexpr Key kF3 = Key::scan(scan::kF3);
inline constexpr Key kF4 = Key::scan(scan::kF4);
inline constexpr Key kHome = Key::scan(scan::kHome);
inline constexpr Key kEnd = Key::scan(scan::kEnd);
inline constexpr Key kUp = Key::scan(scan::kUp);
inline constexpr Key kDown = Key::scan(scan::kDown);
inline constexpr Key kLeft = Key::scan(scan::kLeft);
inline constexpr Key kRight = Key::scan(scan::kRight);
inline constexpr Key kPgUp = Key::scan(scan::kPgUp);
inline constexpr Key kPgDn = Key::scan(scan::kPgDn);
inline constexpr Key kIns = Key::scan(scan::kIns);
inline constexpr Key kDel = Key::scan(scan::kDel);

// The Alt scan code of a letter or digit, or 0 when the character has none.
int altScanCode(int ch);

}  // namespace maildeck
