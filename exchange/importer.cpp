/*
 * Turns contacts handed over one at a time into label and index records and files them in blocks
 * at the end of the open set. contact() converts a record, then refuses it, skips it or adds its
 * bytes to the pending block; writeBlock() writes header, labels and index in that order and moves
 * the counts in RunState only afterwards. A write that fails goes through takeBack() and stops the
 * import. A dry run takes the same path but only advances its own count. finish() has to follow
 * the last record, since it writes the part-filled block and settles which category names are
 * reported; describeSummary() then words the result.
 */
#include "exchange/importer.h"

#include <algorithm>
#include <utility>

#include "data/label_rules.h"
#include "platform/shown_text.h"
#include "platform/ascii.h"

namespace maildeck {

namespace {

// Text from the file itself, in a problem line, the dry run's listing or the
// summary, is cut to this many characters.
constexpr size_t kShownDetail = 80;
// An error names a file of the set, whose folder may be long.
constexpr size_t kShownError = 200;

// Values from the file (UTF-8), one after the other.
std::string joined(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& v : values) out += (out.empty() ? "" : ", ") + shownText(v, kShownDetail);
  return out;
}

// Names count as one when CategoryMap::key gives the same key for both, so they need not be
// spelled alike.
bool sameName(const std::string& a, const std::string& b) {
  return CategoryMap::key(a) == CategoryMap::key(b);
}

}  // namespace

// Duplicates and records after a stop are not in this total: they have counters of their own and
// never enter `skipped`.
int ImportSummary::skippedTotal() const {
  int n = 0;
  for (const auto& [reason, count] : skipped) n += count;
  return n;
}

// An empty record is counted both in `skipped` and in `empty`, so equal totals mean nothing was
// skipped for another reason. With 3 skipped and 3 empty this holds; with 4 skipped and 3 empty
// one record was really refused.
bool ImportSummary::allFiled() const {
  return skippedTotal() == empty && notFiled == 0 && !stoppedBecause;
}

// The stored header and the category map are both built from firstHeader_, so it must stay
// declared before them in the class. With no set open they start from a default header.
LabelImporter::LabelImporter(FileSet& files, RunState& state, bool dryRun, std::ostream& problems,
                             std::ostream* listing, std::string shownName, DateOrder dates)
    : files_(files),
      state_(state),
      dryRun_(dryRun),
      dates_(dates),
      problems_(problems),
      listing_(listing),
      fileName_(std::move(shownName)),
      firstHeader_(files.isOpen() ? files.readHeader() : HeaderRecord{}),
      storedHeader_(firstHeader_),
      categories_(firstHeader_),
      dryCount_(state.labelCount) {
  summary_.dates = dates;
  // A block's records are gathered in place, the same room for every block.
  pendingLabels_.reserve(size_t{kBlock} * FileSet::kLabelLength);
  pendingIndex_.reserve(size_t{kBlock} * FileSet::kIndexLength);
}

// Counts the record as read and as skipped, then shows it if there is room. Problems 1 to 20 get a
// line each, the 21st prints the closing notice, and later ones are only counted.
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

// Going through problem() puts the record in `read` and `skipped` as well, and it uses up one of
// the shown lines.
void LabelImporter::emptyRecord(int line, const std::string& what) {
  problem(line, what, "");
  ++summary_.empty;
}

void LabelImporter::categoryNames(const std::array<std::string, 9>& names) {
  // Any record counted before this, even an unreadable one, closes the door: a contact already
  // converted may have been given category numbers that new names would upset.
  if (summary_.read == 0) categories_.takeNumbers(names);
}

// "Xmas card" followed by blanks and "XMAS CARD" give the same key.
std::string LabelImporter::titleKey(std::string_view title) { return upperCase(rtrim(title)); }

