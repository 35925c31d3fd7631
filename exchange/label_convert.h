#pragma once

#include "data/record.h"
#include "exchange/category_map.h"
#include "exchange/contact.h"
#include "exchange/stored_form.h"
#include "exchange/text.h"

namespace maildeck {

// A value the file had that its field stores otherwise.
struct ValueChange {
  const char* field;   // as the CSV export names it: "Phone 1"
  std::string given;   // what the file had (UTF-8)
  std::string stored;  // what the field holds (UTF-8, without its trailing blanks)
  bool cut;            // cut to fit; else rewritten (to fit, or into a date's stored form)
};

struct ConvertStats {
  int cut = 0;        // values longer than their field, stored cut to it
  int rewritten = 0;  // values stored in another form: a phone without its formatting, a date
  std::vector<ValueChange> changes;  // each of those, field by field
  int otherOrder = 0;  // date text that is no date in the order given, yet one in the other
  TextStats text;
};

// The label a contact is filed as, built as the entry screens build one: every
// field of its kind stored blank-padded, the state upper-cased, the title of an
// address label from its name unless the contact has one, the categories as a
// flag string. The deletion
// mark is blank. Categories without a place are left to the map to report.
// A phone number too long for its field loses its formatting before any digit
// (fittedPhone). A date from an outside form (Contact::dateToRead) is stored
// as readDate reads it, in `order`; other date text is kept as it is when it
// fits and read as a date when it does not.
LabelRecord toLabel(const Contact& contact, CategoryMap& categories, ConvertStats& stats,
                    DateOrder order = DateOrder::MonthFirst);

// The contact a stored label holds, in UTF-8, with its categories by name (a
// category without a name as "Category N") and by number.
Contact fromLabel(const LabelRecord& label, const CategoryMap& categories);
// The same with the category names (categoryNamesOf) worked out once, for a
// run of labels.
Contact fromLabel(const LabelRecord& label, const std::vector<std::string>& categoryNames);
std::vector<std::string> categoryNamesOf(const CategoryMap& categories);

}  // namespace maildeck
