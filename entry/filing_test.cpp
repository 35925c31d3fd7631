/*
 * Runs titleInUse, appendLabel and rewriteLabel on files whose reads, writes and flushes can be
 * made to fail, and compares the bytes, the counts and the reported outcome. Record 1 of both
 * files is a header, so labels start at record 2. A label record takes 320 bytes and an index
 * entry 16, with the label's record number in the entry's last two bytes, low byte first. Faults
 * and cuts are armed after the setup labels are filed, since the setup would otherwise use them
 * up. Several checks reopen the files, because counts in memory say nothing about the disk.
 */
#include "entry/filing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/flow_fixture.h"
#include "testing/memory_files.h"
#include "testing/entry_helpers.h"

namespace maildeck {
// For failure messages: the state by its name.
void PrintTo(FilingLeft left, std::ostream* out) {
  // The enum's value is the index, so the names have to stay in the order in which FilingLeft
  // declares its states.
  static const char* const kNames[] = {"NotSaved", "MaybeKept", "AsItWas", "AsEdited", "EitherWay"};
  *out << kNames[static_cast<int>(left)];
}
}  // namespace maildeck

namespace maildeck::testing {
namespace {

// Record n carries the title Tn, so T2 is the first label after the header and T2100 the last. The
// near misses show what makes a title different: case does not, but a leading blank or further
// text does.
TEST(TitleInUse, FindsTitlesInEveryBlockOfAFileAndComparesInUpperCase) {
  FlowFixture f;
  LabelRecord label;
  label.set(LabelRecord::kLabelKind, "L");
  for (int n = 2; n <= 2100; ++n) {
    label.set(LabelRecord::kTitle, "T" + std::to_string(n));
    f.files.writeLabel(RecordNumber(n), label);
  }
  // writeLabel goes straight to the file, so the count has to be taken from there before the
  // search relies on it.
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
  // Just the count in memory is raised; the file still holds its header alone, so a record count
  // of 1 afterwards shows that the refusal wrote nothing.
  f.state.labelCount = kMaxRecords;
  EXPECT_THROW(appendLabel(f.ctx, LabelRecord{}), LabelFileFull);
  EXPECT_EQ(f.files.labelRecordCount(), 1);
}

// The index flush is the last step of an append, so the label has been written when it fails. Both
// counts must stay at 1, because the next append picks its place from them: the retry fills record
// 2 and entry 2, not 3.
TEST(AppendLabel, AFailedFlushLeavesTheCountsAsTheyWere) {
  FlowFixture f;
  f.fs.fail(FaultyFileSystem::Op::Flush, 61, "DECK.PND");
  EXPECT_THROW(appendLabel(f.ctx, LabelRecord{}), FilingFailed);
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
  // A fresh FileSet and RunState are opened on the same directory, so nothing the stopped program
  // held in memory can hide what reached the disk.
  openFileSet(f.posix, files, state);
  EXPECT_EQ(state.labelCount, state.indexCount);
  std::vector<std::string> titles;
  for (int p = 2; p <= state.indexCount; ++p) {
    IndexRecord entry = files.readIndex(RecordNumber(p));
    std::optional<RecordNumber> r = entry.recordNumber();
    // Both assertions come before the read, because an entry without a record number, or with one
    // beyond the label count, names no label to fetch.
    ASSERT_TRUE(r.has_value()) << "entry " << p;
    ASSERT_LE(*r, state.labelCount) << "entry " << p;
    LabelRecord label = files.readLabel(*r);
    EXPECT_EQ(entry.get(IndexRecord::kTitle), label.get(LabelRecord::kTitle)) << "entry " << p;
    titles.push_back(rtrim(label.get(LabelRecord::kTitle)));
  }
  // FIRST was filed before the cut was armed, so it has to survive. SECOND is demanded just when
  // its filing returned normally; after a failure it may be there or not.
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
    // Each round lets one more write or flush through than the last, on a fresh fixture, until the
    // filing completes. An append makes four of them, as the order test below shows, so the limit
    // of 20 merely stops an endless loop.
    for (int cut = 0; !saved; ++cut) {
      ASSERT_LT(cut, 20) << "the filing never completed";
      FlowFixture f;
      appendLabel(f.ctx, titled("FIRST"));
      // The callback is asked about held writes, those not yet flushed when the power goes, and
      // returns true if the write reaches the disk. LostUnflushed answers false throughout.
      // WroteIndexOnly would expose an index entry written before its label was flushed.
      f.fs.cutAfter(cut, [&](const FaultyFileSystem::HeldWrite& w) {
        return disk == Disk::WroteAll || (disk == Disk::WroteIndexOnly && w.name == "DECK.PND");
      });
      try {
        appendLabel(f.ctx, titled("SECOND"));
        saved = true;
      } catch (const FilingFailed& failed) {
        // With the power off nothing can be taken back.
        EXPECT_EQ(failed.left, FilingLeft::MaybeKept);
      }
      expectConsistentAfterReopen(
          f, saved, "disk " + std::to_string(static_cast<int>(disk)) + ", cut " + std::to_string(cut));
    }
  }
}

// A fault to inject: the operation fails on the file after `skip` good ones,
// `times` times (-1: for ever, so that taking back or putting back fails too).
struct Fault {
  FaultyFileSystem::Op op;
  const char* file;
  // With skip 1 and times -1 the first such operation succeeds and later ones fail, so a write
  // goes through but undoing it does not.
  int skip = 0;
  int times = 1;
};

// The skip counts run from this call, so it belongs directly before the operation under test.
void inject(FlowFixture& f, const std::vector<Fault>& faults) {
  for (const Fault& x : faults) f.fs.fail(x.op, ioerr::kDiskFull, x.file, x.skip, x.times);
}

using Op = FaultyFileSystem::Op;

// The titles of the labels that the set, opened again, shows.
std::vector<std::string> titlesAfterReopen(FlowFixture& f) {
  // Faults that repeat for ever would break the reopening too, so they are cleared first. Titles
  // come back in index order, and an entry without a record number is passed over.
  f.fs.clearFaults();
  f.reopen();
  std::vector<std::string> titles;
  for (int p = 2; p <= f.state.indexCount; ++p) {
    std::optional<RecordNumber> r = f.files.readIndex(RecordNumber(p)).recordNumber();
    if (r) titles.push_back(rtrim(f.files.readLabel(*r).get(LabelRecord::kTitle)));
  }
  return titles;
}

// The label goes to disk first, so a failed index step means that what was added must be cut off
// again. If that works, the outcome is NotSaved and the bytes match exactly; if the cut or its
// flush fails, it is MaybeKept. In the index flush case, skip 1 lets the label's own write through
// and stops the later cut of DECK.PPU.
TEST(AppendLabel, AFailedWriteOrFlushLeavesTheFilesAsTheMessageSays) {
  struct Case {
    const char* what;
    std::vector<Fault> faults;
    FilingLeft left;
  } cases[] = {
      {"label write", {{Op::Write, "DECK.PPU"}}, FilingLeft::NotSaved},
      {"label flush", {{Op::Flush, "DECK.PPU"}}, FilingLeft::NotSaved},
      {"index write", {{Op::Write, "DECK.PND"}}, FilingLeft::NotSaved},
      {"index flush", {{Op::Flush, "DECK.PND"}}, FilingLeft::NotSaved},
      // Cutting a file back is a write to it, and its flush a flush.
      {"index write, then the index cannot be cut", {{Op::Write, "DECK.PND", 0, -1}},
       FilingLeft::MaybeKept},
      {"index flush, then the label file cannot be cut",
       {{Op::Flush, "DECK.PND"}, {Op::Write, "DECK.PPU", 1, -1}}, FilingLeft::MaybeKept},
      {"label flush, for ever", {{Op::Flush, "DECK.PPU", 0, -1}}, FilingLeft::MaybeKept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FlowFixture f;
    appendLabel(f.ctx, titled("FIRST"));
    const std::string ppu = f.dir.bytes("DECK.PPU");
    const std::string pnd = f.dir.bytes("DECK.PND");
    inject(f, c.faults);
    try {
      appendLabel(f.ctx, titled("SECOND"));
      ADD_FAILURE() << "the filing went through";
      continue;
    } catch (const FilingFailed& failed) {
      EXPECT_EQ(failed.left, c.left);
      EXPECT_NE(failed.why.find("Disk is full"), std::string::npos) << failed.why;
    }
    // The counts stay at 2, the header and FIRST, even where bytes were left behind. The retry
    // below therefore aims at record 3 and entry 3 again and overwrites the leftovers.
    EXPECT_EQ(f.state.labelCount, 2);
    EXPECT_EQ(f.state.indexCount, 2);
    if (c.left == FilingLeft::NotSaved) {
      EXPECT_EQ(f.dir.bytes("DECK.PPU"), ppu);
      EXPECT_EQ(f.dir.bytes("DECK.PND"), pnd);
      EXPECT_EQ(titlesAfterReopen(f), std::vector<std::string>{"FIRST"});
    } else {
      // Whatever was kept, filing again once the disk works fills the same
      // record and entry: the label is there once.
      f.fs.clearFaults();
      appendLabel(f.ctx, titled("SECOND"));
      EXPECT_EQ(titlesAfterReopen(f), (std::vector<std::string>{"FIRST", "SECOND"}));
    }
  }
}

TEST(AppendLabel, AnIndexLongerThanTheLabelFileGetsTheEntryAtItsEnd) {
  // An index with a duplicate entry: two entries for record 2.
  FlowFixture f;
  appendLabel(f.ctx, titled("FIRST"));
  // This direct write leaves two label records but three index entries. The new label must take
  // record 3 while its entry takes position 4, so the two numbers cannot come from one shared
  // count.
  f.files.writeIndex(RecordNumber(3), indexEntryFor(titled("FIRST"), RecordNumber(2)));
  f.reopen();
  ASSERT_EQ(f.state.labelCount, 2);
  ASSERT_EQ(f.state.indexCount, 3);
  const std::string entries = f.dir.bytes("DECK.PND");
  appendLabel(f.ctx, titled("SECOND"));
  // The first three entries, 3 times 16 bytes, are unchanged, and the fourth ends in its kind, a
  // zero byte and record number 3. The explicit length of 4 keeps the zero bytes, at which a plain
  // C string would stop.
  EXPECT_EQ(f.dir.bytes("DECK.PND").substr(0, 48), entries);
  EXPECT_EQ(recordOf(f.dir.bytes("DECK.PND"), 16, 4),
            indexEntryFor(titled("SECOND"), RecordNumber(3)).get(IndexRecord::kTitle) +
                std::string("L\0\x03\0", 4));
  EXPECT_EQ(f.state.currentRecord, 3);
  EXPECT_EQ(f.state.currentPosition, 4);
  EXPECT_EQ(f.state.labelCount, 3);
  EXPECT_EQ(f.state.indexCount, 4);
  EXPECT_EQ(titlesAfterReopen(f), (std::vector<std::string>{"FIRST", "FIRST", "SECOND"}));
}

// An entry that reached the disk before its label could point at a missing record after a power
// cut, so the label's flush has to come between the two writes. Other events in the log are
// filtered out, as their order does not matter here.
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
  // These 320 + 200 bytes hold one whole label record, and 16 + 9 one whole entry, so both counts
  // are 1. The append starts after the whole records, at bytes 320 and 16. Starting at the end of
  // the file would put the new record out of step with the fixed record size.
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

// With ONE and TWO filed, records and positions 2 and 3 are valid, 1 is the header and 4 lies past
// the end. The two numbers need not be equal: record 3 with position 2 writes at bytes 640 and 16,
// and that entry then points to record 3.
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
      // A bad number has to be refused before either file changes, since even a write past the end
      // would lengthen one. The sizes still give three records, 3 times 320 and 3 times 16 bytes.
      EXPECT_TRUE(mem.changes().empty());
      EXPECT_EQ(mem.bytes("DECK.PPU").size(), 960u);
      EXPECT_EQ(mem.bytes("DECK.PND").size(), 48u);
    }
  }
}