// Built on first use and kept up to date by contact(). That first use comes before any label of
// this import is pending or written, so the file read here holds only the older records.
std::unordered_set<std::string>& LabelImporter::titles() {
  if (!titles_) {
    // Every record's title counts, deleted labels' included.
    titles_.emplace();
    constexpr int kRead = 1024;
    // A dry run writes nothing: the file holds what it held at the start.
    int count = files_.isOpen() ? state_.labelCount : 0;
    for (int first = 1; first <= count; first += kRead) {
      // The last piece may be short: 2,500 records are read as 1,024, 1,024 and 452.
      int n = std::min(kRead, count - first + 1);
      std::vector<uint8_t> block = files_.readLabels(RecordNumber(first), n);
      for (int i = 0; i < n; ++i) {
        // Takes the title from the first bytes of each record, which relies on kTitle starting at
        // offset 0.
        std::string_view title(
            reinterpret_cast<const char*>(block.data()) + i * FileSet::kLabelLength,
            LabelRecord::kTitle.width);
        titles_->insert(titleKey(title));
      }
    }
  }
  return *titles_;
}

// The tests run in a fixed order: stopped, full, duplicate, then title. Only a label that passes
// them all is told to the check, has its title remembered and joins the block.
void LabelImporter::contact(const Contact& c) {
  ++summary_.read;
  if (stopped()) {
    ++summary_.notFiled;
    return;
  }
  // Includes the labels still waiting in the block, so the next label's number is this plus one.
  int count = (dryRun_ ? dryCount_ : state_.labelCount) + pendingCount_;
  // A damaged index longer than the label file (duplicate or stray entries)
  // keeps them all: the new entries go after its last, so it fills up first.
  int entries = count + std::max(state_.indexCount - state_.labelCount, 0);
  // A full file still lets duplicates through to be skipped.
  const bool full = std::max(count, entries) >= kMaxRecords;
  // Without a check nothing can be a duplicate, so a full file stops the import before the record
  // is converted and can touch the category map.
  if (full && !check_) return stopFull(c.line);
  ConvertStats stats;
  std::optional<CategoryMap> namesBefore;
  // toLabel() may add the record's categories to the map, so a copy is kept for the case where the
  // check or a full file turns the record away.
  if (check_ && !c.categories.empty()) namesBefore = categories_;
  LabelRecord label = toLabel(c, categories_, stats, dates_);
  if (check_) {
    std::optional<std::string> why = check_->skipReason(label);
    if ((why || full) && namesBefore) categories_ = std::move(*namesBefore);
    if (why) {
      // checkBeforeFiling() sets the check and this count together, so the optional holds a value
      // here.
      ++*summary_.duplicates;
      if (listing_) {
        *listing_ << fileName_ << " line " << c.line << ": skipped, " << joined(addressBlock(c))
                  << ": " << *why << '\n';
      }
      return;
    }
    // The record is no duplicate and there is no room for it; its category names have already been
    // undone above.
    if (full) return stopFull(c.line);
  }
  if (c.kind == Contact::Kind::FreeStyle) {
    const std::string title = label.get(LabelRecord::kTitle);
    if (rtrim(title).empty()) {
      problem(c.line, "free-style label without a title", "");
      // problem() counts the record as read, which was already done on entry, so one is taken off
      // again. The same goes for the title test below.
      --summary_.read;
      return;
    }
    if (titles().count(titleKey(title)) > 0) {
      problem(c.line, "title already used", fromCp437(rtrim(title)));
      --summary_.read;
      return;
    }
  }
  // Told only after the title tests, so the check does not take note of a label that is refused.
  if (check_) check_->filing(label, c.line);
  // An address label's title comes from its name and may repeat, as on the
  // entry screens; no free-style label filed after it may take it.
  titles().insert(titleKey(label.get(LabelRecord::kTitle)));
  // Counted once the block is written: a block taken back filed nothing.
  pendingStats_.cut += stats.cut;
  pendingStats_.rewritten += stats.rewritten;
  pendingStats_.otherOrder += stats.otherOrder;
  for (ValueChange& change : stats.changes) {
    // Limits the list, not the counts: the totals added above still cover every change.
    if (pendingChanges_.size() >= size_t{kShownChanges}) break;
    pendingChanges_.emplace_back(c.line, std::move(change));
  }
  pendingStats_.text.transliterated += stats.text.transliterated;
  pendingStats_.text.replaced += stats.text.replaced;
  pendingUnused_ += c.unused;
  if (listing_) list(c, label);
  // If the block fails to write, this is the line the stop is reported at.
  if (pendingCount_ == 0) pendingLine_ = c.line;
  // The entry must carry the number the label gets when the block is written. With 100 records in
  // the file and 7 pending, this label becomes record 108.
  IndexRecord entry = indexEntryFor(label, RecordNumber(count + 1));
  pendingLabels_.insert(pendingLabels_.end(), label.bytes.begin(), label.bytes.end());
  pendingIndex_.insert(pendingIndex_.end(), entry.bytes.begin(), entry.bytes.end());
  // A block that stays below kBlock waits for stopFull() or finish().
  if (++pendingCount_ >= kBlock) writeBlock();
}

