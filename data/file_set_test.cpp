/*
 * Checks the file set byte by byte: each test lays files down, opens the set through openFileSet,
 * and compares the files and the RunState that come out with written-out expected contents. The
 * order inside the opening shapes the expectations: lock and shared-file checks come before any
 * write, then the header is normalised, labels without an entry are indexed, records are counted
 * and the number file is read. FileSetTest runs on a temporary folder with faults that can be
 * switched on. The lock, sharing and indexing tests mostly use an in-memory file system, which
 * also logs changes, so "nothing was written" can be checked directly.
 */
#include "data/file_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "testing/fakes.h"
#include "platform/posix_files.h"
#include "testing/harness.h"
#include "testing/memory_files.h"
#include "testing/set_checks.h"
#include "testing/test_context.h"

namespace maildeck {
namespace {

using testing::charRun;

using testing::TempDir;

// The file set of a temporary folder, opened the way start-up opens it.
// Files a label at record n of an open set, as filing does.
void appendLabelForTest(FileSet& files, int n) {
  // n must be the next free record of both files, because the same number serves as label record
  // and index position. The counts in RunState are not touched; a test that needs them has to open
  // the set again.
  LabelRecord label;
  label.set(LabelRecord::kTitle, "L" + std::to_string(n));
  files.writeLabel(RecordNumber(n), label);
  files.writeIndex(RecordNumber(n), indexEntryFor(label, RecordNumber(n)));
}

// Holds one set in its own folder. The member order matters: dir_ must exist before posix_ takes
// its path, and posix_ before fs_ wraps it, while files_ is destroyed ahead of all three, so no
// file of the set is still held when the folder object goes. Tests set faults on fs_ and look at
// the results through dir_, which bypasses the faults.
class FileSetTest : public ::testing::Test {
 protected:
  FileSetTest() : posix_(dir_.path().string()), fs_(posix_) {}

  // state_ is deliberately carried from one opening to the next, so a test can see what an opening
  // leaves alone, such as the colours when there is no number file.
  void open() {
    files_.close();
    openFileSet(fs_, files_, state_);
  }
  std::string bytes(const std::string& name) { return dir_.bytes(name); }

