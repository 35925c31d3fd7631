// The printer settings file on any bytes: each line not read is named with its
// number and the reason, and the settings read, written out again over the same
// text (or as a new file), read back the same with every line read. (Whether
// each stock fits its sheet is the sheet printer's to say; its own tests cover
// it.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "printing/printer_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr std::string_view kHome = "/home/ann";
  std::string_view text(reinterpret_cast<const char*>(data), size);
  maildeck::ParsedSettings parsed = maildeck::parsePrinterSettings(text, false, kHome);
  for (const std::string& problem : parsed.problems) {
    if (problem.rfind("line ", 0) != 0) std::abort();
  }
  for (const std::string& written :
       {maildeck::formatPrinterSettings(parsed.settings, text, kHome),
        maildeck::formatPrinterSettings(parsed.settings)}) {
    maildeck::ParsedSettings again = maildeck::parsePrinterSettings(written, false, kHome);
    if (!again.whole() || !(again.settings == parsed.settings)) std::abort();
  }
  return 0;
}
