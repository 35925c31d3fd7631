#include "platform/imb.h"

#include <zint.h>

#include <memory>

namespace maildeck {

namespace {

struct SymbolDeleter {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

}  // namespace

std::optional<std::string> imbBars(std::string_view tracking, std::string_view routing) {
  // zint takes the tracking code and the routing code with a hyphen between.
  std::string data(tracking);
  if (!routing.empty()) data += '-' + std::string(routing);
  std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
  if (!symbol) return std::nullopt;
  symbol->symbology = BARCODE_USPS_IMAIL;
  symbol->input_mode = DATA_MODE;
  int status = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.data()),
                               static_cast<int>(data.size()));
  if (status >= ZINT_ERROR || symbol->rows != 3) return std::nullopt;
  // Three rows of modules: the ascenders on top, the trackers in the middle,
  // the descenders at the bottom; a bar on every other module.
  auto dark = [&](int row, int column) {
    return (symbol->encoded_data[row][column / 8] >> (column % 8)) & 1;
  };
  std::string bars;
  for (int column = 0; column < symbol->width; column += 2) {
    if (!dark(1, column)) return std::nullopt;
    const bool up = dark(0, column), down = dark(2, column);
    bars += up && down ? 'F' : up ? 'A' : down ? 'D' : 'T';
  }
  if (bars.size() != 65) return std::nullopt;
  return bars;
}

}  // namespace maildeck