  TempDir dir_;
  PosixFileSystem posix_;
  FaultyFileSystem fs_;
  FileSet files_;
  RunState state_;
};

TEST_F(FileSetTest, OpeningAMissingSetCreatesItsFilesWithTheirHeaderRecords) {
  // Both start at 9 so that the expected 1 further down can only come from the opening.
  state_.currentRecord = RecordNumber(9);
  state_.currentPosition = RecordNumber(9);
  open();
  // 12 blanks, "DD" and 306 zero bytes make the 320 of one label record.
  EXPECT_EQ(bytes("DECK.PPU"), charRun(' ', 12) + "DD" + charRun('\0', 306));
  // An index entry is a 12-byte title, a kind byte, a reserved byte and the record number, low
  // byte first: here record 1. The explicit length 4 is needed, since a plain literal would end at
  // its first zero byte.
  EXPECT_EQ(bytes("DECK.PND"), charRun(' ', 12) + std::string("\0\0\x01\0", 4));
  EXPECT_TRUE(dir_.exists("DECK.RET"));
  // The settings file has no header record, so creating it leaves it empty, and the number file is
  // not created at all.
  EXPECT_EQ(bytes("DECK.RET"), "");
  EXPECT_FALSE(dir_.exists("DECK.RNI"));
  EXPECT_EQ(state_.labelCount, 1);
  EXPECT_EQ(state_.indexCount, 1);
  EXPECT_EQ(state_.currentRecord, 1);
  EXPECT_EQ(state_.currentPosition, 1);
  EXPECT_EQ(state_.scheme, ColourScheme{});
  // Reading the empty settings file gives zero bytes.
  EXPECT_EQ(files_.readSettings().bytes, SettingsRecord{}.bytes);
}

TEST_F(FileSetTest, ReopeningAnExistingSetNeverTruncatesIt) {
  std::string label2 = charRun('L', 320);
  dir_.write("DECK.PPU", charRun(' ', 12) + "DD" + charRun('\0', 306) + label2);
  // The second entry points at record 2, so the index is complete and the opening has nothing to
  // add: it stays at 32 bytes.
  dir_.write("DECK.PND", charRun(' ', 12) + std::string("\0\0\x01\0", 4) + "LLLLLLLLLLLL" +
                             std::string("A\0\x02\0", 4));
  dir_.write("DECK.RET", charRun('r', 310));
  open();
  EXPECT_EQ(bytes("DECK.PPU").substr(320), label2);
  EXPECT_EQ(bytes("DECK.PND").size(), 32u);
  EXPECT_EQ(bytes("DECK.RET"), charRun('r', 310));
  EXPECT_EQ(state_.labelCount, 2);
  EXPECT_EQ(state_.indexCount, 2);
}

TEST_F(FileSetTest, OddLengthsAreCountedByWholeRecordsAndThePartialOneIsOverwritten) {
  std::string header = charRun(' ', 12) + "DD" + charRun('\0', 306);
  // 320 + 320 + 100 bytes count as two label records, and 39 index bytes as two entries. Entry 2
  // holds the record number 0x6969, far past the end, yet label 2 gets no new entry: the index is
  // searched for gaps only when it has fewer records than the label file.
  dir_.write("DECK.PPU", header + charRun('A', 320) + charRun('x', 100));
  dir_.write("DECK.PND", charRun('i', 16 * 2 + 7));
  open();
  EXPECT_EQ(state_.labelCount, 2);
  EXPECT_EQ(state_.indexCount, 2);

  LabelRecord next;
  next.bytes.fill('N');
  // Record 3 starts at byte 640, exactly where the partial record lies, so writing it covers the
  // 100 stray bytes and the file ends at 960. In the index, position 3 starts at byte 32 and
  // covers the 7 stray bytes in the same way.
  files_.writeLabel(RecordNumber(state_.labelCount + 1), next);
  IndexRecord entry;
  entry.bytes.fill('n');
  files_.writeIndex(RecordNumber(state_.indexCount + 1), entry);
  std::string ppu = bytes("DECK.PPU");
  ASSERT_EQ(ppu.size(), 960u);
  EXPECT_EQ(ppu.substr(640), charRun('N', 320));
  std::string pnd = bytes("DECK.PND");
  ASSERT_EQ(pnd.size(), 48u);
  EXPECT_EQ(pnd.substr(32), charRun('n', 16));
  EXPECT_EQ(files_.labelRecordCount(), 3);
  EXPECT_EQ(files_.indexRecordCount(), 3);
}

TEST_F(FileSetTest, OnlyTheHeaderOperationsWriteLabelRecordOne) {
  open();
  std::string before = bytes("DECK.PPU");
  LabelRecord label;
  label.bytes.fill('X');
  try {
    // Record 1 is refused by number before anything reaches the file, which is why the bytes are
    // compared again after the exception.
    files_.writeLabel(kHeaderRecord, label);
    ADD_FAILURE() << "a label was written over the category names";
  } catch (const IoError& e) {
    EXPECT_EQ(e.number(), ioerr::kBadRecordNumber);
  }
  EXPECT_EQ(bytes("DECK.PPU"), before);
  files_.writeLabel(RecordNumber(2), label);
  EXPECT_EQ(bytes("DECK.PPU"), before + charRun('X', 320));
}

TEST_F(FileSetTest, ReplacingTheIndexWritesItWholeAndReadsTheNewOne) {
  open();
  std::vector<IndexRecord> entries(3);
  // Titles run A, B, C while record numbers run 3, 2, 1, so a mix-up of position and record number
  // would show: position 3 holds "C" and record 1.
  for (int i = 0; i < 3; ++i) {
    entries[i].set(IndexRecord::kTitle, std::string(1, static_cast<char>('A' + i)));
    entries[i].setRecordNumber(RecordNumber(3 - i));
  }
  files_.replaceIndex(fs_, "DECK", entries);
  EXPECT_EQ(bytes("DECK.PND").size(), 48u);
  EXPECT_EQ(files_.indexRecordCount(), 3);
  EXPECT_EQ(files_.readIndex(RecordNumber(2)).get(IndexRecord::kTitle), "B" + charRun(' ', 11));
  EXPECT_EQ(files_.readIndex(RecordNumber(3)).recordNumber(), RecordNumber(1));
  // Shorter than before: nothing of the old index is left behind.
  files_.replaceIndex(fs_, "DECK", {entries[2]});
  // One entry is 16 bytes. Writing over the old file in place would have left 48, and the two
  // stale entries would still be counted.
  EXPECT_EQ(bytes("DECK.PND").size(), 16u);
  EXPECT_EQ(files_.indexRecordCount(), 1);
}

// A new file put under the name DECK.PND itself would remove the link and leave elsewhere/index
// with the old entries, so the replacement has to happen at the link's target.
TEST_F(FileSetTest, ALinkedIndexStaysALinkWhenItIsReplaced) {
  std::filesystem::create_directory(dir_.path() / "elsewhere");
  dir_.write("elsewhere/index", "");
  std::filesystem::create_symlink("elsewhere/index", dir_.path() / "DECK.PND");
  open();
  appendLabelForTest(files_, 2);
  // The two entries are swapped, so finding L2 at position 1 afterwards proves that files_ reads
  // the new file and not the one it had open before.
  std::vector<IndexRecord> entries = {files_.readIndex(RecordNumber(2)),
                                      files_.readIndex(RecordNumber(1))};
  files_.replaceIndex(posix_, "DECK", entries);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.path() / "DECK.PND"));
  EXPECT_EQ(bytes("elsewhere/index").substr(0, 2), "L2");
  EXPECT_EQ(files_.readIndex(RecordNumber(1)).get(IndexRecord::kTitle).substr(0, 2), "L2");
}

