#include "exchange/importer.h"

#include <algorithm>

#include "data/label_rules.h"
#include "platform/ascii.h"

namespace maildeck {

namespace {

std::string titleKey(std::string_view title) { return upperCase(rtrim(title)); }

std::string plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Text from the file itself, in a problem line, the dry run's listing or the
// summary, is cut to this many characters.
constexpr size_t kShownDetail = 80;

// Values from the file (UTF-8), one after the other.
std::string joined(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& v : values) out += (out.empty() ? "" : ", ") + shownText(v, kShownDetail);
  return out;
}

// Category names as stored (code page 437), one after the other.
std::string joinedStored(const std::vector<std::string>& names) {
  std::vector<std::string> utf8;
  for (const std::string& n : names) utf8.push_back(fromCp437(n));
  return joined(utf8);
}

}  // namespace

int ImportSummary::skippedTotal() const {
  int n = 0;
  for (const auto& [reason, count] : skipped) n += count;
  return n;
}

LabelImporter::LabelImporter(FileSet& files, RunState& state, bool dryRun, std::ostream& problems,
                             std::ostream* listing, std::string fileName)
    : files_(files),
      state_(state),
      dryRun_(dryRun),
      problems_(problems),
      listing_(listing),
      fileName_(std::move(fileName)),
      categories_(files.isOpen() ? files.readHeader() : HeaderRecord{}),
      dryCount_(state.labelCount) {
  pending_.reserve(kBlock);
}

void LabelImporter::problem(int line, const std::string& reason, const std::string& detail) {
  ++summary_.read;
  ++summary_.skipped[reason];
  if (shownProblems_ < kShownProblems) {
    problems_ << fileName_ << " line " << line << ": " << reason
              << (detail.empty() ? "" : " (" + shownText(detail, kShownDetail) + ")")
              << "; not filed\n";
  } else if (shownProblems_ == kShownProblems) {
    problems_ << fileName_ << ": more records not filed; the summary counts them\n";
  }
  ++shownProblems_;
}

bool LabelImporter::titleTaken(const std::string& key) {
  if (!titles_) {
    // Every record's title counts, deleted labels' included.
    titles_.emplace();
    constexpr int kRead = 1024;
    // A dry run writes nothing: the file holds what it held at the start.
    int count = files_.isOpen() ? state_.labelCount : 0;
    for (int first = 1; first <= count; first += kRead) {
      int n = std::min(kRead, count - first + 1);
      std::vector<uint8_t> block = files_.readLabels(RecordNumber(first), n);
      for (int i = 0; i < n; ++i) {
        std::string_view title(
            reinterpret_cast<const char*>(block.data()) + i * FileSet::kLabelLength,
            LabelRecord::kTitle.width);
        titles_->insert(titleKey(title));
      }
    }
  }
  return titles_->count(key) > 0;
}

void LabelImporter::contact(const Contact& c) {
  ++summary_.read;
  if (summary_.stoppedBecause) {
    ++summary_.notFiled;
    return;
  }
  int held = static_cast<int>(pending_.size());
  int count = (dryRun_ ? dryCount_ : state_.labelCount) + held;
  if (count >= kMaxRecords) {
    writeBlock();
    if (!summary_.stoppedBecause) stop(c.line, "the label file is full (32,767 records)");
    ++summary_.notFiled;
    return;
  }
  ConvertStats stats;
  LabelRecord label = toLabel(c, categories_, stats);
  if (c.kind == Contact::Kind::FreeStyle) {
    std::string key = titleKey(label.get(LabelRecord::kTitle));
    if (key.empty()) {
      problem(c.line, "free-style label without a title", "");
      --summary_.read;
      return;
    }
    if (titleTaken(key)) {
      problem(c.line, "title already used", fromCp437(rtrim(label.get(LabelRecord::kTitle))));
      --summary_.read;
      return;
    }
    titles_->insert(key);
  }
  summary_.cut += stats.cut;
  summary_.unused += c.unused;
  summary_.text.transliterated += stats.text.transliterated;
  summary_.text.replaced += stats.text.replaced;
  if (listing_) list(c, label);
  pending_.push_back(label);
  pendingLines_.push_back(c.line);
  if (static_cast<int>(pending_.size()) >= kBlock) writeBlock();
}

void LabelImporter::list(const Contact& c, const LabelRecord& label) {
  std::string kind = c.kind == Contact::Kind::FreeStyle ? "free-style" : "address";
  std::string block = joined(addressBlock(c));
  *listing_ << fileName_ << " line " << c.line << ": " << kind << " label \""
            << fromCp437(label.get(LabelRecord::kTitle)) << "\": " << block;
  if (!c.categories.empty()) *listing_ << " [" << joined(c.categories) << "]";
  *listing_ << '\n';
}

