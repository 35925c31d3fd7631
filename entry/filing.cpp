#include "entry/filing.h"

#include <algorithm>
#include <vector>

#include "screen/field_editor.h"
#include "screen/toolkit.h"
#include "platform/ascii.h"

namespace maildeck {

namespace {

// Cuts both files back to the records they held before a new label was
// written, so that a filing reported as not saved leaves nothing for the next
// opening to index. The index goes first: should the label file then fail, the
// label is left with or without its entry, never an entry without its label.
bool takeBack(Context& ctx) {
  try {
    ctx.files.index().truncate(ctx.state.indexCount);
    ctx.files.index().flush();
    ctx.files.labels().truncate(ctx.state.labelCount);
    ctx.files.labels().flush();
    return true;
  } catch (const IoError&) {
    return false;
  }
}

// After a failed rewrite: the stored label and its entry written back as they
// were read. What the label record holds then, read back when that failed.
FilingLeft putBack(Context& ctx, const LabelRecord& before, const IndexRecord& entry,
                   const LabelRecord& edited) {
  RunState& st = ctx.state;
  try {
    ctx.files.writeLabel(st.currentRecord, before);
    ctx.files.labels().flush();
    ctx.files.writeIndex(st.currentPosition, entry);
    ctx.files.index().flush();
    return FilingLeft::AsItWas;
  } catch (const IoError&) {
  }
  try {
    LabelRecord now = ctx.files.readLabel(st.currentRecord);
    if (now.bytes == before.bytes) return FilingLeft::AsItWas;
    if (now.bytes == edited.bytes) return FilingLeft::AsEdited;
  } catch (const IoError&) {
  }
  return FilingLeft::EitherWay;
}

}  // namespace

void appendLabel(Context& ctx, const LabelRecord& label) {
  RunState& st = ctx.state;
  if (st.labelCount >= kMaxRecords || st.indexCount >= kMaxRecords) throw LabelFileFull{};
  RecordNumber n(st.labelCount + 1);
  // In a sound set the index has one entry per label record and this is n. A
  // damaged one with more entries (duplicates) keeps all of them: the entry
  // goes after its last.
  RecordNumber position(st.indexCount + 1);
  // The label is durable before its index entry is written: a cut between the
  // two leaves a label the index lacks (which the next opening indexes), never
  // an entry pointing at a label that is not there.
  try {
    ctx.files.writeLabel(n, label);
    ctx.files.labels().flush();
    ctx.files.writeIndex(position, indexEntryFor(label, n));
    ctx.files.index().flush();
  } catch (const IoError& e) {
    throw FilingFailed{describe(e), takeBack(ctx) ? FilingLeft::NotSaved : FilingLeft::MaybeKept};
  }
  st.currentRecord = n;
  st.currentPosition = position;
  st.labelCount = n.value();
  st.indexCount = position.value();
}

void rewriteLabel(Context& ctx, const LabelRecord& label) {
  RunState& st = ctx.state;
  // Only a label that is in the files is written back; anything else would
  // overwrite the category names or grow a file past its last record.
  if (st.currentRecord > st.labelCount || st.currentPosition > st.indexCount ||
      st.currentRecord == kHeaderRecord || st.currentPosition == kHeaderRecord) {
    throw IoError(ioerr::kBadRecordNumber, "",
                  "no stored label at record " + std::to_string(st.currentRecord.value()) +
                      ", index position " + std::to_string(st.currentPosition.value()));
  }
  // Read first: a failed read then leaves both files as they were, and what
  // was read is what a failed write puts back.
  LabelRecord before;
  IndexRecord entry;
  try {
    before = ctx.files.readLabel(st.currentRecord);
    entry = ctx.files.readIndex(st.currentPosition);
  } catch (const IoError& e) {
    throw FilingFailed{describe(e), FilingLeft::AsItWas};
  }
  IndexRecord fresh = indexEntryFor(label, st.currentRecord);
  fresh.setByte(13, entry.byteAt(13));
  try {
    ctx.files.writeLabel(st.currentRecord, label);
    ctx.files.labels().flush();
    ctx.files.writeIndex(st.currentPosition, fresh);
    ctx.files.index().flush();
  } catch (const IoError& e) {
    throw FilingFailed{describe(e), putBack(ctx, before, entry, label)};
  }
  st.labelCount = ctx.files.labelRecordCount();
  st.indexCount = ctx.files.indexRecordCount();
}

void savedNotice(Context& ctx) {
  Screen& s = ctx.screen();
  s.setForeground(colour::kBlinkingWhite);
  printAt(s, 20, 34, "LABEL SAVED...");
  ctx.console.sleep(0.6);
  setForegroundText(ctx);
  repeatAt(s, 20, 34, cp437::kShade, 15);
}

namespace {

// The first line says whether the label was saved, the second what the files
// hold where that is not plain from the first.
void reportFilingFailure(Context& ctx, const std::string& headline, const std::string& state) {
  Screen& s = ctx.screen();
  errorTone(ctx);
  useText(ctx);
  clearBox(s, 21, 23, 25, 79);
  printAt(s, 21, 28, headline.substr(0, 52));
  printAt(s, 22, 28, state);
  printAt(s, 23, 28, "Press a key to continue");
  waitAnyKey(ctx);
  clearBox(s, 21, 23, 25, 79);
}

void reportFilingFailure(Context& ctx, const FilingFailed& f) {
  switch (f.left) {
    case FilingLeft::NotSaved:
      return reportFilingFailure(ctx, "NOT SAVED: " + f.why, "");
    case FilingLeft::MaybeKept:
      return reportFilingFailure(ctx, "FILING FAILED: " + f.why,
                                 "The label may still have been kept in the set");
    case FilingLeft::AsItWas:
      return reportFilingFailure(ctx, "NOT SAVED: " + f.why, "The stored label is as it was");
    case FilingLeft::AsEdited:
      return reportFilingFailure(ctx, "FILING FAILED: " + f.why, "The stored label is as edited");
    case FilingLeft::EitherWay:
      return reportFilingFailure(ctx, "FILING FAILED: " + f.why,
                                 "The stored label may be as it was or as edited");
  }
}

}  // namespace

bool writeOrReport(Context& ctx, const std::function<void()>& write) {
  try {
    write();
    return true;
  } catch (const FilingFailed& f) {
    reportFilingFailure(ctx, f);
  } catch (const IoError& e) {
    reportFilingFailure(ctx, "NOT SAVED: " + describe(e), "");
  } catch (const LabelFileFull&) {
    reportFilingFailure(ctx, "NOT SAVED: Label file is full", "");
  }
  return false;
}

bool titleInUse(Context& ctx, const std::string& title, int exceptRecord) {
  // Read in blocks: a full label file is ten megabytes of records.
  constexpr int kBlock = 1024;
  std::string wanted = upperCase(title);
  FieldSpec f = LabelRecord::kTitle;
  for (int first = 1; first <= ctx.state.labelCount; first += kBlock) {
    int count = std::min(kBlock, ctx.state.labelCount - first + 1);
    std::vector<uint8_t> block = ctx.files.readLabels(RecordNumber(first), count);
    for (int i = 0; i < count; ++i) {
      if (first + i == exceptRecord) continue;
      const char* stored = reinterpret_cast<const char*>(block.data()) + i * FileSet::kLabelLength;
      if (upperCase(rtrim(std::string_view(stored + f.offset, f.width))) == wanted) return true;
    }
  }
  return false;
}

void titleUsedMessage(Context& ctx, const std::string& title) {
  Screen& s = ctx.screen();
  printAt(s, 23, 28, "NAME ");
  s.setForeground(colour::kLightCyan);
  s.print(title);
  setForegroundText(ctx);
  s.print(" ALREADY USED, PRESS A KEY");
  waitAnyKey(ctx);
}

namespace {

enum class Answer { Yes, No };

Answer abandonQuestion(Context& ctx) {
  Screen& s = ctx.screen();
  for (;;) {
    clearBox(s, 21, 22, 27, 60);
    printAt(s, 21, 27, "ABANDON THIS LABEL? <y/n>");
    int key = upperKey(ctx.console.waitKey());
    if (key == 'Y') return Answer::Yes;
    if (key == 'N') return Answer::No;
  }
}

void clearAfterFiling(Screen& s) {
  repeatAt(s, 1, 1, ' ', 79);
  repeatAt(s, 2, 1, ' ', 79);
  repeatAt(s, 10, 1, ' ', 12);
  repeatAt(s, 11, 1, ' ', 23);
  repeatAt(s, 12, 1, ' ', 5);
  repeatAt(s, 22, 50, ' ', 29);
}

}  // namespace

TitleOutcome titlePrompt(Context& ctx, LabelRecord& label) {
  Screen& s = ctx.screen();
  for (;;) {
    useText(ctx);
    printAt(s, 21, 27, "GIVE YOUR LABEL A UNIQUE TITLE");
    printAt(s, 22, 27, "(MAX 12 CHARACTERS)              <");
    std::string title = rtrim(editField(ctx, ActiveField{22, 48, 12}));
    clearBox(s, 21, 24, 25, 79);
    if (title.empty() || isEsc(title)) {
      if (abandonQuestion(ctx) == Answer::Yes) return TitleOutcome::Abandoned;
      continue;
    }
    // The check reads the whole label file; a read that fails there is
    // reported like a failed write, and the label stays in memory.
    bool used = false;
    if (!writeOrReport(ctx, [&] { used = titleInUse(ctx, title); })) return TitleOutcome::Failed;
    if (used) {
      titleUsedMessage(ctx, title);
      clearBox(s, 21, 22, 25, 79);
      continue;
    }
    label.set(LabelRecord::kTitle, title);
    label.set(LabelRecord::kLabelKind, "L");
    label.set(LabelRecord::kDeleteMark, " ");
    if (!writeOrReport(ctx, [&] { appendLabel(ctx, label); })) return TitleOutcome::Failed;
    try {
      ctx.screenState.lastFiledLabel = ctx.files.readLabel(ctx.state.currentRecord);
    } catch (const IoError&) {
      ctx.screenState.lastFiledLabel = label;  // what was just written
    }
    ctx.screenState.lastFreeStyleLabel = label;
    savedNotice(ctx);
    clearAfterFiling(s);
    return TitleOutcome::Filed;
  }
}

}  // namespace maildeck