const std::vector<std::string>& LabelImporter::listedNames() {
  // Rebuilt only when the header bytes differ from those the list was made from, so labels that
  // bring no new category share one list.
  if (listedNames_.empty() || listedHeader_.bytes != categories_.header().bytes) {
    listedHeader_ = categories_.header();
    listedNames_ = categoryNamesOf(categories_);
  }
  return listedNames_;
}

// The label as it will be stored: its fields read back from the record.
void LabelImporter::list(const Contact& c, const LabelRecord& label) {
  Contact stored = fromLabel(label, listedNames());
  std::string kind = c.kind == Contact::Kind::FreeStyle ? "free-style" : "address";
  *listing_ << fileName_ << " line " << c.line << ": " << kind << " label \""
            << fromCp437(label.get(LabelRecord::kTitle)) << "\": " << joined(addressBlock(stored));
  for (auto [name, value] :
       {std::pair{"phone 1", &stored.phone1}, {"phone 2", &stored.phone2},
        {"date 1", &stored.date1}, {"date 2", &stored.date2}, {"associate", &stored.associate},
        {"comment 1", &stored.comment1}, {"comment 2", &stored.comment2}}) {
    // Fields that are empty in the stored label are left out of the line.
    if (!value->empty()) *listing_ << "; " << name << " " << shownText(*value, kShownDetail);
  }
  if (!stored.categories.empty()) *listing_ << " [" << joined(stored.categories) << "]";
  *listing_ << '\n';
}

void LabelImporter::writeBlock() {
  if (pendingCount_ == 0) return;
  int k = pendingCount_;
  // The pending count, statistics and changes are emptied before the write, so a block that fails
  // is not tried again by finish(), and its statistics are dropped unless count() runs.
  pendingCount_ = 0;
  ConvertStats stats = std::exchange(pendingStats_, {});
  int unused = std::exchange(pendingUnused_, 0);
  std::vector<std::pair<int, ValueChange>> changes = std::exchange(pendingChanges_, {});
  auto count = [&] {
    summary_.filed += k;
    summary_.cut += stats.cut;
    summary_.rewritten += stats.rewritten;
    summary_.otherOrder += stats.otherOrder;
    for (auto& change : changes) {
      // The limit is applied again here because each block brings its own list of up to
      // kShownChanges.
      if (summary_.changes.size() >= size_t{kShownChanges}) break;
      summary_.changes.push_back(std::move(change));
    }
    summary_.unused += unused;
    summary_.text.transliterated += stats.text.transliterated;
    summary_.text.replaced += stats.text.replaced;
  };
  if (dryRun_) {
    // Moves as labelCount would, so later labels of a dry run get the numbers a real import would
    // give them.
    dryCount_ += k;
    count();
    pendingLabels_.clear();
    pendingIndex_.clear();
    return;
  }
  int base = state_.labelCount;
  int indexBefore = state_.indexCount;
  const HeaderRecord& header = categories_.header();
  // Record 1 is left alone unless this block's names changed it.
  bool newNames = header.bytes != storedHeader_.bytes;
  bool headerWritten = false;
  try {
    // The names first: a label never points at a category that has none.
    if (newNames) {
      // Set before the write, since a write that throws may already have changed record 1 and
      // takeBack() must then restore it.
      headerWritten = true;
      files_.writeHeader(header);
    }
    // Labels are durable before their index entries are written, as the
    // entry screens file them.
    files_.labels().writeRecord(base + 1, pendingLabels_);
    files_.labels().flush();
    files_.index().writeRecord(indexBefore + 1, pendingIndex_);
    files_.index().flush();
  } catch (const IoError& e) {
    summary_.notFiled += k;
    pendingLabels_.clear();
    pendingIndex_.clear();
    std::string why = shownText(describe(e), kShownError);
    // Comes before stop() because it may add to the reason that stop() records.
    takeBack(base, indexBefore, headerWritten, why);
    stop(pendingLine_, why);
    return;
  }
  // From here on, a later block that fails is taken back to this header and keeps the names just
  // written.
  storedHeader_ = header;
  // Labels and index entries are counted apart, as the two files may differ in length. With 100
  // labels, 103 entries and a block of 5, the counts become 105 and 108.
  state_.labelCount = base + k;
  state_.indexCount = indexBefore + k;
  state_.currentRecord = RecordNumber(base + k);
  state_.currentPosition = RecordNumber(indexBefore + k);
  count();
  pendingLabels_.clear();
  pendingIndex_.clear();
}

