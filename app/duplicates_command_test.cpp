/*
 * Runs the duplicates command through runBatch on a file system in memory, then checks its exit
 * status, its printed text and what it left on disk. The tests that need labels store family(),
 * run the command, and read the set back with labels() when the records matter. Merge results are
 * compared with mergedLabel() worked out from the records as they were before the run. The last
 * two tests put a failing file system in front of the same disk and share expectNothingLost().
 * Vector positions start at 0 and record numbers at 2, so position 3 is record 5.
 */
#include "app/duplicates_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/batch.h"
#include "data/file_set.h"
#include "data/read_only_set.h"
#include "dedupe/merge.h"
#include "testing/exchange_helpers.h"
#include "testing/fakes.h"
#include "testing/memory_files.h"
#include "testing/printing_helpers.h"
#include "testing/sheet_helpers.h"

namespace maildeck {
namespace {

using L = LabelRecord;
using testing::AddressFields;
using testing::addressLabel;
using testing::MemoryFileSystem;

// The batch commands on a file system in memory (or one wrapping it).
struct Batch {
  // The disk and the marks outlive a run, so a second run in the same Batch sees what the first
  // one stored.
  MemoryFileSystem disk;
  MemorySetStateFiles marks;
  std::ostringstream out, err;

  int run(std::vector<std::string> args) { return runOn(disk, std::move(args)); }
  int runOn(FileSystem& fs, std::vector<std::string> args) {
    // Emptied before each run, so that a text searched for after a second run cannot be a leftover
    // of the first.
    out.str("");
    err.str("");
    BatchEnv env = testing::setOnlyEnv(fs, out, err);
    env.setStateFiles = &marks;
    return runBatch(args, env);
  }
  // The label records 2 and on, as the set holds them now.
  std::vector<LabelRecord> labels() {
    // A fresh FileSet on the plain disk, even after a run through a faulty wrapper: the tests see
    // what was really stored, not what the command held in memory.
    FileSet files;
    RunState state;
    openFileSetForReading(disk, files, state);
    std::vector<LabelRecord> all;
    // The label count is also the last record number: for the six labels of family() it is 7, and
    // records 2 to 7 give positions 0 to 5. Deleted labels are read too, which keeps the positions
    // steady after a merge.
    for (int n = 2; n <= state.labelCount; ++n) all.push_back(files.readLabel(RecordNumber(n)));
    return all;
  }
};

// Records 2-6: a man entered three times (the fullest at record 3), his son
// at the same address, and a woman entered twice across the country.
std::vector<LabelRecord> family() {
  // The order matters, since the tests name these labels by position and by record number; a new
  // one belongs at the end. The last label, record 7, has another spelling, an initial and neither
  // city nor state, yet is expected to join the two Smith labels before the son.
  return {
      addressLabel({.title = "SMITHJON",
                    .first = "Jon",
                    .last = "Smith",
                    .address1 = "12 Oak St",
                    .city = "Springfield",
                    .state = "IL",
                    .zip = "62704",
                    .flags = "T"}),
      addressLabel({.title = "SMITHJOH",
                    .first = "John",
                    .last = "Smith",
                    .company = "Acme",
                    .address1 = "12 Oak Street",
                    .city = "Springfield",
                    .state = "IL",
                    .zip = "62704-1234",
                    .phone1 = "217-555-0134",
                    .flags = "FFT"}),
      addressLabel({.title = "SMITHROB",
                    .first = "Robert",
                    .last = "Smith",
                    .address1 = "12 Oak Street",
                    .city = "Springfield",
                    .state = "IL",
                    .zip = "62704"}),
      addressLabel({.title = "LEEMAR",
                    .first = "Mary",
                    .last = "Lee",
                    .address1 = "3 Elm Rd",
                    .city = "Portland",
                    .state = "OR",
                    .zip = "97201"}),
      addressLabel({.title = "LEEMARY",
                    .first = "Mary",
                    .last = "Lee",
                    .address1 = "3 Elm Road",
                    .address2 = "",
                    .city = "Portland",
                    .state = "OR",
                    .zip = "97201",
                    .phone2 = "503-555-0199"}),
      addressLabel({.title = "SMYTHJ",
                    .first = "J.",
                    .last = "Smyth",
                    .address1 = "12 Oak St.",
                    .zip = "62704"}),
  };
}

TEST(DuplicatesCommand, ListsTheGroupsMostCertainFirstAndWritesNothing) {
  Batch b;
  testing::writeSet(b.disk, family());
  // Storing the set changes the disk as well, so the log is cleared to leave only the changes of
  // the command.
  b.disk.clearLog();
  ASSERT_EQ(b.run({"duplicates"}), kExitOk) << b.err.str();
  EXPECT_TRUE(b.disk.changes().empty());
  const std::string text = b.out.str();
  // Jon Smith's three labels and Mary Lee's two; his son is left out.
  EXPECT_NE(text.find("Group 1, score "), std::string::npos) << text;
  // The two sizes tell the groups apart. The score itself is not checked, only the text in front
  // of it.
  EXPECT_NE(text.find(", 3 labels\n"), std::string::npos) << text;
  EXPECT_NE(text.find(", 2 labels\n"), std::string::npos) << text;
  EXPECT_NE(text.find("      5  LEEMAR        Mary Lee, 3 Elm Rd, Portland OR 97201\n"),
            std::string::npos)
      << text;
  EXPECT_NE(
      text.find("      3  SMITHJOH      John Smith, 12 Oak Street, Springfield IL 62704-1234\n"),
      std::string::npos)
      << text;
  // The son shares surname, street and ZIP with the group, so this fails if a differing first name
  // stops counting.
  EXPECT_EQ(text.find("SMITHROB"), std::string::npos) << text;
  EXPECT_NE(text.find("2 groups of duplicates, 5 labels, among 6 live labels\n"), std::string::npos)
      << text;

  ASSERT_EQ(b.run({"duplicates", "--format", "csv"}), kExitOk) << b.err.str();
  const std::string csv = b.out.str();
  // Searching backwards from position 0 can match only at the very start, so the header must be
  // the first thing printed.
  EXPECT_EQ(csv.rfind("group,score,record,title,name,street,city,state,zip\r\n", 0), 0u) << csv;
  EXPECT_NE(csv.find(",5,LEEMAR,Mary Lee,3 Elm Rd,Portland,OR,97201\r\n"), std::string::npos)
      << csv;
  // One header row and one row for each of the five grouped labels, which makes 6 line ends and
  // leaves no room for a summary line in the CSV output.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 5);
  // The log was not cleared between the two runs, so this covers both listings.
  EXPECT_TRUE(b.disk.changes().empty());
}

// With names ignored the son joins in: records 2, 3, 4 and 7 share one address and 5 and 6 the
// other, so all six labels are listed.
TEST(DuplicatesCommand, HouseholdsGroupTheFamily) {
  Batch b;
  testing::writeSet(b.disk, family());
  ASSERT_EQ(b.run({"duplicates", "--household", "--format", "csv"}), kExitOk) << b.err.str();
  const std::string csv = b.out.str();
  for (const char* record :
       {",2,SMITHJON", ",3,SMITHJOH", ",4,SMITHROB", ",7,SMYTHJ", ",5,LEEMAR", ",6,LEEMARY"})
    EXPECT_NE(csv.find(record), std::string::npos) << record << "\n" << csv;
  // With CSV the summary goes to the error stream, apart from the rows.
  EXPECT_NE(b.err.str().find("2 groups of one household"), std::string::npos) << b.err.str();
}

// Two labels the duplicates walk was told are two people (B) are not grouped
// or merged; a household is still a household.
TEST(DuplicatesCommand, PairsMarkedAsTwoPeopleAreLeftApart) {
  Batch b;
  testing::writeSet(b.disk, family());
  // The marks are kept under the name of the label file and hold record numbers: 5 and 6 are the
  // two Lee labels, at positions 3 and 4.
  b.marks.write("DECK.PPU", "5 6\n");
  ASSERT_EQ(b.run({"duplicates"}), kExitOk) << b.err.str();
  EXPECT_EQ(b.out.str().find("LEEMAR"), std::string::npos) << b.out.str();
  EXPECT_NE(b.out.str().find("1 group of duplicates, 3 labels"), std::string::npos) << b.out.str();
  ASSERT_EQ(b.run({"duplicates", "--household"}), kExitOk) << b.err.str();
  EXPECT_NE(b.out.str().find("LEEMARY"), std::string::npos) << b.out.str();
  ASSERT_EQ(b.run({"duplicates", "--merge"}), kExitOk) << b.err.str();
  EXPECT_EQ(b.out.str().find("LEEMAR"), std::string::npos) << b.out.str();
  const std::vector<LabelRecord> after = b.labels();
  EXPECT_FALSE(after[3].deleted());
  EXPECT_FALSE(after[4].deleted());
}

TEST(DuplicatesCommand, MergeKeepsTheFullestAndDeletesTheOthers) {
  Batch b;
  const std::vector<LabelRecord> before = family();
  testing::writeSet(b.disk, before);
  ASSERT_EQ(b.run({"duplicates", "--merge"}), kExitOk) << b.err.str();
  EXPECT_NE(b.out.str().find("kept 3 (SMITHJOH), deleted 2 (SMITHJON), 7 (SMYTHJ)\n"),
            std::string::npos)
      << b.out.str();
  EXPECT_NE(b.out.str().find("kept 6 (LEEMARY), deleted 5 (LEEMAR)\n"), std::string::npos)
      << b.out.str();
  EXPECT_NE(b.out.str().find("merged 2 groups: kept 2, deleted 3\n"), std::string::npos)
      << b.out.str();
  std::vector<LabelRecord> after = b.labels();
  ASSERT_EQ(after.size(), before.size());
  // The second argument is the place of the kept label within the list passed, not its record
  // number: 1 picks before[1], which is record 3.
  EXPECT_EQ(after[1], mergedLabel({before[0], before[1], before[5]}, 1));
  // The categories of the group are joined: "T" of record 2 sets the first, "FFT" of record 3 the
  // third, and the rest of the nine is blank.
  EXPECT_EQ(after[1].get(L::kCategoryFlags), "TFT      ");
  EXPECT_TRUE(after[0].deleted());
  EXPECT_TRUE(after[5].deleted());
  EXPECT_EQ(after[2], before[2]);  // the son
  // Deleted as the review screen deletes: the mark only, restored by clearing it.
  LabelRecord restored = after[0];
  restored.set(L::kDeleteMark, " ");
  EXPECT_EQ(restored, before[0]);
  {
    // The index still has every label.
    FileSet files;
    RunState state;
    openFileSetForReading(b.disk, files, state);
    // The count still reaches the last record number, 7, although three of the six labels are now
    // marked deleted.
    EXPECT_EQ(state.indexCount, 7);
  }
  // A second run finds nothing more.
  ASSERT_EQ(b.run({"duplicates"}), kExitOk);
  // Six labels less the three deleted leave three: the son and the two kept ones.
  EXPECT_NE(b.out.str().find("0 groups of duplicates, 0 labels, among 3 live labels"),
            std::string::npos)
      << b.out.str();
}

TEST(DuplicatesCommand, RefusesWhatTheOtherCommandsRefuse) {
  {
    Batch b;
    EXPECT_EQ(b.run({"duplicates"}), kExitFailed);
    EXPECT_NE(b.err.str().find("there is no label file set DECK"), std::string::npos)
        << b.err.str();
    EXPECT_TRUE(b.disk.changes().empty());
  }
  // An unknown format, a CSV listing asked for together with a merge, and a stray word all end
  // with the usage status before the disk is touched.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"duplicates", "--format", "xml"},
        {"duplicates", "--merge", "--format", "csv"},
        {"duplicates", "extra"}}) {
    Batch b;
    testing::writeSet(b.disk, family());
    b.disk.clearLog();
    EXPECT_EQ(b.run(args), kExitUsage) << args[1];
    EXPECT_TRUE(b.disk.changes().empty());
  }
  for (bool merge : {false, true}) {
    Batch b;
    testing::writeSet(b.disk, family());
    // Another program has the set open.
    FileSet held;
    RunState state;
    // Opened before the log is cleared, because opening a set for use may itself write. The set
    // stays open in held until the end of the loop body, so the command meets it in use.
    openFileSet(b.disk, held, state);
    b.disk.clearLog();
    std::vector<std::string> args{"duplicates"};
    if (merge) args.push_back("--merge");
    EXPECT_EQ(b.run(args), kExitFailed);
    EXPECT_NE(b.err.str().find("is in use by another MAILDECK"), std::string::npos) << b.err.str();
    EXPECT_TRUE(b.disk.changes().empty());
  }
  {
    Batch b;
    testing::writeSet(b.disk, family());
    // Two file names of the set now lead to the same data. The merge must refuse this, name the
    // second file, and leave the label bytes as they were.
    b.disk.link("DECK.PPU", "DECK.RET");
    const std::string labels = b.disk.bytes("DECK.PPU");
    EXPECT_EQ(b.run({"duplicates", "--merge"}), kExitFailed);
    EXPECT_NE(b.err.str().find("DECK.RET"), std::string::npos) << b.err.str();
    EXPECT_EQ(b.disk.bytes("DECK.PPU"), labels);
  }
}

