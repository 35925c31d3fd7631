/*
 * Checks the merge rules on labels built in memory, with no files opened: which label is kept, how
 * its gaps are filled and how category flags are joined. The order of labels in a group matters,
 * since a tie and a gap both go to the earliest label that qualifies.
 */
#include "dedupe/merge.h"

#include <gtest/gtest.h>

#include "testing/printing_helpers.h"

namespace maildeck {
namespace {

using L = LabelRecord;
using testing::AddressFields;
using testing::addressLabel;
using testing::freeStyleLabel;

TEST(Merge, KeepsTheFullestLabelOrOnATieTheOldest) {
  const LabelRecord sparse = addressLabel({.last = "Smith", .zip = "62704"});
  const LabelRecord full = addressLabel({.first = "Jon", .last = "Smith", .address1 = "12 Oak St", .zip = "62704"});
  const LabelRecord alsoFull = addressLabel({.first = "Jon", .last = "Smyth", .city = "Springfield", .zip = "62704"});
  EXPECT_EQ(filledFields(sparse), 2);
  EXPECT_EQ(filledFields(full), 4);
  EXPECT_EQ(keptLabelOf({sparse, full}), 1u);
  EXPECT_EQ(keptLabelOf({full, sparse}), 0u);
  // alsoFull and full both have four filled fields, so the one at 1 wins over the one at 2.
  EXPECT_EQ(keptLabelOf({sparse, alsoFull, full}), 1u);
  // A free-style label counts its lines and the fields of both kinds.
  LabelRecord free = freeStyleLabel("F", {"Jon Smith", "12 Oak St", "", "Springfield"});
  free.set(L::kPhone1, "555-0134");
  // Three lines with text and the phone make four; the empty third line adds nothing.
  EXPECT_EQ(filledFields(free), 4);
}

TEST(Merge, FillsTheKeptLabelsEmptyFieldsAndUnitesCategories) {
  LabelRecord kept = addressLabel({.title = "SMITHJON", .first = "Jon", .last = "Smith",
                                   .address1 = "12 Oak St", .city = "Springfield", .flags = "TF"});
  LabelRecord second = addressLabel({.title = "SMITHJOHN", .first = "John", .last = "Smith",
                                     .address1 = "12 Oak Street", .zip = "62704", .phone1 = "555-0134",
                                     .flags = "FFFT"});
  second.set(L::kComment1, "met at the fair");
  LabelRecord third = addressLabel({.last = "Smith", .zip = "99999", .phone2 = "555-9999", .flags = "FT"});
  LabelRecord free = freeStyleLabel("FREE", {"Jon Smith"}, "FFFFFFFFT");
  free.set(L::kDate1, "19800229");

  const LabelRecord merged = mergedLabel({kept, second, third, free}, 0);
  // Its own fields stay; empty ones come from the first label that has them.
  EXPECT_EQ(rtrim(merged.get(L::kTitle)), "SMITHJON");
  EXPECT_EQ(rtrim(merged.get(L::kFirstName)), "Jon");
  EXPECT_EQ(rtrim(merged.get(L::kAddress1)), "12 Oak St");
  // Both second and third have a ZIP; second comes earlier, so 99999 is not taken.
  EXPECT_EQ(rtrim(merged.get(L::kZipCode)), "62704");
  EXPECT_EQ(rtrim(merged.get(L::kPhone1)), "555-0134");
  EXPECT_EQ(rtrim(merged.get(L::kPhone2)), "555-9999");
  EXPECT_EQ(rtrim(merged.get(L::kComment1)), "met at the fair");
  // A free-style label gives the fields of both kinds, not its lines.
  EXPECT_EQ(rtrim(merged.get(L::kDate1)), "19800229");
  // No address label here has a second address line, so the field stays blank at its full width.
  EXPECT_EQ(merged.get(L::kAddress2), std::string(32, ' '));
  // TF, FFFT, FT and FFFFFFFFT set positions 0, 3, 1 and 8, and the longest makes the result nine
  // characters.
  EXPECT_EQ(merged.get(L::kCategoryFlags), "TTFTFFFFT");
  EXPECT_EQ(merged.labelKind(), 'A');
  EXPECT_FALSE(merged.deleted());

  // Kept free-style: its lines are its own.
  const LabelRecord keptFree = mergedLabel({kept, free}, 1);
  EXPECT_EQ(rtrim(keptFree.get(L::textLine(1))), "Jon Smith");
  // Stays empty although the address label has 12 Oak St, as address fields do not fill free-style
  // lines.
  EXPECT_EQ(rtrim(keptFree.get(L::textLine(2))), "");
  EXPECT_EQ(keptFree.get(L::kCategoryFlags), "TFFFFFFFT");

  EXPECT_EQ(unitedCategoryFlags({addressLabel({}), addressLabel({})}), std::string(9, ' '));
}

}  // namespace
}  // namespace maildeck
