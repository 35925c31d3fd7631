/*
 * Runs the zips command through runBatch on a set held in memory and compares the text, the CSV
 * and the exit status with what is expected. Each test gets a new file system, which SetUp fills
 * with the same fixture labels, so the figures in the tests all follow from that one list.
 */
#include "app/zips_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/batch.h"
#include "testing/exchange_helpers.h"
#include "testing/memory_files.h"
#include "testing/printing_helpers.h"
#include "testing/sheet_helpers.h"

namespace maildeck {
namespace {

using testing::AddressFields;
using testing::addressLabel;

// The file system lasts from one run to the next, while both streams are emptied first, so a test
// can run the command several times and see just the latest output.
struct Zips {
  testing::MemoryFileSystem fs;
  std::ostringstream out, err;
  int run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    BatchEnv env = testing::setOnlyEnv(fs, out, err);
    return runBatch(args, env);
  }
};

LabelRecord at(const std::string& title, const std::string& zip, const std::string& flags = "T",
               bool deleted = false) {
  LabelRecord label =
      addressLabel(AddressFields{.title = title, .last = title, .zip = zip, .flags = flags});
  if (deleted) label.set(LabelRecord::kDeleteMark, "D");
  return label;
}

// 60614 reaches a bundle (ten labels, one of them free-style, one +4), 60601
// has one, 10001 two in category 2; two without a ZIP, one deleted label.
std::vector<LabelRecord> fixture() {
  // Eight labels from the loop, A8 and FREE bring 60614 to exactly ten, the least that makes a
  // bundle; GONE would make it eleven if deleted labels counted. B1 and B2 stand apart so that a
  // single row for 10001 depends on the sorting.
  std::vector<LabelRecord> labels = {at("NOZIP", ""), at("B1", "10001", "TT"),
                                     at("GONE", "60614", "T", true)};
  for (int i = 0; i < 8; ++i) labels.push_back(at("A" + std::to_string(i), "60614"));
  labels.push_back(at("A8", "60614-1234"));
  labels.push_back(testing::freeStyleLabel("FREE", {"ANN LEE", "CHICAGO IL 60614"}, "T"));
  labels.push_back(at("CANADA", "H2X 1Y4"));
  labels.push_back(at("B2", "10001", "TT"));
  labels.push_back(at("C1", "60601"));
  return labels;
}

class ZipsCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::writeSet(z.fs, fixture());
    // Laying the set changes files as well, so the log is cleared to leave only what the command
    // itself does.
    z.fs.clearLog();
  }
  Zips z;
};

// The fixture has 16 labels, one of them deleted: 2 under prefix 100, 1 + 10 under 606 and 2
// without a ZIP make 15.
TEST_F(ZipsCommand, CountsByZipAndPrefixInZipOrder) {
  ASSERT_EQ(z.run({"zips"}), kExitOk) << z.err.str();
  EXPECT_EQ(z.out.str(),
            "PREFIX  ZIP     LABELS\n"
            "100                  2\n"
            "        10001        2\n"
            "606                 11\n"
            "        60601        1\n"
            "        60614       10 *\n"
            "\n"
            "Without a usable ZIP (2):\n"
            "  NOZIP\n"
            "  CANADA\n"
            "\n"
            "Total: 15 labels; 13 with a ZIP in 3 ZIPs and 2 prefixes, 2 without\n"
            "* a bundle of 10 or more: 1 ZIP, 10 labels\n");
  EXPECT_EQ(z.err.str(), "");
  EXPECT_TRUE(z.fs.changes().empty());
}

TEST_F(ZipsCommand, CsvHasARowForEachPrefixZipAndLabelWithoutOne) {
  ASSERT_EQ(z.run({"zips", "--format", "csv"}), kExitOk) << z.err.str();
  EXPECT_EQ(z.out.str(),
            "kind,code,labels,bundle\n"
            "prefix,100,2,\n"
            "zip,10001,2,no\n"
            "prefix,606,11,\n"
            "zip,60601,1,no\n"
            "zip,60614,10,yes\n"
            "no-zip,NOZIP,1,\n"
            "no-zip,CANADA,1,\n"
            "total-with-zip,,13,10\n"
            "total-without-zip,,2,\n"
            "total,,15,\n");
}

TEST_F(ZipsCommand, CategoriesNarrowTheCount) {
  ASSERT_EQ(z.run({"zips", "--categories", "2", "--format", "csv"}), kExitOk) << z.err.str();
  EXPECT_EQ(z.out.str(),
            "kind,code,labels,bundle\nprefix,100,2,\nzip,10001,2,no\n"
            "total-with-zip,,2,0\ntotal-without-zip,,0,\ntotal,,2,\n");
  // With --all a label must be in both categories, which only B1 and B2 are; matching either one
  // would let in the labels of category 1 as well.
  ASSERT_EQ(z.run({"zips", "--categories", "1,2", "--all"}), kExitOk);
  EXPECT_NE(z.out.str().find("Total: 2 labels; 2 with a ZIP in 1 ZIP and 1 prefix, 0 without"),
            std::string::npos)
      << z.out.str();
  // Category 0 lies outside the digits 1 to 9 and is refused as a usage error, whereas a set that
  // does not exist is a failed run.
  EXPECT_EQ(z.run({"zips", "--categories", "0"}), kExitUsage);
  EXPECT_EQ(z.run({"zips", "--format", "pdf"}), kExitUsage);
  EXPECT_EQ(z.run({"--set", "NONE", "zips"}), kExitFailed);
  EXPECT_NE(z.err.str().find("no label file set NONE"), std::string::npos) << z.err.str();
}

}  // namespace
}  // namespace maildeck
