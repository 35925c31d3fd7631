#pragma once

#include <string>
#include <string_view>

namespace maildeck {

// Text from outside (a file, the command line, the print service) as a
// message may show it on a terminal: each control character (C0, DEL and C1)
// and each byte that is not UTF-8 as '?', and no more than maxChars
// characters, the rest given as "...". A character is never cut in two.
std::string shownText(std::string_view utf8, size_t maxChars);

}  // namespace maildeck
