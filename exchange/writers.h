#pragma once

#include <string>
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
// One row for a stored label, straight from its bytes, with the names of the
// nine categories (categoryNamesOf).
void appendCsvRow(TextBuffer& out, const LabelRecord& label,
                  const std::vector<std::string>& categoryNames);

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

}  // namespace maildeck
