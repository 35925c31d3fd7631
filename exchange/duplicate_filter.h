#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/file_set.h"
#include "dedupe/finder.h"
#include "exchange/importer.h"

namespace maildeck {

// import --skip-duplicates: a record is not filed when the duplicate finder
// pairs it with a live label of the set or with a record this import filed
// before it (from any of its files). The set's live labels are read once, when
// the first record is asked about, so an import without records reads none.
class DuplicateFilter : public FilingCheck {
 public:
  // `labelCount`: the records the label file holds (the header's included).
  // `named`: whether the reasons are shown (a dry run lists them); otherwise
  // a record is skipped at the first label it duplicates, and its reason
  // names none.
  DuplicateFilter(FileSet& files, int labelCount, bool named = true)
      : files_(files), labelCount_(labelCount), named_(named) {}

  // The records that follow are from this file (its name as messages show it).
  void startFile(std::string shownName);

  // "a duplicate of record 57 "SMITHJOHN"", or of "FILE line 12" (the label
  // it is most like), or when not named "a duplicate".
  std::optional<std::string> skipReason(const LabelRecord& label) override;
  void filing(const LabelRecord& label, int line) override;

 private:
  void readLiveLabels();

  FileSet& files_;
  int labelCount_;
  bool named_;
  bool read_ = false;
  DuplicateIndex index_;
  // The first places of the index are the live labels, in record order.
  std::vector<RecordNumber> records_;
  std::vector<std::string> titles_;  // as messages show them
  // The places after them are records of this import.
  struct Earlier {
    int file = 0;
    int line = 0;
  };
  std::vector<Earlier> earlier_;
  std::vector<std::string> fileNames_;
  // The label last asked about, whose form filing takes over.
  LabelRecord asked_;
  LabelForm askedForm_;
  bool haveAsked_ = false;
};

}  // namespace maildeck
