#pragma once

#include <functional>
#include <optional>
#include <string>

#include "data/record.h"
#include "screen/flow.h"

namespace maildeck {

// Raised when the label file (or the index) already holds as many records as
// record numbers go.
struct LabelFileFull {};

// What a filing that failed left in the files.
enum class FilingLeft {
  NotSaved,   // a new label: both files are as they were
  MaybeKept,  // a new label: taking it back failed, so it may still be in the files
  AsItWas,    // a stored label: its record is as it was
  AsEdited,   // a stored label: putting it back failed, its record is as edited
  EitherWay,  // a stored label: its record could not be read back to tell
};

// A filing write (or a read it depends on) that failed: the error, and what the
// files hold afterwards.
struct FilingFailed {
  std::string why;
  FilingLeft left;
};

// Writes the label as record labelCount + 1 and flushes it, then its index
// entry after the index's last one (at the same number in a sound set) and
// flushes that, and only then moves the counts and the current record and
// position to it. Throws LabelFileFull, or FilingFailed after cutting both
// files back to their old lengths; the counts are then unchanged.
void appendLabel(Context& ctx, const LabelRecord& label);

// Writes a stored label back at currentRecord and its index entry at
// currentPosition, flushing each, and takes the counts from the file lengths.
// A record or position outside the files (or the header's) throws IoError
// kBadRecordNumber and writes nothing. A write or flush that fails throws
// FilingFailed after writing the label and its entry back as they were.
void rewriteLabel(Context& ctx, const LabelRecord& label);

// "LABEL SAVED..." blinking on row 20 for 0.6 s, then the form's edge again.
void savedNotice(Context& ctx);

// Runs a filing write (or a read filing depends on). When it fails (a file error, or a full label
// file) it says why on the message rows, and what the files hold, waits for a key and gives false:
// the label stays in memory for another try.
bool writeOrReport(Context& ctx, const std::function<void()>& write);

// True when any record's title (trailing blanks removed) equals the title,
// compared in upper case; leading blanks count. Record exceptRecord, when
// given, does not take part.
bool titleInUse(Context& ctx, const std::string& title, int exceptRecord = 0);

// "NAME ", the title in light cyan and " ALREADY USED, PRESS A KEY" at row 23,
// column 28; waits for a key. The caller clears the message.
void titleUsedMessage(Context& ctx, const std::string& title);

enum class TitleOutcome { Filed, Abandoned, Failed };

// Asks for the unique title of a free-style label and files it as a new label.
// The label's categoryFlags must already be set.
TitleOutcome titlePrompt(Context& ctx, LabelRecord& label);

}  // namespace maildeck
