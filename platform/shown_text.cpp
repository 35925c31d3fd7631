#include "platform/shown_text.h"

#include "platform/cp437.h"

namespace maildeck {

std::string shownText(std::string_view utf8, size_t maxChars) {
  std::string out;
  size_t chars = 0;
  for (size_t pos = 0; pos < utf8.size(); ++chars) {
    if (chars == maxChars) {
      out += "...";
      break;
    }
    Utf8Char d = decodeUtf8At(utf8, pos);
    // C0 and C1 controls, DEL and broken sequences could steer the terminal.
    if (d.length == 0 || d.c < 0x20 || (d.c >= 0x7F && d.c <= 0x9F)) {
      out += '?';
      pos += d.length == 0 ? 1 : d.length;
      continue;
    }
    out.append(utf8.substr(pos, d.length));
    pos += d.length;
  }
  return out;
}

}  // namespace maildeck
