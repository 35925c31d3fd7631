#pragma once

#include <array>
#include <bitset>
#include <string>
#include <string_view>
#include <vector>

#include "data/record.h"
#include "exchange/contact.h"
#include "exchange/text.h"

namespace maildeck {

// CSV for spreadsheets and mail merge: a UTF-8 byte-order mark, a header row,
// CR LF line ends, fields quoted where they must be. A value a spreadsheet
// would run as a formula (one starting with = + - or @) is written with an
// apostrophe in front, which the CSV import takes off again.
std::string csvHeader();

// A stored record to be written, where 64 bytes past its end may be read (a
// block of records read with kRecordSlack bytes of zeros after it), so a
// field's bytes can be scanned and copied in fixed-size pieces.
constexpr size_t kRecordSlack = 64;

// What the nine categories of a label become in a CSV cell and on a card,
// for each of the 512 ways they can be ticked: made the first time a label
// ticks them that way, then copied whole. One per thread.
class CategoryText {
 public:
  explicit CategoryText(const std::vector<std::string>& names) : names_(names) {}
  // The Categories cell: the names joined by ';', quoted as a CSV field.
  std::string_view csvCell(const uint8_t* flags);
  // The whole CATEGORIES content line with its line end, folded; empty when
  // no category is ticked.
  std::string_view vcardLine(const uint8_t* flags);

 private:
  static size_t ticked(const uint8_t* flags);
  const std::vector<std::string>& names_;
  std::array<std::string, 512> csv_, vcard_;
  std::bitset<512> csvMade_, vcardMade_;
};

// One row for a stored label, straight from its bytes, with the names of the
// nine categories (categoryNamesOf).
void appendCsvRow(TextBuffer& out, const LabelRecord& label,
                  const std::vector<std::string>& categoryNames);
// The same for a record with kRecordSlack readable bytes after it.
void appendCsvRow(TextBuffer& out, const uint8_t* record, CategoryText& categories);

// One vCard 3.0 card: the standard properties a contact has, and the
// X-MAILDECK properties that bring back what they cannot hold (the title of a
// free-style label, the associate, text in a date field, which phone field a
// number was in).
void appendVcard(TextBuffer& out, const Contact& c);
// The same card for a stored label, straight from its bytes, with the names
// of the nine categories (categoryNamesOf): what fromLabel and the card of
// the contact it gives would write.
void appendVcard(TextBuffer& out, const LabelRecord& label,
                 const std::vector<std::string>& categoryNames);
// The same for a record with kRecordSlack readable bytes after it.
void appendVcard(TextBuffer& out, const uint8_t* record, CategoryText& categories);

}  // namespace maildeck
