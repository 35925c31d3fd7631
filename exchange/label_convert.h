#pragma once

#include "data/record.h"
#include "exchange/category_map.h"
#include "exchange/contact.h"
#include "exchange/text.h"

namespace maildeck {

struct ConvertStats {
  int cut = 0;  // values longer than their field, stored cut to it
  TextStats text;
};

// The label a contact is filed as, built as the entry screens build one: every
// field of its kind stored blank-padded, the state upper-cased, the title of an
// address label from its name unless the contact has one, the categories as a
// flag string. The deletion
// mark is blank. Categories without a place are left to the map to report.
LabelRecord toLabel(const Contact& contact, CategoryMap& categories, ConvertStats& stats);

// The contact a stored label holds, in UTF-8, with its categories by name (a
// category without a name as "Category N") and by number.
Contact fromLabel(const LabelRecord& label, const CategoryMap& categories);
// The same with the category names (categoryNamesOf) worked out once, for a
// run of labels.
Contact fromLabel(const LabelRecord& label, const std::vector<std::string>& categoryNames);
std::vector<std::string> categoryNamesOf(const CategoryMap& categories);

}  // namespace maildeck
