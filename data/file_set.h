#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/record.h"
#include "data/run_state.h"
#include "platform/files.h"

namespace maildeck {

// The three record files of the open label file set. They stay open from
// openFileSet until the set is changed or the program ends.
class FileSet {
 public:
  static constexpr int kLabelLength = 320;
  static constexpr int kIndexLength = 16;
  static constexpr int kSettingsLength = 310;

  static std::string labelFileName(const std::string& base) { return base + ".PPU"; }
  static std::string indexFileName(const std::string& base) { return base + ".PND"; }
  static std::string settingsFileName(const std::string& base) { return base + ".RET"; }
  static std::string numberFileName(const std::string& base) { return base + ".RNI"; }

  bool isOpen() const { return labels_ != nullptr; }
  void close();

  // Whether the path leads to a file of the open set (its three record files or
  // its number file), by device and inode, through links hard or symbolic: what
  // the program writes outside the set's own code must never land there.
  // False when no set is open.
  bool isFileOfSet(FileSystem& fs, const std::string& path) const;

  // Each opens or creates its file; an existing file is never truncated.
  // openLabels also takes the set's lock (on the label file) and throws
  // FileSetInUse, with the label file closed again, when another program holds it.
  void openLabels(FileSystem& fs, const std::string& base);
  void openIndex(FileSystem& fs, const std::string& base);
  void openSettings(FileSystem& fs, const std::string& base);

  LabelRecord readLabel(RecordNumber n);
  // Label records first .. first + count - 1 in one read, back to back.
  std::vector<uint8_t> readLabels(RecordNumber first, int count);
  // Writes a label record. Record 1 holds the category names and is written
  // only by writeHeader: asked for it, this throws IoError kBadRecordNumber.
  void writeLabel(RecordNumber n, const LabelRecord& record);
  HeaderRecord readHeader();
  void writeHeader(const HeaderRecord& record);
  IndexRecord readIndex(RecordNumber position);
  void writeIndex(RecordNumber position, const IndexRecord& record);
  // Replaces the whole index file with these entries (position 1 first) so
  // that a crash leaves either the old index or the new one, never a mix, and
  // opens the new file. Throws IoError; the old index then stays open.
  void replaceIndex(FileSystem& fs, const std::string& base, const std::vector<IndexRecord>& entries);
  SettingsRecord readSettings();
  void writeSettings(const SettingsRecord& record);

  int labelRecordCount();
  int indexRecordCount();
  // Makes the label and index files durable.
  void flush();

  RecordFile& labels() { return *labels_; }
  RecordFile& index() { return *index_; }
  RecordFile& settings() { return *settings_; }

 private:
  std::unique_ptr<RecordFile> labels_;
  std::unique_ptr<RecordFile> index_;
  std::unique_ptr<RecordFile> settings_;
  std::string base_;  // of the open set, from openLabels
};

// What openFileSet throws for a set it will not open: the set is then not
// opened at all (the set open before is closed) and nothing of it was written.
// It is no file error, so the disk-error recovery lets it pass. what() is the
// whole message; screenText() is short enough for one row of the screen.
class SetRefused : public std::runtime_error {
 public:
  SetRefused(const std::string& message, std::string screenText)
      : std::runtime_error(message), screenText_(std::move(screenText)) {}
  const std::string& screenText() const { return screenText_; }

 private:
  std::string screenText_;
};

// Another running program has the set open.
class FileSetInUse : public SetRefused {
 public:
  explicit FileSetInUse(const std::string& base);
  const std::string& base() const { return base_; }

 private:
  std::string base_;
};

// Two of the set's files are one file on disk (a link made by hand, say): every
// write to one would land in the other, over labels or category names.
class SetFilesShared : public SetRefused {
 public:
  SetFilesShared(const std::string& base, const std::string& first, const std::string& second);
  const std::string& first() const { return first_; }
  const std::string& second() const { return second_; }

 private:
  std::string first_;
  std::string second_;
};

// Throws SetFilesShared, naming the two files, when any two of the set's four
// files that exist are one file. Writes nothing.
void refuseSharedFiles(FileSystem& fs, const std::string& base);

// The index entry a label filed at record n gets: its title and kind, and n.
IndexRecord indexEntryFor(const LabelRecord& label, RecordNumber n);

// Runs one step of opening a set. The program's own runner is the disk-error
// recovery, which may repeat a step that failed or give up on it.
using OpenStepRunner = std::function<void(const std::function<void()>& step)>;

// The set a typed name stands for, as the change of label file and --set take
// it: where a set of that folder has the typed base name in other letter case,
// that set under its own spelling (the spelling typed first, then capitals);
// otherwise the base name in capitals. A folder before it is kept as typed.
std::string setNameFor(FileSystem& fs, std::string_view typed);

// Closes the set that is open, then opens (creating when missing) and locks
// the set named by state.baseName, normalises its header, indexes labels the
// index lacks, counts its records and reads its number file. Throws IoError
// when a file cannot be opened or written, and SetRefused (before anything is
// written) when another program holds the set or two of its files are one. Opening the three files,
// normalising the header and indexing are the steps given to `runStep`, when
// there is one; every step can be run again without harm.
void openFileSet(FileSystem& fs, FileSet& files, RunState& state,
                 const OpenStepRunner& runStep = nullptr);

// Record 1 of both files made right: the header's fixed bytes, category names
// with codes above 126 blanked, the index header entry.
void normaliseHeader(FileSet& files, RunState& state);

// A label file longer than its index holds labels whose filing was cut short
// between the label and its index entry (or an index that was lost): each
// label record no index entry points at gets one at the end of the index, and
// indexCount is set from the file. Nothing is written when no label is missing.
void indexMissingLabels(FileSet& files, RunState& state);

// Reads the number file of the set into the scheme, entry by entry; a missing,
// short or unreadable file changes what it could and is no error.
void readNumberFile(FileSystem& fs, const std::string& base, ColourScheme& scheme);
// Parses up to five numbers into the scheme; returns how many were taken.
int parseNumberFile(std::string_view text, ColourScheme& scheme);
std::string formatNumberFile(const ColourScheme& scheme);
// Creates or replaces the number file. Throws IoError.
void writeNumberFile(FileSystem& fs, const std::string& base, const ColourScheme& scheme);

}  // namespace maildeck