void LabelImporter::writeBlock() {
  if (pending_.empty()) return;
  int k = static_cast<int>(pending_.size());
  if (dryRun_) {
    dryCount_ += k;
    summary_.filed += k;
    pending_.clear();
    pendingLines_.clear();
    return;
  }
  int base = state_.labelCount;
  int indexBefore = state_.indexCount;
  // The held labels lie back to back: they are written as they are.
  static_assert(sizeof(LabelRecord) == FileSet::kLabelLength);
  std::span<const uint8_t> labels(reinterpret_cast<const uint8_t*>(pending_.data()),
                                  static_cast<size_t>(k) * FileSet::kLabelLength);
  std::vector<uint8_t>& index = indexBytes_;
  index.resize(static_cast<size_t>(k) * FileSet::kIndexLength);
  for (int i = 0; i < k; ++i) {
    IndexRecord entry = indexEntryFor(pending_[i], RecordNumber(base + 1 + i));
    std::copy(entry.bytes.begin(), entry.bytes.end(),
              index.begin() + static_cast<ptrdiff_t>(i) * FileSet::kIndexLength);
  }
  try {
    if (categories_.changed() && !headerWritten_) {
      files_.writeHeader(categories_.header());
    }
    // Labels are durable before their index entries are written, as the
    // entry screens file them.
    files_.labels().writeRecord(base + 1, labels);
    files_.labels().flush();
    files_.index().writeRecord(base + 1, index);
    files_.index().flush();
  } catch (const IoError& e) {
    int line = pendingLines_.front();
    summary_.notFiled += k;
    pending_.clear();
    pendingLines_.clear();
    std::string why = ioErrorText(e.number());
    std::string file = e.path().substr(e.path().find_last_of('/') + 1);
    if (!file.empty()) why += " (" + file + ")";
    try {
      files_.labels().truncate(base);
      files_.index().truncate(std::max(indexBefore, 0));
      files_.flush();
    } catch (const IoError& again) {
      why += "; the labels of the failed write could not be taken back: " +
             ioErrorText(again.number());
    }
    stop(line, why);
    return;
  }
  if (categories_.changed()) headerWritten_ = true;
  state_.labelCount = state_.indexCount = base + k;
  state_.currentRecord = state_.currentPosition = RecordNumber(base + k);
  summary_.filed += k;
  pending_.clear();
  pendingLines_.clear();
}

void LabelImporter::stop(int line, const std::string& why) {
  summary_.stoppedBecause = why;
  summary_.stoppedAtLine = line;
}

void LabelImporter::finish() {
  writeBlock();
  summary_.categoriesAdded = categories_.added();
  summary_.categoriesRefused = categories_.refused();
}

std::vector<std::string> describeSummary(const std::string& fileName, const ImportSummary& s,
                                         bool dryRun) {
  std::vector<std::string> out;
  std::string line = fileName + ": " + plural(s.filed, "label", "labels") +
                     (dryRun ? " would be filed" : " filed") + ", " +
                     plural(s.cut, "value", "values") + " cut to fit, " +
                     plural(s.skippedTotal(), "record", "records") + " skipped";
  if (!s.skipped.empty()) {
    std::string reasons;
    for (const auto& [reason, count] : s.skipped) {
      reasons += (reasons.empty() ? "" : ", ") + std::to_string(count) + " " + reason;
    }
    line += " (" + reasons + ")";
  }
  out.push_back(line);
  if (s.stoppedBecause) {
    out.push_back(fileName + ": stopped at line " + std::to_string(s.stoppedAtLine) + ": " +
                  *s.stoppedBecause + "; " + plural(s.notFiled, "record", "records") +
                  " from there on not filed");
  }
  if (!s.categoriesAdded.empty()) {
    out.push_back(fileName + ": new categories: " + joinedStored(s.categoriesAdded));
  }
  if (!s.categoriesRefused.empty()) {
    out.push_back(fileName + ": categories not kept, all nine are in use: " +
                  joinedStored(s.categoriesRefused));
  }
  if (s.unused > 0) {
    out.push_back(fileName + ": " + plural(s.unused, "value has", "values have") +
                  " no field on a label (a third phone number, a country, a second address)");
  }
  if (s.text.replaced > 0 || s.text.transliterated > 0) {
    out.push_back(fileName + ": " + plural(s.text.transliterated, "character", "characters") +
                  " stored in a plain form, " + std::to_string(s.text.replaced) +
                  " stored as ? (not in code page 437)");
  }
  return out;
}

}  // namespace maildeck