// After a failed block: the files back to what they held before it, the
// category names included.
void LabelImporter::takeBack(int base, int indexBefore, bool headerWritten, std::string& why) {
  // Cuts both files to their lengths before the block. A failure on the way skips the remaining
  // steps and is added to the reason instead of being thrown, so the first error still reaches the
  // summary.
  try {
    files_.labels().truncate(base);
    files_.index().truncate(std::max(indexBefore, 0));
    if (headerWritten) files_.writeHeader(storedHeader_);
    files_.flush();
  } catch (const IoError& again) {
    why += "; the labels of the failed write could not be taken back: " +
           shownText(describe(again), kShownError);
  }
}

void LabelImporter::stop(int line, const std::string& why) {
  summary_.stoppedBecause = why;
  summary_.stoppedAtLine = line;
}

void LabelImporter::stopFull(int line) {
  // Files the labels already gathered before stopping. If that write fails it has set its own
  // reason, which the next line keeps.
  writeBlock();
  if (!stopped()) stop(line, "the label file is full (32,767 records)");
  ++summary_.notFiled;
}

void LabelImporter::finish() {
  // Must come first: whether this last block succeeds decides what storedHeader_ holds below.
  writeBlock();
  // Only what the set holds (or, on a dry run, would hold) is reported as
  // stored: a block that failed took its names back.
  const HeaderRecord& stored = dryRun_ ? categories_.header() : storedHeader_;
  std::vector<std::string> storedNames;
  for (int k = 1; k <= HeaderRecord::kCategories; ++k) {
    std::string name = CategoryMap::nameIn(stored, k);
    if (name.empty()) continue;
    storedNames.push_back(name);
    // A name counts as added when its number had none at the start of the import.
    if (CategoryMap::nameIn(firstHeader_, k).empty()) summary_.categoriesAdded.push_back(name);
  }
  for (const auto& made : categories_.madePlain()) {
    // Leaves out names whose plain form did not end up in the set, such as those of a block taken
    // back.
    if (std::any_of(storedNames.begin(), storedNames.end(),
                    [&](const std::string& n) { return sameName(n, made.second); })) {
      summary_.categoriesMadePlain.push_back(made);
    }
  }
  summary_.categoriesRefused = categories_.refused();
  summary_.categoriesNothingLeft = categories_.nothingLeft();
}

