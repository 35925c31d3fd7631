#include "entry/filing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/flow_fixture.h"
#include "testing/memory_files.h"

namespace maildeck::testing {
namespace {

TEST(TitleInUse, FindsTitlesInEveryBlockOfAFileAndComparesInUpperCase) {
  FlowFixture f;
  LabelRecord label;
  label.set(LabelRecord::kLabelKind, "L");
  for (int n = 2; n <= 2100; ++n) {
    label.set(LabelRecord::kTitle, "T" + std::to_string(n));
    f.files.writeLabel(RecordNumber(n), label);
  }
  f.state.labelCount = f.files.labelRecordCount();
  struct Case {
    const char* title;
    bool used;
  } cases[] = {
      {"T2", true},     {"t1024", true}, {"T1025", true}, {"T2100", true},
      {"T2101", false}, {" T5", false},  {"T5 x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(titleInUse(f.ctx, c.title), c.used) << c.title;
}

TEST(AppendLabel, RefusesALabelBeyondTheLastRecordNumber) {
  FlowFixture f;
  f.state.labelCount = kMaxRecords;
  EXPECT_THROW(appendLabel(f.ctx, LabelRecord{}), LabelFileFull);
  EXPECT_EQ(f.files.labelRecordCount(), 1);
}

TEST(AppendLabel, AFailedFlushLeavesTheCountsAsTheyWere) {
  FlowFixture f;
  f.fs.fail(FaultyFileSystem::Op::Flush, 61, "DECK.PND");
  EXPECT_THROW(appendLabel(f.ctx, LabelRecord{}), IoError);
  EXPECT_EQ(f.state.labelCount, 1);
  EXPECT_EQ(f.state.indexCount, 1);
  appendLabel(f.ctx, LabelRecord{});
  EXPECT_EQ(f.state.labelCount, 2);
  EXPECT_EQ(f.state.currentRecord, 2);
  EXPECT_EQ(f.state.currentPosition, 2);
}

// What a filing leaves on disk when the power goes at any point of it: the set
// reopened afterwards has one index entry per label, each pointing at its own
// label, and a label that was reported saved is there.
void expectConsistentAfterReopen(FlowFixture& f, bool secondSaved, const std::string& when) {
  SCOPED_TRACE(when);
  f.files.close();  // the stopped program's files, and its lock, are gone
  FileSet files;
  RunState state;
  openFileSet(f.posix, files, state);
  EXPECT_EQ(state.labelCount, state.indexCount);
  std::vector<std::string> titles;
  for (int p = 2; p <= state.indexCount; ++p) {
    IndexRecord entry = files.readIndex(RecordNumber(p));
    std::optional<RecordNumber> r = entry.recordNumber();
    ASSERT_TRUE(r.has_value()) << "entry " << p;
    ASSERT_LE(*r, state.labelCount) << "entry " << p;
    LabelRecord label = files.readLabel(*r);
    EXPECT_EQ(entry.get(IndexRecord::kTitle), label.get(LabelRecord::kTitle)) << "entry " << p;
    titles.push_back(rtrim(label.get(LabelRecord::kTitle)));
  }
  EXPECT_NE(std::find(titles.begin(), titles.end(), "FIRST"), titles.end());
  if (secondSaved) {
    EXPECT_NE(std::find(titles.begin(), titles.end(), "SECOND"), titles.end());
  }
  EXPECT_LE(titles.size(), 2u);
}

LabelRecord titled(const std::string& title) {
  LabelRecord label;
  label.set(LabelRecord::kTitle, title);
  label.set(LabelRecord::kLabelKind, "L");
  label.set(LabelRecord::kDeleteMark, " ");
  return label;
}

TEST(AppendLabel, APowerCutAtAnyPointLeavesAConsistentSetAndKeepsSavedLabels) {
  // Cut after each write and flush in turn: losing what was not flushed, with
  // the disk having written it all, and with only the index written (disks
  // reorder what they have not been told to flush).
  enum class Disk { LostUnflushed, WroteAll, WroteIndexOnly };
  for (Disk disk : {Disk::LostUnflushed, Disk::WroteAll, Disk::WroteIndexOnly}) {
    bool saved = false;
    for (int cut = 0; !saved; ++cut) {
      ASSERT_LT(cut, 20) << "the filing never completed";
      FlowFixture f;
      appendLabel(f.ctx, titled("FIRST"));
      f.fs.cutAfter(cut, [&](const FaultyFileSystem::HeldWrite& w) {
        return disk == Disk::WroteAll || (disk == Disk::WroteIndexOnly && w.name == "DECK.PND");
      });
      try {
        appendLabel(f.ctx, titled("SECOND"));
        saved = true;
      } catch (const IoError&) {
      }
      expectConsistentAfterReopen(
          f, saved, "disk " + std::to_string(static_cast<int>(disk)) + ", cut " + std::to_string(cut));
    }
  }
}

TEST(AppendLabel, TheLabelIsDurableBeforeItsIndexEntryIsWritten) {
  MemoryFileSystem mem;
  ScriptTerminal terminal;
  TestContext t(terminal, mem);
  openFileSet(mem, t.files, t.state);
  mem.clearLog();
  appendLabel(t.ctx, titled("ORDER"));
  using Op = MemoryFileSystem::Op;
  std::vector<MemoryFileSystem::Event> io;
  for (const auto& e : mem.log()) {
    if (e.op == Op::Write || e.op == Op::Flush) io.push_back(e);
  }
  EXPECT_EQ(io, (std::vector<MemoryFileSystem::Event>{{Op::Write, "DECK.PPU", 2, 320},
                                                      {Op::Flush, "DECK.PPU"},
                                                      {Op::Write, "DECK.PND", 2, 16},
                                                      {Op::Flush, "DECK.PND"}}));
}

TEST(AppendLabel, APartialRecordLeftByATornAppendIsWrittenOver) {
  MemoryFileSystem mem;
  std::string header = charRun(' ', 12) + "DD" + charRun('\0', 306);
  std::string headerEntry = charRun(' ', 12) + std::string("\0\0\x01\0", 4);
  mem.put("DECK.PPU", header + charRun('x', 200));
  mem.put("DECK.PND", headerEntry + charRun('y', 9));
  ScriptTerminal terminal;
  TestContext t(terminal, mem);
  openFileSet(mem, t.files, t.state);
  ASSERT_EQ(t.state.labelCount, 1);
  ASSERT_EQ(t.state.indexCount, 1);
  appendLabel(t.ctx, titled("WHOLE"));
  EXPECT_EQ(mem.bytes("DECK.PPU").size(), 640u);
  EXPECT_EQ(mem.bytes("DECK.PPU").substr(320, 5), "WHOLE");
  EXPECT_EQ(mem.bytes("DECK.PND").size(), 32u);
  EXPECT_EQ(mem.bytes("DECK.PND").substr(16, 5), "WHOLE");
  EXPECT_EQ(t.state.labelCount, 2);
  EXPECT_EQ(t.state.indexCount, 2);
}

TEST(RewriteLabel, WritesOnlyALabelThatIsInTheFiles) {
  struct Case {
    const char* what;
    int record;
    int position;
    bool written;
  } cases[] = {
      {"a stored label", 3, 2, true},
      {"the last label", 3, 3, true},
      {"the category names record", 1, 2, false},
      {"the header entry", 2, 1, false},
      {"a record past the end", 4, 2, false},
      {"a position past the end", 2, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem mem;
    ScriptTerminal terminal;
    TestContext t(terminal, mem);
    openFileSet(mem, t.files, t.state);
    appendLabel(t.ctx, titled("ONE"));
    appendLabel(t.ctx, titled("TWO"));
    t.state.currentRecord = RecordNumber(c.record);
    t.state.currentPosition = RecordNumber(c.position);
    mem.clearLog();
    bool written = true;
    try {
      rewriteLabel(t.ctx, titled("NEW"));
    } catch (const IoError& e) {
      EXPECT_EQ(e.number(), ioerr::kBadRecordNumber);
      written = false;
    }
    EXPECT_EQ(written, c.written);
    if (written) {
      EXPECT_EQ(mem.bytes("DECK.PPU").substr((c.record - 1) * 320, 3), "NEW");
      EXPECT_EQ(mem.bytes("DECK.PND").substr((c.position - 1) * 16, 3), "NEW");
      EXPECT_EQ(mem.bytes("DECK.PND").substr((c.position - 1) * 16 + 14, 2),
                std::string(1, static_cast<char>(c.record)) + '\0');
    } else {
      EXPECT_TRUE(mem.changes().empty());
      EXPECT_EQ(mem.bytes("DECK.PPU").size(), 960u);
      EXPECT_EQ(mem.bytes("DECK.PND").size(), 48u);
    }
  }
}

TEST(RewriteLabel, AFailedIndexReadWritesNeitherFile) {
  FlowFixture f;
  appendLabel(f.ctx, titled("ONE"));
  std::string ppu = f.dir.bytes("DECK.PPU");
  f.fs.fail(FaultyFileSystem::Op::Read, 57, "DECK.PND");
  EXPECT_THROW(rewriteLabel(f.ctx, titled("NEW")), IoError);
  EXPECT_EQ(f.dir.bytes("DECK.PPU"), ppu);
}

}  // namespace
}  // namespace maildeck::testing