TEST_F(FileSetTest, AShortHeaderIsReadWithZerosAndWrittenWhole) {
  dir_.write("DECK.PPU", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  open();
  // The first 14 letters, A to N, give way to the 12 blanks and "DD". O to Z keep their place at
  // bytes 14 to 25, and 294 zero bytes fill the record to 320. The count is 1 although the file
  // held less than a record, because counting comes after the header is written.
  EXPECT_EQ(bytes("DECK.PPU"), charRun(' ', 12) + "DD" + "OPQRSTUVWXYZ" + charRun('\0', 294));
  EXPECT_EQ(state_.labelCount, 1);
}

TEST_F(FileSetTest, CategoryNamesWithCodesAboveOneTwentySixAreBlanked) {
  // Name 1 zero bytes (as created), 2 a stray code 200, 3 ends in 127, 4 holds
  // "~" (126) and control codes, 5 holds 255 in its first byte, 6-9 plain text.
  std::string names[9] = {
      charRun('\0', 14),         "FRIENDS" + std::string("\xC8") + charRun(' ', 6),
      "CLIENTS      \x7F",       "A~B\x01\x1f" + charRun(' ', 9),
      "\xFF" + charRun('Z', 13), "SIX           ",
      "SEVEN         ",          "EIGHT         ",
      "NINE          ",
  };
  std::string tail = charRun('\x81', 180);  // bytes 140-319, whatever they hold, are kept
  // Bytes 0 to 13 are title and kind; the nine names of 14 bytes follow from byte 14, so name k
  // starts at 14 * k and the last one ends at byte 139.
  std::string header = "OLDTITLE    " + std::string("AX");
  for (const std::string& n : names) header += n;
  header += tail;
  ASSERT_EQ(header.size(), 320u);
  dir_.write("DECK.PPU", header);
  open();

  // One code above 126 blanks the whole 14-byte name, not just that byte: names 2, 3 and 5 go.
  // Name 4 stays, since 126 itself and the control codes are within the limit, and the zero bytes
  // of name 1 are not turned into blanks.
  std::string expected = charRun(' ', 12) + "DD";
  expected += names[0];
  expected += charRun(' ', 14);
  expected += charRun(' ', 14);
  expected += names[3];
  expected += charRun(' ', 14);
  for (int k = 5; k < 9; ++k) expected += names[k];
  expected += tail;
  EXPECT_EQ(bytes("DECK.PPU"), expected);
  EXPECT_EQ(files_.readHeader().get(HeaderRecord::categoryName(1)), charRun('\0', 14));
}

TEST_F(FileSetTest, TheIndexHeaderEntryKeepsItsKindAndReservedByte) {
  std::string entry1 = "JUNKJUNKJUNK" + std::string("Q\x55\x63\x00", 4);  // record 99
  std::string entry2 = "SMITHJOHJ   A" + std::string("\0\x02\0", 3);
  dir_.write("DECK.PND", entry1 + entry2);
  open();
  // Only the title and the record number of entry 1 are set, 99 becoming 1; the kind Q and the
  // reserved byte 0x55 stay. Entry 2 points at a label that does not exist and is still left as it
  // was.
  EXPECT_EQ(bytes("DECK.PND"), charRun(' ', 12) + std::string("Q\x55\x01\x00", 4) + entry2);
}

// When the header cannot be read, writing it back would replace the category names with something
// made up. The opening therefore skips the normalising of both files and goes on without an error,
// and the position 5 in the state stays too.
TEST_F(FileSetTest, AFailedHeaderReadLeavesBothFilesAlone) {
  std::string header = "OLDTITLE    AX" + charRun('\xC8', 306);
  std::string index = "JUNKJUNKJUNKQQ\x05\x05";
  dir_.write("DECK.PPU", header);
  dir_.write("DECK.PND", index);
  state_.currentPosition = RecordNumber(5);
  fs_.fail(FaultyFileSystem::Op::Read, 57, "DECK.PPU");
  open();
  EXPECT_EQ(bytes("DECK.PPU"), header);
  EXPECT_EQ(bytes("DECK.PND"), index);
  EXPECT_EQ(state_.currentPosition, 5);
  EXPECT_EQ(state_.labelCount, 1);
  EXPECT_EQ(state_.indexCount, 1);
}

// Unlike the label header, an unreadable index entry holds nothing that cannot be made again, so
// it is built from zero bytes: kind and reserved byte come out as 0 instead of the two Q on disk.
TEST_F(FileSetTest, AFailedIndexReadStillWritesTheHeaderEntry) {
  dir_.write("DECK.PND", "JUNKJUNKJUNKQQ\x05\x05");
  fs_.fail(FaultyFileSystem::Op::Read, 57, "DECK.PND");
  open();
  EXPECT_EQ(bytes("DECK.PND"), charRun(' ', 12) + std::string("\0\0\x01\0", 4));
  EXPECT_EQ(bytes("DECK.PPU"), charRun(' ', 12) + "DD" + charRun('\0', 306));
}

struct OpenFault {
  FaultyFileSystem::Op op;
  const char* file;
  int number;
};

// Failed reads of the header records are tolerated, but a failed open or write must come out as
// IoError. The settings file has no write case because the opening writes nothing to it.
TEST_F(FileSetTest, OpenAndWriteFailuresReachTheCallerWithTheirNumberAndFile) {
  const OpenFault faults[] = {
      {FaultyFileSystem::Op::Open, "DECK.PPU", 61},  {FaultyFileSystem::Op::Open, "DECK.PND", 71},
      {FaultyFileSystem::Op::Open, "DECK.RET", 76},  {FaultyFileSystem::Op::Write, "DECK.PPU", 61},
      {FaultyFileSystem::Op::Write, "DECK.PND", 70},
  };
  for (const OpenFault& f : faults) {
    // Without this the fault of an earlier round would still strike first: the second round would
    // report 61 for DECK.PPU instead of 71 for DECK.PND.
    fs_.clearFaults();
    fs_.fail(f.op, f.number, f.file);
    try {
      open();
      ADD_FAILURE() << "no error for " << f.file;
    } catch (const IoError& e) {
      EXPECT_EQ(e.number(), f.number) << f.file;
      EXPECT_NE(e.path().find(f.file), std::string::npos) << e.path();
    }
  }
}

TEST_F(FileSetTest, ANumberFileReplacesTheColourScheme) {
  dir_.write("DECK.RNI", "3\r\n2\r\n14\r\n11\r\n12\r\n");
  open();
  EXPECT_EQ(state_.scheme.entries, (std::array<int, 5>{3, 2, 14, 11, 12}));
}

TEST_F(FileSetTest, ANumberFileWithThreeNumbersChangesOnlyThoseAndCanBeRewritten) {
  // Nines differ from the default colours, so the last two entries show that a short file keeps
  // what the scheme held and does not bring back defaults. Writing the scheme then turns the
  // three-line file into a full one of five lines.
  state_.scheme.entries = {9, 9, 9, 9, 9};
  dir_.write("DECK.RNI", "5\r\n3\r\n6\r\n");
  open();
  EXPECT_EQ(state_.scheme.entries, (std::array<int, 5>{5, 3, 6, 9, 9}));
  writeNumberFile(fs_, state_.baseName, state_.scheme);
  EXPECT_EQ(bytes("DECK.RNI"), "5\r\n3\r\n6\r\n9\r\n9\r\n");
}

TEST_F(FileSetTest, AnUnreadableNumberFileIsNoError) {
  // The background here is 2 and the default is 1, so a scheme still equal to the default proves
  // that nothing was taken from the file.
  dir_.write("DECK.RNI", "0\r\n2\r\n6\r\n9\r\n9\r\n");
  fs_.fail(FaultyFileSystem::Op::ReadText, 57, "DECK.RNI");
  open();
  EXPECT_EQ(state_.scheme, ColourScheme{});
  EXPECT_EQ(state_.labelCount, 1);
}

TEST_F(FileSetTest, ANumberFileThatIsAFolderIsNoError) {
  std::filesystem::create_directory(dir_.path() / "DECK.RNI");
  open();
  EXPECT_EQ(state_.scheme, ColourScheme{});
  EXPECT_EQ(state_.labelCount, 1);
}

// Only the first 64 KiB of a number file are read: a huge one (a sparse file of
// gigabytes, say) must not hold up the start or exhaust memory.
TEST_F(FileSetTest, ANumberFileIsReadOnlyAsFarAsItsFirstSixtyFourKilobytes) {
  const std::string numbers = "0 2 14 12 11";
  // The last digit lands on byte 65536, the last one read. Were the limit one byte lower, the
  // final 11 would be read as 1.
  dir_.write("DECK.RNI", charRun(' ', 65536 - static_cast<int>(numbers.size())) + numbers);
  open();
  EXPECT_EQ(state_.scheme.entries, (std::array<int, 5>{0, 2, 14, 12, 11}));

  state_.scheme = ColourScheme{};
  // The first two numbers take 6 bytes and the blanks run past the limit, so 6, 13 and 12 are
  // never seen and entries 2 to 4 keep their defaults 7, 15 and 4.
  dir_.write("DECK.RNI", "0\r\n3\r\n" + charRun(' ', 65536) + "6\r\n13\r\n12\r\n");
  open();
  EXPECT_EQ(state_.scheme.entries, (std::array<int, 5>{0, 3, 7, 15, 4}));

  std::filesystem::resize_file(dir_.path() / "DECK.RNI", int64_t{1} << 30);  // sparse
  open();
  EXPECT_EQ(state_.scheme.entries, (std::array<int, 5>{0, 3, 7, 15, 4}));
  EXPECT_EQ(state_.labelCount, 1);
}

TEST_F(FileSetTest, TheNumberFileBelongsToTheSet) {
  dir_.write("OTHER.RNI", "0\r\n3\r\n7\r\n15\r\n4\r\n");
  state_.baseName = "OTHER";
  open();
  EXPECT_EQ(state_.scheme.background(), 3);
  EXPECT_TRUE(dir_.exists("OTHER.PPU"));
  EXPECT_FALSE(dir_.exists("DECK.PPU"));
  // The state still holds OTHER's colours, and a set without a number file changes none of them.
  state_.baseName = "NEW";
  open();  // no number file: the colours stay
  EXPECT_EQ(state_.scheme.background(), 3);
}

// One row for parseNumberFile: `taken` is its return value and `entries` the scheme afterwards.
// The two can disagree on purpose, since a number that is read but out of range counts as taken
// while its entry keeps the old value.
struct ParseCase {
  const char* name;
  std::string text;
  int taken;
  std::array<int, 5> entries;
};

// Blanks, commas and line ends separate numbers, in runs of any mix. Parsing ends for good at the
// first thing that is no number: in "1,2,x,4,5" the 4 and 5 are not reached. A number glued to
// letters or too large for an int is not taken in part either, so "2x" yields nothing.
TEST(NumberFile, ParsesEveryFormAndStopsAtTheFirstNonNumber) {
  // The scheme starts from 9, 9, 9, 9, 9 in every case, so kept values show.
  const ParseCase cases[] = {
      {"five CR LF lines", "0\r\n1\r\n7\r\n15\r\n4\r\n", 5, {0, 1, 7, 15, 4}},
      {"no final line end", "1\r\n2\r\n3\r\n10\r\n11", 5, {1, 2, 3, 10, 11}},
      {"commas, blanks and line ends mixed", " 2,3 ,\n 4\r\n,,12   13", 5, {2, 3, 4, 12, 13}},
      {"LF only", "0\n5\n6\n13\n14\n", 5, {0, 5, 6, 13, 14}},
      {"three numbers", "4\r\n5\r\n6\r\n", 3, {4, 5, 6, 9, 9}},
      {"empty file", "", 0, {9, 9, 9, 9, 9}},
      {"garbage", "\x01\xFFgarbage", 0, {9, 9, 9, 9, 9}},
      {"garbage after two", "1,2,x,4,5", 2, {1, 2, 9, 9, 9}},
      {"number glued to letters", "1\r\n2x\r\n3\r\n", 1, {1, 9, 9, 9, 9}},
      {"more than five", "1,2,3,10,11,12,13", 5, {1, 2, 3, 10, 11}},
      {"plus sign", "+1,+2,+3,+10,+11", 5, {1, 2, 3, 10, 11}},
      {"huge number", "99999999999999999999", 0, {9, 9, 9, 9, 9}},
  };
  for (const ParseCase& c : cases) {
    ColourScheme scheme;
    scheme.entries = {9, 9, 9, 9, 9};
    EXPECT_EQ(parseNumberFile(c.text, scheme), c.taken) << c.name;
    EXPECT_EQ(scheme.entries, c.entries) << c.name;
  }
}

// A refused number still uses up its place, so later ones do not move forward. In "0,16,16,32,40"
// all five are taken, but 16 is over 15 and 32 and 40 are over 31, leaving only entry 0 changed.
TEST(NumberFile, ColoursNoScreenCanShowKeepTheirOldValue) {
  // Background and Text are also drawn as backgrounds (0-15); Emphasis and
  // Highlight only as foregrounds (0-31). Entry 0 is never drawn.
  const ParseCase cases[] = {
      {"negative", "0,-1,-7,-15,-4", 5, {0, 9, 9, 9, 9}},
      {"too high", "0,16,16,32,40", 5, {0, 9, 9, 9, 9}},
      {"edges", "0,15,0,31,0", 5, {0, 15, 0, 31, 0}},
      {"blinking foregrounds", "0,1,7,20,27", 5, {0, 1, 7, 20, 27}},
      {"spare entry takes anything", "-12345,1,7,15,4", 5, {-12345, 1, 7, 15, 4}},
  };
  for (const ParseCase& c : cases) {
    ColourScheme scheme;
    scheme.entries = {9, 9, 9, 9, 9};
    EXPECT_EQ(parseNumberFile(c.text, scheme), c.taken) << c.name;
    EXPECT_EQ(scheme.entries, c.entries) << c.name;
  }
}

TEST(NumberFile, WritesFiveCrLfLines) {
  // The last line ends in CR LF like the others, and a negative spare entry is written with its
  // sign.
  EXPECT_EQ(formatNumberFile(ColourScheme{}), "0\r\n1\r\n7\r\n15\r\n4\r\n");
  ColourScheme scheme;
  scheme.entries = {-3, 8, 0, 9, 13};
  EXPECT_EQ(formatNumberFile(scheme), "-3\r\n8\r\n0\r\n9\r\n13\r\n");
}

TEST(NumberFile, TheSpareEntryRoundTrips) {
  TempDir dir;
  PosixFileSystem fs(dir.path().string());
  for (int spare : {0, 1, 77, -5, 32767}) {
    ColourScheme written;
    // The four drawn colours lie within their ranges and each differs from its default, so the
    // comparison fails if any of them is not read back.
    written.entries = {spare, 2, 6, 12, 14};
    writeNumberFile(fs, "DECK", written);
    ColourScheme read;
    readNumberFile(fs, "DECK", read);
    EXPECT_EQ(read, written) << spare;
  }
}

TEST(FileSetLock, ASecondOpeningOfAnOpenSetIsRefusedAndWritesNothing) {
  testing::MemoryFileSystem mem;
  FileSet first;
  RunState firstState;
  openFileSet(mem, first, firstState);
  // Put there after the first opening, so the colours could only reach secondState if the refused
  // opening read the number file. Clearing the log next leaves in it only what the second opening
  // does.
  mem.put("DECK.RNI", "0\r\n2\r\n7\r\n15\r\n4\r\n");
  mem.clearLog();

  FileSet second;
  RunState secondState;
  // The disk-error recovery gets every step, and must never see this one.
  int recoveries = 0;
  // Swallows IoError as a recovery would. FileSetInUse is not an IoError, so it passes through the
  // runner to the caller; if it were one, the recovery could repeat the step or give up on it.
  auto recovery = [&](const std::function<void()>& step) {
    try {
      step();
    } catch (const IoError&) {
      ++recoveries;
    }
  };
  try {
    openFileSet(mem, second, secondState, recovery);
    ADD_FAILURE() << "the set was opened twice";
  } catch (const FileSetInUse& e) {
    EXPECT_EQ(e.base(), "DECK");
    EXPECT_STREQ(e.what(), "The label file set DECK is in use by another MAILDECK.");
  }
  EXPECT_EQ(recoveries, 0);
  EXPECT_TRUE(mem.changes().empty());
  EXPECT_FALSE(second.isOpen());
  EXPECT_EQ(secondState.scheme, ColourScheme{});  // not even its colours were taken

  // The first keeps working; once it has closed the set, the second gets it.
  appendLabelForTest(first, 2);
  first.close();
  openFileSet(mem, second, secondState);
  EXPECT_EQ(secondState.labelCount, 2);
}

TEST(FileSetLock, OpeningAnotherSetGivesUpTheLockOfTheOneBefore) {
  testing::MemoryFileSystem mem;
  FileSet a;
  RunState aState;
  openFileSet(mem, a, aState);
  aState.baseName = "OTHER";
  openFileSet(mem, a, aState);
  FileSet b;
  RunState bState;
  openFileSet(mem, b, bState);  // DECK is free again
  bState.baseName = "OTHER";
  // openFileSet closes the current set before it tries the new one, so after a refusal b holds
  // neither DECK nor OTHER.
  EXPECT_THROW(openFileSet(mem, b, bState), FileSetInUse);
  // The refused opening closed what b had open: DECK is free for a third.
  FileSet c;
  RunState cState;
  openFileSet(mem, c, cState);
}

// A set whose files are linked to one another would write labels over the
// category names or the index over labels: it is refused before any write.
TEST(SharedSetFiles, ASetWhoseFilesAreOneFileIsRefusedAndWritesNothing) {
  struct Case {
    const char* existing;
    const char* linked;
  } cases[] = {
      {"DECK.PPU", "DECK.PND"}, {"DECK.PPU", "DECK.RET"}, {"DECK.PND", "DECK.RET"},
      {"DECK.PPU", "DECK.RNI"}, {"DECK.RET", "DECK.RNI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.linked) + " is " + c.existing);
    testing::MemoryFileSystem mem;
    {
      // The inner scope ends the first FileSet and with it the lock; otherwise the opening below
      // would fail as in use instead of as shared. The settings are written because an opening
      // leaves that file empty, and an empty file could not show damage.
      FileSet files;
      RunState state;
      openFileSet(mem, files, state);
      appendLabelForTest(files, 2);
      files.writeSettings(SettingsRecord{});
    }
    mem.put("DECK.RNI", "0\r\n2\r\n7\r\n15\r\n4\r\n");
    // Linked only after the number file is put, so that its text cannot land in the file DECK.RNI
    // is about to share. The snapshot follows the link, as the linked name now shows the other
    // file's bytes.
    mem.link(c.existing, c.linked);
    std::map<std::string, std::string> before;
    for (const char* name : {"DECK.PPU", "DECK.PND", "DECK.RET", "DECK.RNI"}) {
      before[name] = mem.bytes(name);
    }
    mem.clearLog();

    FileSet files;
    RunState state;
    try {
      openFileSet(mem, files, state);
      ADD_FAILURE() << "the set was opened";
    } catch (const SetFilesShared& e) {
      // Named in the order the set lists them: label, index, settings, number file.
      EXPECT_EQ(e.first(), c.existing);
      EXPECT_EQ(e.second(), c.linked);
      EXPECT_NE(std::string(e.what()).find(std::string(c.existing) + " and " + c.linked),
                std::string::npos)
          << e.what();
      EXPECT_EQ(e.screenText(), std::string(c.existing) + " and " + c.linked + " are the same file");
    }
    EXPECT_TRUE(mem.changes().empty());
    EXPECT_FALSE(files.isOpen());
    for (const auto& [name, bytes] : before) EXPECT_EQ(mem.bytes(name), bytes) << name;
    EXPECT_EQ(state.scheme, ColourScheme{});
  }
}

TEST(SharedSetFiles, ASymbolicLinkOnDiskIsSeenThroughAlsoWhenItsTargetIsCreatedByTheOpening) {
  TempDir dir;
  PosixFileSystem fs(dir.path().string());
  {
    FileSet files;
    RunState state;
    openFileSet(fs, files, state);
    appendLabelForTest(files, 2);
  }
  std::string ppu = dir.bytes("DECK.PPU");
  std::filesystem::remove(dir.path() / "DECK.PND");
  std::filesystem::create_symlink("DECK.PPU", dir.path() / "DECK.PND");
  FileSet files;
  RunState state;
  // Opening this set as usual would write the index header entry over the start of the label file.
  // Comparing the label bytes and the link afterwards shows that neither was touched.
  EXPECT_THROW(openFileSet(fs, files, state), SetFilesShared);
  EXPECT_EQ(dir.bytes("DECK.PPU"), ppu);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "DECK.PND"));

  // In an empty folder the index links to a label file not there yet: the
  // opening creates it, sees the two are one, and writes nothing into it.
  TempDir empty;
  PosixFileSystem fresh(empty.path().string());
  std::filesystem::create_symlink("DECK.PPU", empty.path() / "DECK.PND");
  EXPECT_THROW(openFileSet(fresh, files, state), SetFilesShared);
  EXPECT_EQ(empty.bytes("DECK.PPU"), "");
}

