#pragma once

#include <string>
#include <string_view>

#include "testing/harness.h"

namespace maildeck::testing {

// The front menu shows its "CURRENT FILE" line only when it is on screen.
inline bool onFrontMenu(TestApp& app) { return app.text(20, 30, 14) == "CURRENT FILE: "; }

// The name on the front menu's CURRENT FILE line, without the frame it is
// written over.
inline std::string currentFileShown(TestApp& app) {
  if (!onFrontMenu(app)) return "(not on the front menu)";
  std::string line = app.text(20, 44, 37);
  line = line.substr(0, line.find_first_of("\xCD\xBC"));
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

// The front-menu item drawn as the highlight bar (on a light grey background).
inline int highlightedItem(TestApp& app) {
  for (int item = 1; item <= 7; ++item) {
    if (app.cell(11 + item, 27).bg == 7) return item;
  }
  return 0;
}

// A text padded with spaces (or cut) to a width, as records store it.
inline std::string pad(std::string_view text, size_t width) {
  std::string out(text.substr(0, std::min(text.size(), width)));
  out.resize(width, ' ');
  return out;
}

// Record n (from 1) of a file's bytes.
inline std::string recordOf(const std::string& fileBytes, size_t length, int n) {
  size_t at = (static_cast<size_t>(n) - 1) * length;
  return at >= fileBytes.size() ? "" : fileBytes.substr(at, length);
}

// The nine address fields and seven shared fields of a label, typed in order.
struct AddressInput {
  std::string first = "John", initial = "Q", last = "Doe", company = "Acme Tools";
  std::string address1 = "12 Main Street", address2 = "", city = "Springfield", state = "il";
  std::string zip = "62701", phone1 = "555-0100", phone2 = "", date1 = "01/02/26";
  std::string date2 = "", associate = "Mary", comment1 = "Met at the fair", comment2 = "";
  std::string categories = "31";

  std::string keys() const { return fieldKeys() + categories + "\r"; }
  // Up to the category entry, which then waits.
  std::string fieldKeys() const {
    std::string out;
    for (const std::string* f :
         {&first, &initial, &last, &company, &address1, &address2, &city, &state, &zip, &phone1,
          &phone2, &date1, &date2, &associate, &comment1, &comment2}) {
      out += *f + "\r";
    }
    return out;
  }
};

}  // namespace maildeck::testing
