#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace maildeck {

// The 65 bars of an Intelligent Mail barcode, left to right, each one letter:
// F full (ascender and descender), A ascender, D descender, T tracker alone.
// `tracking` is the 20 digits of the tracking code, `routing` the routing code:
// nothing, or 5, 9 or 11 digits. Nothing when the barcode library refuses the
// digits (a wrong length, a letter, a second barcode ID digit over 4).
std::optional<std::string> imbBars(std::string_view tracking, std::string_view routing);

}  // namespace maildeck