// A read fault in the index surfaces as FilingFailed with AsItWas, and the message names the file.
// A label rewritten while its entry cannot be read would leave the two files apart, hence the
// comparison of the label bytes.
TEST(RewriteLabel, AFailedIndexReadWritesNeitherFile) {
  FlowFixture f;
  appendLabel(f.ctx, titled("ONE"));
  std::string ppu = f.dir.bytes("DECK.PPU");
  f.fs.fail(FaultyFileSystem::Op::Read, 57, "DECK.PND");
  try {
    rewriteLabel(f.ctx, titled("NEW"));
    ADD_FAILURE() << "the rewrite went through";
  } catch (const FilingFailed& failed) {
    EXPECT_EQ(failed.left, FilingLeft::AsItWas);
    EXPECT_NE(failed.why.find("DECK.PND"), std::string::npos) << failed.why;
  }
  EXPECT_EQ(f.dir.bytes("DECK.PPU"), ppu);
}

}  // namespace
}  // namespace maildeck::testing

namespace maildeck::testing {
namespace {

// A rewrite overwrites in place, so undoing it means writing the old record back, not cutting the
// file. The outcome follows the label record: an index entry that cannot be put back still gives
// AsItWas. EitherWay takes three faults: the flush, the write that puts the old record back, and
// the second read of the record. Skip 1 spares the first write and the first read.
TEST(RewriteLabel, AFailedWriteOrFlushLeavesTheRecordAsTheMessageSays) {
  struct Case {
    const char* what;
    std::vector<Fault> faults;
    FilingLeft left;
  } cases[] = {
      {"label write", {{Op::Write, "DECK.PPU"}}, FilingLeft::AsItWas},
      {"label flush", {{Op::Flush, "DECK.PPU"}}, FilingLeft::AsItWas},
      {"index write", {{Op::Write, "DECK.PND"}}, FilingLeft::AsItWas},
      {"index flush", {{Op::Flush, "DECK.PND"}}, FilingLeft::AsItWas},
      // The label goes back, its entry cannot: the record is as it was.
      {"index write, for ever", {{Op::Write, "DECK.PND", 0, -1}}, FilingLeft::AsItWas},
      {"index write, then the label cannot be put back",
       {{Op::Write, "DECK.PND"}, {Op::Write, "DECK.PPU", 1, -1}}, FilingLeft::AsEdited},
      {"label flush for ever, and the record cannot be read back",
       {{Op::Flush, "DECK.PPU", 0, -1}, {Op::Write, "DECK.PPU", 1, -1}, {Op::Read, "DECK.PPU", 1}},
       FilingLeft::EitherWay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FlowFixture f;
    appendLabel(f.ctx, titled("FIRST"));
    appendLabel(f.ctx, titled("OTHER"));
    f.state.currentRecord = RecordNumber(2);
    f.state.currentPosition = RecordNumber(2);
    const std::string ppu = f.dir.bytes("DECK.PPU");
    const std::string pnd = f.dir.bytes("DECK.PND");
    const LabelRecord edited = titled("EDITED");
    inject(f, c.faults);
    try {
      rewriteLabel(f.ctx, edited);
      ADD_FAILURE() << "the rewrite went through";
      continue;
    } catch (const FilingFailed& failed) {
      EXPECT_EQ(failed.left, c.left);
    }
    f.fs.clearFaults();
    std::string record = recordOf(f.dir.bytes("DECK.PPU"), 320, 2);
    std::string editedBytes(edited.bytes.begin(), edited.bytes.end());
    switch (c.left) {
      case FilingLeft::AsItWas:
        EXPECT_EQ(f.dir.bytes("DECK.PPU"), ppu);
        // The index is compared just where a single fault fired once, since there the undo could
        // restore it. With index writes failing for ever, its entry is left unchecked.
        if (c.faults.size() == 1 && c.faults[0].times == 1) {
          EXPECT_EQ(f.dir.bytes("DECK.PND"), pnd);
        }
        break;
      case FilingLeft::AsEdited:
        EXPECT_EQ(record, editedBytes);
        break;
      default:
        // With the record not read back, the old or the new bytes are both acceptable, but not a
        // mixture.
        EXPECT_TRUE(record == editedBytes || record == recordOf(ppu, 320, 2));
    }
    // The other label is never touched.
    EXPECT_EQ(recordOf(f.dir.bytes("DECK.PPU"), 320, 3), recordOf(ppu, 320, 3));
  }
}

}  // namespace
}  // namespace maildeck::testing
