#include "printing/zip_order.h"

#include <gtest/gtest.h>

#include "testing/printing_helpers.h"

namespace maildeck {
namespace {

using testing::AddressFields;
using testing::addressLabel;

RunLabel atPosition(int position, const LabelRecord& label) {
  return RunLabel{position, RecordNumber(position), label, labelZip(label)};
}

LabelRecord withZip(const std::string& zip) {
  return addressLabel(AddressFields{.title = "T", .last = "Lee", .zip = zip});
}

// Every form a ZIP field holds, and where a label with it goes in ZIP order.
TEST(ZipOrder, EachFormOfZipHasItsPlace) {
  struct Case {
    const char* field;
    std::optional<ZipCode> zip;
  };
  const std::vector<Case> cases = {
      {"60614", ZipCode{"60614", ""}},
      {"606141234", ZipCode{"60614", "1234"}},
      {"60614-1234", ZipCode{"60614", "1234"}},
      {"60614 1234", ZipCode{"60614", "1234"}},
      {" 02108 ", ZipCode{"02108", ""}},  // padded as the field stores it
      {"", std::nullopt},
      {"     ", std::nullopt},
      {"ABCDE", std::nullopt},
      {"H2X 1Y4", std::nullopt},  // Canadian
      {"6061", std::nullopt},
      {"60614-12", std::nullopt},
      {"6061412345", std::nullopt},
      {"60614--234", std::nullopt},
      {"6O614", std::nullopt},  // a letter O
  };
  for (const Case& c : cases) {
    EXPECT_EQ(usableZip(c.field), c.zip) << '"' << c.field << '"';
    EXPECT_EQ(labelZip(withZip(c.field)), c.zip) << '"' << c.field << '"';
  }

  // In index order: the ZIPs of the table mixed up, some twice.
  const std::vector<std::string> fields = {"H2X 1Y4",    "60614-1234", "",      "02108",
                                           "606140001",  "60614",      "ABCDE", "60614 1234",
                                           "10001",      "02108"};
  std::vector<RunLabel> labels;
  for (size_t i = 0; i < fields.size(); ++i) {
    labels.push_back(atPosition(static_cast<int>(i) + 2, withZip(fields[i])));
  }
  putInZipOrder(labels);
  std::vector<int> positions;
  for (const RunLabel& l : labels) positions.push_back(l.position);
  // 02108 twice by position; 10001; 60614 (no +4) before 60614-0001 before
  // the two 60614-1234 by position; then blank, letters and Canadian in
  // index order.
  EXPECT_EQ(positions, (std::vector<int>{5, 11, 10, 7, 6, 3, 9, 2, 4, 8}));
}

TEST(ZipOrder, AFreeStyleLabelsZipIsTheOneItsLowestLineEndsIn) {
  struct Case {
    std::vector<std::string> lines;
    std::optional<ZipCode> zip;
  };
  const std::vector<Case> cases = {
      {{"ANN LEE", "9 ELM RD", "SPRINGFIELD IL 62704"}, ZipCode{"62704", ""}},
      {{"ANN LEE", "SPRINGFIELD IL 62704-1234", "", ""}, ZipCode{"62704", "1234"}},
      {{"ANN LEE", "SPRINGFIELD IL 62704 1234"}, ZipCode{"62704", "1234"}},
      {{"ANN LEE", "62704"}, ZipCode{"62704", ""}},
      // The lowest line that ends in one: the city's, not the box's.
      {{"PO BOX 12345", "YORK NY 10001", "CALL FIRST"}, ZipCode{"10001", ""}},
      {{"ANN LEE", "ROOM 12345B"}, std::nullopt},
      {{"ANN LEE", "TEL62704"}, std::nullopt},
      {{"MONTREAL QC H2X 1Y4"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& l : c.lines) shown += l + "|";
    EXPECT_EQ(labelZip(testing::freeStyleLabel("F", c.lines)), c.zip) << shown;
  }
}

TEST(ZipOrder, GroupsShareTheirFirstDigitsAndLabelsWithoutAZipAreAGroup) {
  const ZipCode a{"60614", "1234"}, b{"60699", ""};
  EXPECT_EQ(zipGroup(a, 3), zipGroup(b, 3));
  EXPECT_NE(zipGroup(a, 5), zipGroup(b, 5));
  EXPECT_EQ(zipGroup(a, 5), "60614");
  EXPECT_EQ(zipGroup(std::nullopt, 3), "");
}

}  // namespace
}  // namespace maildeck
