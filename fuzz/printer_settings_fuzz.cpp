// The printer settings file on any bytes: it is either refused with the line
// and the reason, or read into settings that, written out again, read back the
// same. (Whether each stock fits its sheet is the sheet printer's to say; its
// own tests cover it.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "printing/printer_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  maildeck::ParsedSettings parsed = maildeck::parsePrinterSettings(text, false);
  if (!parsed.settings) {
    if (parsed.problem.rfind("line ", 0) != 0) std::abort();
    return 0;
  }
  maildeck::ParsedSettings again =
      maildeck::parsePrinterSettings(maildeck::formatPrinterSettings(*parsed.settings), false);
  if (!again.settings || !(*again.settings == *parsed.settings)) std::abort();
  return 0;
}