std::vector<std::string> describeSummary(const std::string& shownName, const ImportSummary& s,
                                         bool dryRun) {
  // The first line is always given; each later one appears only when its part of the summary has
  // something to tell.
  std::vector<std::string> out;
  std::string line = shownName + ": " + plural(s.filed, "label", "labels") +
                     (dryRun ? " would be filed" : " filed") + ", " +
                     plural(s.cut, "value", "values") + " cut to fit, " +
                     (s.rewritten > 0 ? plural(s.rewritten, "value", "values") + " rewritten, "
                                      : "") +
                     plural(s.skippedTotal(), "record", "records") + " skipped";
  if (!s.skipped.empty()) {
    std::string reasons;
    for (const auto& [reason, count] : s.skipped) {
      reasons += (reasons.empty() ? "" : ", ") + std::to_string(count) + " " + reason;
    }
    line += " (" + reasons + ")";
  }
  out.push_back(line);
  for (const auto& [at, change] : s.changes) {
    std::string stored = change.stored.empty() ? "stored as no date"
                         : change.cut          ? "cut to \"" + shownText(change.stored, kShownDetail) + "\""
                                               : "stored as \"" + shownText(change.stored, kShownDetail) + "\"";
    out.push_back(shownName + " line " + std::to_string(at) + ": " + change.field + " \"" +
                  shownText(change.given, kShownDetail) + "\" " + stored);
  }
  // With 15 values cut, 10 rewritten and 20 of them listed, this reports 5 more.
  if (int more = s.cut + s.rewritten - static_cast<int>(s.changes.size()); more > 0) {
    out.push_back(shownName + ": " + plural(more, "more value", "more values") +
                  " cut or rewritten");
  }
  if (s.otherOrder > 0) {
    // The hint names the order that was not used, since that is the one these dates would need.
    bool dayFirst = s.dates == DateOrder::DayFirst;
    out.push_back(shownName + ": " +
                  plural(s.otherOrder, "date is a date", "dates are dates") + " only read " +
                  (dayFirst ? "month first (--dates mdy)" : "day first (--dates dmy)"));
  }
  // Tests whether duplicates were looked for, not how many there were, so a search that found none
  // still reports 0.
  if (s.duplicates) {
    out.push_back(shownName + ": " + plural(*s.duplicates, "record", "records") +
                  (dryRun ? " would be" : "") + " skipped as duplicates");
  }
  // The number given includes the record the import stopped at.
  if (s.stoppedBecause) {
    out.push_back(shownName + ": stopped at line " + std::to_string(s.stoppedAtLine) + ": " +
                  *s.stoppedBecause + "; " + plural(s.notFiled, "record", "records") +
                  " from there on not filed");
  }
  if (!s.categoriesAdded.empty()) {
    out.push_back(shownName + (dryRun ? ": new categories would be: " : ": new categories: ") +
                  joined(s.categoriesAdded));
  }
  if (!s.categoriesMadePlain.empty()) {
    std::string pairs;
    for (const auto& [given, plain] : s.categoriesMadePlain) {
      pairs += (pairs.empty() ? "" : ", ") + shownText(given, kShownDetail) + " as " + plain;
    }
    out.push_back(shownName + ": category names are kept in plain ASCII: " + pairs);
  }
  if (!s.categoriesNothingLeft.empty()) {
    out.push_back(shownName + ": categories not kept, nothing of the name is plain ASCII: " +
                  joined(s.categoriesNothingLeft));
  }
  if (!s.categoriesRefused.empty()) {
    out.push_back(shownName +
                  ": categories not kept, all nine are in use: " + joined(s.categoriesRefused));
  }
  if (s.unused > 0) {
    out.push_back(shownName + ": " + plural(s.unused, "value has", "values have") +
                  " no field on a label (a third phone number, a country, a second address)");
  }
  // Either count brings up the line, so one of the two figures may be 0.
  if (s.text.replaced > 0 || s.text.transliterated > 0) {
    out.push_back(shownName + ": " + plural(s.text.transliterated, "character", "characters") +
                  " stored in a plain form, " + std::to_string(s.text.replaced) +
                  " stored as ? (not in code page 437)");
  }
  return out;
}

}  // namespace maildeck
