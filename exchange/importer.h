#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "data/file_set.h"
#include "exchange/category_map.h"
#include "exchange/label_convert.h"
#include "exchange/reader.h"

namespace maildeck {

// What one import did.
struct ImportSummary {
  int read = 0;                        // records read from the file, readable or not
  int filed = 0;                       // labels written (or, on a dry run, that would be)
  int cut = 0;                         // values cut to their field
  int rewritten = 0;                   // values stored in another form (a phone, a date)
  // The first kShownChanges of those, in the order of the file, each with
  // the line its record starts on.
  std::vector<std::pair<int, ValueChange>> changes;
  DateOrder dates = DateOrder::MonthFirst;  // how dates were read
  int otherOrder = 0;  // date text that would have been a date read the other way
  int unused = 0;                      // values no field of a label takes
  std::map<std::string, int> skipped;  // records not filed, by reason
  int empty = 0;                       // of those, rows or cards with nothing in them
  TextStats text;
  // Category names as the set now stores them (a dry run: would store them).
  std::vector<std::string> categoriesAdded;
  // Names from the file stored in plain ASCII, as given and as stored.
  std::vector<std::pair<std::string, std::string>> categoriesMadePlain;
  std::vector<std::string> categoriesRefused;      // all nine were in use
  std::vector<std::string> categoriesNothingLeft;  // no plain ASCII form at all
  // Set when the import stopped before the end of the file.
  std::optional<std::string> stoppedBecause;
  int stoppedAtLine = 0;
  int notFiled = 0;  // readable records after the stop
  // Records not filed as duplicates, when duplicates are looked for (they are
  // not failures: allFiled leaves them out).
  std::optional<int> duplicates;

  int skippedTotal() const;
  // True when every record read was filed (empty ones aside).
  bool allFiled() const;
};

// Asked of each record about to be filed (import --skip-duplicates).
class FilingCheck {
 public:
  virtual ~FilingCheck() = default;
  // Why the label is not to be filed, or nothing when it may be.
  virtual std::optional<std::string> skipReason(const LabelRecord& label) = 0;
  // The label passed and is being filed (a dry run: would be), from `line`.
  virtual void filing(const LabelRecord& label, int line) = 0;
};

// Files contacts as new labels at the end of the open set, as the entry screens
// file them: each label record with its index record at the same number, the
// title of an address label from its name, a free-style label only under a
// title no record has, nor any label filed before it by this import. Labels
// are written in blocks; a block is flushed before the counts move, and a
// block whose write fails is taken back whole with the category names it
// brought, so no label is left half-written and no name stays without its
// labels. A label file at 32,767 records stops the import. New category names
// are saved in record 1 with the first block that uses them.
class LabelImporter : public ContactSink {
 public:
  // On a dry run nothing is written; `listing`, when given, gets one line for
  // each label that would be filed. Problems go to `problems`. `shownName` is
  // the file's name as messages show it.
  // Dates with the year last are read in `dates` order.
  LabelImporter(FileSet& files, RunState& state, bool dryRun, std::ostream& problems,
                std::ostream* listing, std::string shownName,
                DateOrder dates = DateOrder::MonthFirst);

  void contact(const Contact& contact) override;
  void problem(int line, const std::string& reason, const std::string& detail) override;
  void emptyRecord(int line, const std::string& what) override;
  // Taken before the first record only: a set without names takes them at
  // their numbers (CategoryMap::takeNumbers).
  void categoryNames(const std::array<std::string, 9>& names) override;
  // Writes what is still held. Call at the end of the file.
  void finish();
  // Each record is first put to `check`; one it gives a reason for is not
  // filed (nor are the category names it brings), even in a full label file.
  void checkBeforeFiling(FilingCheck& check) {
    check_ = &check;
    summary_.duplicates = 0;
  }

  const ImportSummary& summary() const { return summary_; }
  // Records handed over so far, for progress.
  int seen() const { return summary_.read; }
  // True once the import stopped: the rest of the file need not be read.
  bool stopped() const { return summary_.stoppedBecause.has_value(); }

  static constexpr int kBlock = 2048;
  // No more problem lines than this are shown for one file.
  static constexpr int kShownProblems = 20;
  // The summary lists no more changed values than this; it counts the rest.
  static constexpr int kShownChanges = 20;

 private:
  // A title as the duplicate check compares it: upper-cased, without the
  // blanks that end it, as the entry screens compare titles.
  static std::string titleKey(std::string_view title);

  void writeBlock();
  void takeBack(int base, int indexBefore, bool headerWritten, std::string& why);
  void stop(int line, const std::string& why);
  void stopFull(int line);
  // The titles of every record the set held when the import began and of
  // every label it has filed since (a dry run: would have), read from the
  // label file when first asked for.
  std::unordered_set<std::string>& titles();
  void list(const Contact& c, const LabelRecord& label);
  // The category names as they stand now, for the dry run's listing.
  const std::vector<std::string>& listedNames();

  FileSet& files_;
  RunState& state_;
  bool dryRun_;
  DateOrder dates_;
  std::ostream& problems_;
  std::ostream* listing_;
  std::string fileName_;
  HeaderRecord firstHeader_;   // as the set held it when the import began
  HeaderRecord storedHeader_;  // as the set holds it now
  CategoryMap categories_;
  // The labels and index entries of the block being gathered, back to back.
  std::vector<uint8_t> pendingLabels_;
  std::vector<uint8_t> pendingIndex_;
  int pendingCount_ = 0;
  int pendingLine_ = 0;  // the line of the block's first record
  ConvertStats pendingStats_;  // changes aside: they are in pendingChanges_
  std::vector<std::pair<int, ValueChange>> pendingChanges_;  // at most kShownChanges
  int pendingUnused_ = 0;
  int dryCount_;  // the label count a dry run has reached
  std::optional<std::unordered_set<std::string>> titles_;  // as titleKey gives them
  int shownProblems_ = 0;
  std::vector<std::string> listedNames_;
  HeaderRecord listedHeader_;  // the names listedNames_ was made from
  FilingCheck* check_ = nullptr;
  ImportSummary summary_;
};

// One line: "FILE: 12 labels filed, 1 value cut to fit, 2 records skipped (1
// empty row, 1 invalid UTF-8)" (", 3 values rewritten" after the cuts when
// there are any), a line for each value cut or rewritten ("FILE line 4: Phone
// 1 "+1 (408) 555-0134" stored as "+14085550134"") up to kShownChanges and a
// count of the rest, and lines for what else there is to say.
std::vector<std::string> describeSummary(const std::string& shownName, const ImportSummary& s,
                                         bool dryRun);

}  // namespace maildeck
