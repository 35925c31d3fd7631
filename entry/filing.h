#pragma once

#include <functional>
#include <optional>
#include <string>

#include "data/record.h"
#include "screen/flow.h"

namespace maildeck {

// Raised when a label file already holds as many records as record numbers go.
struct LabelFileFull {};

// Writes the label as record labelCount + 1 and flushes it, then its index
// record at the same number and flushes that, and only then moves the counts
// and the current record and position to it. Throws IoError or LabelFileFull;
// the counts are then unchanged.
void appendLabel(Context& ctx, const LabelRecord& label);

// Writes a stored label back at currentRecord and its index entry at
// currentPosition, flushing each, and takes the counts from the file lengths.
// A record or position outside the files (or the header's) throws IoError
// kBadRecordNumber and writes nothing.
void rewriteLabel(Context& ctx, const LabelRecord& label);

// "LABEL SAVED..." blinking on row 20 for 0.6 s, then the form's edge again.
void savedNotice(Context& ctx);

// Runs a filing write (or a read filing depends on). When it fails (a file error, or a full label
// file) it says why on the message rows, waits for a key and gives false: the label stays in memory
// for another try.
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