// After a merge that stopped anywhere, the set opens with each label as it
// was or merged, and no label deleted while the kept one lacks its fields.
void expectNothingLost(Batch& b, const std::vector<LabelRecord>& before, const std::string& when) {
  // Deletions may reach the disk only after the merged label has. Every state the disk can be left
  // in is therefore judged by group: the kept label is old or merged, and each other label is
  // untouched or, once the kept one is merged, deleted.
  SCOPED_TRACE(when);
  const std::vector<LabelRecord> after = b.labels();
  ASSERT_EQ(after.size(), before.size());
  struct Group {
    std::vector<int> members;  // positions
    int kept;
  };
  // Positions, not record numbers: the first group is records 2, 3 and 7 with 3 kept, the second
  // records 5 and 6 with 6 kept.
  for (const Group& g : {Group{{0, 1, 5}, 1}, Group{{3, 4}, 4}}) {
    std::vector<LabelRecord> labels;
    for (int m : g.members) labels.push_back(before[static_cast<size_t>(m)]);
    // Turns the position in the set into the place in the group, as mergedLabel() wants it: 4 in
    // {3, 4} becomes 1.
    const size_t keptAt = static_cast<size_t>(
        std::find(g.members.begin(), g.members.end(), g.kept) - g.members.begin());
    const LabelRecord merged = mergedLabel(labels, keptAt);
    const bool keptMerged = after[static_cast<size_t>(g.kept)] == merged;
    EXPECT_TRUE(keptMerged ||
                after[static_cast<size_t>(g.kept)] == before[static_cast<size_t>(g.kept)]);
    for (int m : g.members) {
      if (m == g.kept) continue;
      const LabelRecord& now = after[static_cast<size_t>(m)];
      // An untouched label is fine whatever became of the kept one, since a duplicate left over
      // loses nothing.
      if (now == before[static_cast<size_t>(m)]) continue;
      EXPECT_EQ(now, testing::deletedCopy(before[static_cast<size_t>(m)])) << "label " << m;
      EXPECT_TRUE(keptMerged) << "label " << m << " deleted before its fields were kept";
    }
  }
  EXPECT_EQ(after[2], before[2]);
}

