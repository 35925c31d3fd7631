/*
 * Finds the Alt scan code of a letter or digit from its place on the keyboard, and prints keys for
 * messages.
 */
#include "platform/key.h"
#include "platform/ascii.h"

#include <cctype>
#include <cstring>
#include <ostream>

namespace maildeck {

int altScanCode(int ch) {
  // Scan codes follow the rows of the PC keyboard.
  static const char* const kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const int kFirst[] = {16, 30, 44};
  if (ch >= '1' && ch <= '9') return scan::kAlt1 + (ch - '1');
  if (ch == '0') return scan::kAlt0;
  char lower = lowerAscii(static_cast<char>(ch));
  for (int r = 0; r < 3; ++r) {
    const char* at = std::strchr(kRows[r], lower);
    // strchr also matches the closing zero, hence the test of lower. For 's' the middle row gives
    // 30 + 1 = 31.
    if (lower != 0 && at != nullptr) return kFirst[r] + static_cast<int>(at - kRows[r]);
  }
  return 0;
}

std::ostream& operator<<(std::ostream& out, const Key& key) {
  return out << (key.extended ? "scan " : "char ") << key.code;
}

}  // namespace maildeck
