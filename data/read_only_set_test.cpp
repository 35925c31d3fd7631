#include "data/read_only_set.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/posix_files.h"
#include "testing/harness.h"
#include "testing/memory_files.h"
#include "testing/set_checks.h"

namespace maildeck {
namespace {

using testing::MemoryFileSystem;

// Everything an opened set shows: the counts, every label record and every
// index entry, read through the files as opened.
struct SetView {
  int labelCount = 0;
  int indexCount = 0;
  std::vector<uint8_t> labels;
  std::vector<uint8_t> index;
};

SetView viewOf(FileSet& files, const RunState& state) {
  SetView v{state.labelCount, state.indexCount, {}, {}};
  v.labels.resize(static_cast<size_t>(state.labelCount) * FileSet::kLabelLength);
  v.index.resize(static_cast<size_t>(state.indexCount) * FileSet::kIndexLength);
  if (!v.labels.empty()) files.labels().readRecord(1, v.labels);
  if (!v.index.empty()) files.index().readRecord(1, v.index);
  return v;
}

void copySet(const MemoryFileSystem& from, MemoryFileSystem& to) {
  for (const char* name : {"DECK.PPU", "DECK.PND", "DECK.RET", "DECK.RNI"}) {
    if (from.exists(name)) to.put(name, from.bytes(name));
  }
}

// The set as the program opens it (writing its repairs) and as the reading
// opening shows it must be the same, and the reading one must leave the disk
// as it was, whatever the files hold: damaged headers, indexes shorter or
// longer than the label file, files missing or of odd lengths.
TEST(ReadOnlyOpening, ShowsWhatTheProgramSeesAndWritesNothing) {
  std::mt19937 rng(3);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> data(rng() % 9000);
    for (uint8_t& b : data) b = static_cast<uint8_t>(rng() % 5 ? rng() % 256 : ' ');
    MemoryFileSystem program, reader;
    testing::laySetFrom(program, data.data(), data.size());
    if (round % 5 == 1) program.remove("DECK.PND");  // the index lost
    if (round % 7 == 2 && program.exists("DECK.PPU")) program.remove("DECK.PPU");
    copySet(program, reader);
    MemoryFileSystem before;
    copySet(reader, before);

    FileSet opened, read;
    RunState openedState, readState;
    openFileSet(program, opened, openedState);
    openFileSetForReading(reader, read, readState);

    SCOPED_TRACE(::testing::Message() << "round " << round);
    SetView got = viewOf(read, readState), want = viewOf(opened, openedState);
    ASSERT_EQ(got.labelCount, want.labelCount);
    ASSERT_EQ(got.indexCount, want.indexCount);
    ASSERT_EQ(got.labels, want.labels);
    ASSERT_EQ(got.index, want.index);
    EXPECT_EQ(read.readHeader().bytes, opened.readHeader().bytes);
    EXPECT_EQ(readState.scheme.entries, openedState.scheme.entries);
    EXPECT_TRUE(reader.changes().empty());
    for (const char* name : {"DECK.PPU", "DECK.PND", "DECK.RET", "DECK.RNI"}) {
      EXPECT_EQ(reader.exists(name), before.exists(name)) << name;
      EXPECT_EQ(reader.bytes(name), before.bytes(name)) << name;
    }
  }
}

TEST(ReadOnlyOpening, TakesTheLockAsTheProgramDoes) {
  MemoryFileSystem fs;
  {
    FileSet program;
    RunState state;
    openFileSet(fs, program, state);
    FileSet reading;
    RunState readState;
    EXPECT_THROW(openFileSetForReading(fs, reading, readState), FileSetInUse);
  }
  FileSet reading;
  RunState readState;
  openFileSetForReading(fs, reading, readState);
  FileSet program;
  RunState state;
  EXPECT_THROW(openFileSet(fs, program, state), FileSetInUse);
  reading.close();
  openFileSet(fs, program, state);
}

TEST(ReadOnlyOpening, ASetTheUserMayNotWriteOpens) {
  MemoryFileSystem fs;
  {
    FileSet files;
    RunState state;
    openFileSet(fs, files, state);
    LabelRecord label = LabelRecord::blank();
    label.set(LabelRecord::kTitle, "KEPT");
    files.writeLabel(RecordNumber(2), label);
  }
  for (const char* name : {"DECK.PPU", "DECK.PND", "DECK.RET"}) fs.setReadOnly(name);
  fs.clearLog();
  FileSet files;
  RunState state;
  EXPECT_THROW(openFileSet(fs, files, state), IoError);
  openFileSetForReading(fs, files, state);
  EXPECT_EQ(state.labelCount, 2);
  EXPECT_EQ(state.indexCount, 2);  // the label's entry, added in memory
  EXPECT_EQ(files.readLabel(RecordNumber(2)).get(LabelRecord::kTitle), "KEPT        ");
  EXPECT_EQ(files.readIndex(RecordNumber(2)).recordNumber(), RecordNumber(2));
  EXPECT_TRUE(fs.changes().empty());
}

// On the disk: a missing index is neither created nor needed, and the files
// opened are never written, even when the layer above them writes.
TEST(ReadOnlyOpening, OnTheDiskAMissingIndexStaysMissing) {
  testing::TempDir dir;
  PosixFileSystem disk(dir.path().string());
  {
    FileSet files;
    RunState state;
    openFileSet(disk, files, state);
    for (int n = 2; n <= 4; ++n) {
      LabelRecord label = LabelRecord::blank();
      label.set(LabelRecord::kTitle, "L" + std::to_string(n));
      files.writeLabel(RecordNumber(n), label);
    }
  }
  std::filesystem::remove(dir.path() / "DECK.PND");
  std::string labels = dir.bytes("DECK.PPU");
  FileSet files;
  RunState state;
  openFileSetForReading(disk, files, state);
  EXPECT_EQ(state.indexCount, 4);
  for (int p = 2; p <= 4; ++p) EXPECT_EQ(files.readIndex(RecordNumber(p)).recordNumber(), RecordNumber(p));
  LabelRecord label = LabelRecord::blank();
  files.writeLabel(RecordNumber(5), label);
  EXPECT_EQ(files.labelRecordCount(), 5);
  files.close();
  EXPECT_FALSE(dir.exists("DECK.PND"));
  EXPECT_EQ(dir.bytes("DECK.PPU"), labels);
}

}  // namespace
}  // namespace maildeck
