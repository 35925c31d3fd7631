// Dates and phone numbers of any text: what readDate calls a date is one in
// its stored form, what it cannot read comes back as it was; fittedPhone
// leaves out only formatting unless it says it cut.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "exchange/stored_form.h"

using namespace maildeck;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (DateOrder order : {DateOrder::MonthFirst, DateOrder::DayFirst}) {
    StoredDate d = readDate(text, order);
    switch (d.kind) {
      case StoredDate::Kind::Date:
      case StoredDate::Kind::YearLess:
        if (!isStoredDate(d.text)) __builtin_trap();
        if ((d.kind == StoredDate::Kind::YearLess) != d.text.starts_with("--")) __builtin_trap();
        break;
      case StoredDate::Kind::None:
        if (!d.text.empty()) __builtin_trap();
        break;
      case StoredDate::Kind::Text:
        if (d.text != text) __builtin_trap();
        break;
    }
  }
  for (size_t width : {size_t{0}, size_t{8}, size_t{13}}) {
    FittedPhone p = fittedPhone(text, width);
    if (p.whole) {
      // The given text, or the same characters with some formatting left out.
      std::string_view rest = text;
      for (char ch : p.text) {
        size_t at = rest.find(ch);
        if (at == std::string_view::npos) __builtin_trap();
        for (char gone : rest.substr(0, at)) {
          if (std::string_view(" ()[].-/\xFF").find(gone) == std::string_view::npos) __builtin_trap();
        }
        rest.remove_prefix(at + 1);
      }
      if (p.text != text && p.text.size() > width) __builtin_trap();
    }
  }
  return 0;
}