TEST(FileOfSet, APathIsTheSetsWhenItLeadsToOneOfItsFilesThroughAnyLink) {
  TempDir dir;
  PosixFileSystem fs(dir.path().string());
  FileSet files;
  RunState state;
  EXPECT_FALSE(files.isFileOfSet(fs, "DECK.PPU")) << "no set is open";
  openFileSet(fs, files, state);
  // The number file appears only after the opening, and FileSet keeps no handle on it, so it has
  // to be looked up by the set's base name at the time of the question.
  dir.write("DECK.RNI", "1\r\n");
  dir.write("other.conf", "output = pdf\n");
  const std::filesystem::path root = dir.path();
  std::filesystem::create_symlink(root / "DECK.PPU", root / "labels.lnk");
  // A hard link has a name of its own and no target to follow, so comparing resolved paths would
  // miss it; only device and inode show that it is DECK.PND.
  std::filesystem::create_hard_link(root / "DECK.PND", root / "index.hard");
  std::filesystem::create_directory(root / "sub");
  std::filesystem::create_symlink("../DECK.RET", root / "sub" / "ret.lnk");
  std::filesystem::create_symlink(root / "DECK.RNI", root / "colours.lnk");
  std::filesystem::create_symlink(root / "nowhere", root / "dangling.lnk");
  struct Case {
    std::string path;
    bool ofSet;
  };
  const Case cases[] = {
      {"DECK.PPU", true},
      {(root / "labels.lnk").string(), true},  // an absolute path, a symbolic link
      {"index.hard", true},
      {"sub/ret.lnk", true},
      {"colours.lnk", true},
      {"other.conf", false},
      {"dangling.lnk", false},
      {"missing.conf", false},
  };
  for (const Case& c : cases) EXPECT_EQ(files.isFileOfSet(fs, c.path), c.ofSet) << c.path;
  files.close();
  EXPECT_FALSE(files.isFileOfSet(fs, "DECK.PPU")) << "the set was closed";
}

