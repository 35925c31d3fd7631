/*
 * Decides whether a record about to be imported duplicates a live label or a record filed earlier
 * in the same import. The index numbers the live labels first and the filed records after them, so
 * skipReason has to be called before the first filing: it is what reads the live labels.
 */
#include "exchange/duplicate_filter.h"

#include <algorithm>

#include "exchange/text.h"
#include "platform/ascii.h"
#include "platform/shown_text.h"

namespace maildeck {

namespace {

// Text shown in a message is cut to this many characters.
constexpr size_t kShown = 80;

}  // namespace

void DuplicateFilter::startFile(std::string shownName) {
  fileNames_.push_back(std::move(shownName));
}

void DuplicateFilter::readLiveLabels() {
  read_ = true;
  forEachLiveLabel(files_, labelCount_, [&](RecordNumber n, const LabelRecord& label) {
    // The index, records_ and titles_ grow together, so one place serves all three.
    index_.add(LabelForm(label));
    records_.push_back(n);
    titles_.push_back(shownText(fromCp437(rtrim(label.get(LabelRecord::kTitle))), kShown));
  });
}

std::optional<std::string> DuplicateFilter::skipReason(const LabelRecord& label) {
  if (!read_) readLiveLabels();
  asked_ = label;
  askedForm_ = LabelForm(label);
  haveAsked_ = true;
  if (!named_)
    return index_.hasMatch(askedForm_) ? std::optional<std::string>("a duplicate") : std::nullopt;
  const std::vector<Match> matches = index_.matchesOf(askedForm_);
  if (matches.empty()) return std::nullopt;
  // With 3 live labels, place 1 means records_[1] and place 4 means earlier_[1].
  const size_t place = static_cast<size_t>(matches.front().place);
  if (place < records_.size()) {
    return "a duplicate of record " + std::to_string(records_[place].value()) + " \"" +
           titles_[place] + "\"";
  }
  // One of this file's own records by its line, one of an earlier file's with its name.
  const Earlier& e = earlier_[place - records_.size()];
  std::string where = "line " + std::to_string(e.line);
  if (e.file != static_cast<int>(fileNames_.size()) - 1) {
    where = fileNames_[static_cast<size_t>(e.file)] + " " + where;
  }
  return "a duplicate of " + where;
}

void DuplicateFilter::filing(const LabelRecord& label, int line) {
  if (fileNames_.empty()) fileNames_.emplace_back();
  const bool asked = haveAsked_ && label.bytes == asked_.bytes;
  // Cleared because the move below gives askedForm_ away: filing the same bytes again must build a
  // new form.
  haveAsked_ = false;
  index_.add(asked ? std::move(askedForm_) : LabelForm(label));
  earlier_.push_back({static_cast<int>(fileNames_.size()) - 1, line});
}

}  // namespace maildeck