TEST(DuplicatesCommand, APowerCutAtAnyWriteOfAMergeLosesNoLabel) {
  // The disk loses what was not flushed, or had written all of it, or only
  // the deletions (disks reorder what they were not told to flush).
  enum class Disk { LostUnflushed, WroteAll, WroteLastOnly };
  for (Disk disk : {Disk::LostUnflushed, Disk::WroteAll, Disk::WroteLastOnly}) {
    bool done = false;
    // Each round cuts the power one write later, on a new disk, until a run ends with the power
    // still on. The test so covers each write without knowing how many a merge makes.
    for (int cut = 0; !done; ++cut) {
      // Bounds the search, so a merge that keeps writing fails the test instead of looping on.
      ASSERT_LT(cut, 30) << "the merge never completed";
      Batch b;
      const std::vector<LabelRecord> before = family();
      testing::writeSet(b.disk, before);
      FaultyFileSystem fs(b.disk);
      // Decides which writes still held back at the cut reach the disk. Records 2, 5 and 7 are the
      // ones a merge deletes, so WroteLastOnly stores deletions while an unflushed kept label is
      // lost, which catches a missing flush between the two.
      fs.cutAfter(cut, [&](const FaultyFileSystem::HeldWrite& w) {
        return disk == Disk::WroteAll ||
               (disk == Disk::WroteLastOnly && (w.record == 2 || w.record == 5 || w.record == 7));
      });
      const int status = b.runOn(fs, {"duplicates", "--merge"});
      done = !fs.poweredOff();
      EXPECT_EQ(status, done ? kExitOk : kExitFailed) << b.err.str();
      expectNothingLost(
          b, before,
          "disk " + std::to_string(static_cast<int>(disk)) + ", cut " + std::to_string(cut));
    }
  }
}