// The label file always has 4 records, and indexing starts only when the index has fewer. With
// entries {4, 2} it has 3 counting the header's, so record 3 is added. With {0, 9} none of the
// labels is pointed at, so all three are added and the index grows to 6. With {0, -5, 9} the
// lengths match and the junk stays.
TEST(IndexMissingLabels, EachLabelWithoutAnEntryGetsOneAtTheEnd) {
  struct Case {
    const char* what;
    std::vector<int> entries;  // record numbers of the index entries after the header's
    std::vector<int> added;    // records that get an entry at the end, in order
  } cases[] = {
      {"a torn append", {2, 3}, {4}},
      {"a lost index", {}, {2, 3, 4}},
      {"a sorted index missing a middle label", {4, 2}, {3}},
      {"entries pointing nowhere or past the end", {0, 9}, {2, 3, 4}},
      {"as many entries as labels, some junk: left alone", {0, -5, 9}, {}},
      {"nothing missing", {4, 3, 2}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::MemoryFileSystem mem;
    std::string ppu = charRun(' ', 12) + "DD" + charRun('\0', 306);
    for (int r = 2; r <= 4; ++r) ppu += "LABEL" + std::to_string(r) + charRun(' ', 6) + "L " +
                                          charRun('\0', 306);
    std::string pnd = charRun(' ', 12) + std::string("\0\0\x01\0", 4);
    for (int n : c.entries) {
      IndexRecord e;
      e.set(IndexRecord::kTitle, "OLD");
      // Stored as a raw 16-bit value because 0 and -5 are not numbers a label record can have.
      e.setInt16(IndexRecord::kRecordNumberOffset, static_cast<int16_t>(n));
      pnd.append(e.bytes.begin(), e.bytes.end());
    }
    mem.put("DECK.PPU", ppu);
    mem.put("DECK.PND", pnd);
    FileSet files;
    RunState state;
    openFileSet(mem, files, state);
    int expected = 1 + static_cast<int>(c.entries.size() + c.added.size());
    EXPECT_EQ(state.labelCount, 4);
    EXPECT_EQ(state.indexCount, std::max(expected, 4));
    // Existing entries keep their order and bytes, junk included; an index sorted by the user must
    // not be rearranged by the repair.
    EXPECT_EQ(mem.bytes("DECK.PND").substr(16, c.entries.size() * 16), pnd.substr(16));
    for (size_t i = 0; i < c.added.size(); ++i) {
      // Position 1 is the header entry and the old entries follow, so the first added one is at 2
      // + their count: with {4, 2}, position 4.
      IndexRecord e = files.readIndex(RecordNumber(2 + c.entries.size() + i));
      EXPECT_EQ(e.recordNumber(), RecordNumber(c.added[i]));
      EXPECT_EQ(e.get(IndexRecord::kTitle), "LABEL" + std::to_string(c.added[i]) + charRun(' ', 6));
      EXPECT_EQ(e.get(IndexRecord::kLabelKind), "L");
    }
  }
}

TEST(OpenFileSet, ThousandsOfRandomSetsOpenSoundly) {
  // The fixed seed makes each run draw the same sets, so the round number in a failure is enough
  // to find it again.
  std::mt19937 rng(61);
  for (int round = 0; round < 3000; ++round) {
    // Lengths near the record boundaries are the ones worth drawing.
    std::vector<uint8_t> input;
    for (int recordLength : {320, 16, 310}) {
      int records = static_cast<int>(rng() % 6);
      int odd = static_cast<int>(rng() % 3);  // a byte short, whole, a byte over
      input.push_back(static_cast<uint8_t>(records));
      input.push_back(static_cast<uint8_t>(odd));
      // Label lengths for 2 records come out as 639, 640 or 641. No records and a byte short would
      // give -1, which is held at 0.
      for (int i = std::max(records * recordLength + odd - 1, 0); i > 0; --i) {
        // Mostly small values, so record numbers often point inside the file.
        input.push_back(static_cast<uint8_t>(rng() % 4 == 0 ? rng() : rng() % 6));
      }
    }
    // The number file gets up to 19 characters. The literal has 16, and index 16 picks its closing
    // zero byte, so that is drawn as well.
    for (int i = static_cast<int>(rng() % 20); i > 0; --i) input.push_back("0123456789, \r\n-x"[rng() % 17]);
    testing::MemoryFileSystem fs;
    testing::laySetFrom(fs, input.data(), input.size());
    ASSERT_EQ(testing::openAndCheckSet(fs), "") << "round " << round;
  }
}

}  // namespace
}  // namespace maildeck