TEST(DuplicatesCommand, AFullDiskStopsTheMergeWithEveryLabelKept) {
  // Raising skip moves the failure further into the run, from the opening of the set into the
  // merge.
  for (int skip = 0; skip < 5; ++skip) {
    for (FaultyFileSystem::Op op : {FaultyFileSystem::Op::Write, FaultyFileSystem::Op::Flush}) {
      Batch b;
      const std::vector<LabelRecord> before = family();
      testing::writeSet(b.disk, before);
      FaultyFileSystem fs(b.disk);
      fs.fail(op, ioerr::kDiskFull, "DECK.PPU", skip, -1);
      const int status = b.runOn(fs, {"duplicates", "--merge"});
      const std::string when = "skip " + std::to_string(skip) +
                               (op == FaultyFileSystem::Op::Write ? " write" : " flush");
      if (status == kExitFailed) {
        // The opening writes too (the header made right): a failure there
        // stops it before anything is merged.
        const bool opening =
            b.err.str().find("cannot open the label file set DECK: Disk is full") !=
            std::string::npos;
        const bool merging =
            b.err.str().find("the merge stopped: Disk is full") != std::string::npos &&
            b.err.str().find("left as they were") != std::string::npos;
        EXPECT_TRUE(opening || merging) << when << b.err.str();
      } else {
        // A high skip can lie beyond the last such operation on the label file, and the merge then
        // completes.
        EXPECT_EQ(status, kExitOk) << when;
      }
      fs.clearFaults();
      expectNothingLost(b, before, when);
    }
  }
}

}  // namespace
}  // namespace maildeck
