#include "data/file_set.h"

#include <charconv>
#include <iterator>
#include <optional>

#include "platform/ascii.h"

namespace maildeck {

void FileSet::close() {
  labels_.reset();
  index_.reset();
  settings_.reset();
  base_.clear();
}

bool FileSet::isFileOfSet(FileSystem& fs, const std::string& path) const {
  if (!isOpen()) return false;
  for (const std::string& own : {labelFileName(base_), indexFileName(base_),
                                 settingsFileName(base_), numberFileName(base_)}) {
    if (fs.sameFile(path, own)) return true;
  }
  return false;
}

FileSetInUse::FileSetInUse(const std::string& base)
    : SetRefused("The label file set " + base + " is in use by another MAILDECK.",
                 "That file set is in use by another MAILDECK"),
      base_(base) {}

SetFilesShared::SetFilesShared(const std::string& base, const std::string& first,
                               const std::string& second)
    : SetRefused("The label file set " + base + " was not opened: " + first + " and " + second +
                     " are the same file (linked); each must be a file of its own.",
                 first + " and " + second + " are the same file"),
      first_(first),
      second_(second) {}

void refuseSharedFiles(FileSystem& fs, const std::string& base) {
  const std::string names[] = {FileSet::labelFileName(base), FileSet::indexFileName(base),
                               FileSet::settingsFileName(base), FileSet::numberFileName(base)};
  for (size_t i = 0; i < std::size(names); ++i) {
    for (size_t j = i + 1; j < std::size(names); ++j) {
      if (fs.sameFile(names[i], names[j])) throw SetFilesShared(base, names[i], names[j]);
    }
  }
}

void FileSet::openLabels(FileSystem& fs, const std::string& base) {
  labels_.reset();
  std::unique_ptr<RecordFile> file = fs.openRecordFile(labelFileName(base), kLabelLength);
  // Two programs appending to one set would each write at their own count and
  // overwrite each other's labels: the second one stays out.
  if (!file->tryLock()) throw FileSetInUse(base);
  labels_ = std::move(file);
  base_ = base;
}

void FileSet::openIndex(FileSystem& fs, const std::string& base) {
  index_.reset();
  index_ = fs.openRecordFile(indexFileName(base), kIndexLength);
}

void FileSet::openSettings(FileSystem& fs, const std::string& base) {
  settings_.reset();
  settings_ = fs.openRecordFile(settingsFileName(base), kSettingsLength);
}

LabelRecord FileSet::readLabel(RecordNumber n) {
  LabelRecord r;
  labels_->readRecord(n.value(), r.span());
  return r;
}

std::vector<uint8_t> FileSet::readLabels(RecordNumber first, int count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * kLabelLength);
  labels_->readRecord(first.value(), bytes);
  return bytes;
}

void FileSet::writeLabel(RecordNumber n, const LabelRecord& record) {
  if (n == kHeaderRecord) {
    throw IoError(ioerr::kBadRecordNumber, "",
                  "label record 1 holds the category names and is no label");
  }
  labels_->writeRecord(n.value(), record.span());
}

HeaderRecord FileSet::readHeader() {
  HeaderRecord r;
  labels_->readRecord(kHeaderRecord.value(), r.span());
  return r;
}

void FileSet::writeHeader(const HeaderRecord& record) {
  labels_->writeRecord(kHeaderRecord.value(), record.span());
}

IndexRecord FileSet::readIndex(RecordNumber position) {
  IndexRecord r;
  index_->readRecord(position.value(), r.span());
  return r;
}

void FileSet::writeIndex(RecordNumber position, const IndexRecord& record) {
  index_->writeRecord(position.value(), record.span());
}

void FileSet::replaceIndex(FileSystem& fs, const std::string& base,
                           const std::vector<IndexRecord>& entries) {
  std::string bytes;
  bytes.reserve(entries.size() * kIndexLength);
  for (const IndexRecord& e : entries) bytes.append(e.bytes.begin(), e.bytes.end());
  fs.replaceFile(indexFileName(base), bytes);
  // The open file still reads the old index: open the new one in its place.
  std::unique_ptr<RecordFile> fresh = fs.openRecordFile(indexFileName(base), kIndexLength);
  index_ = std::move(fresh);
}

SettingsRecord FileSet::readSettings() {
  SettingsRecord r;
  settings_->readRecord(1, r.span());
  return r;
}

void FileSet::writeSettings(const SettingsRecord& record) {
  settings_->writeRecord(1, record.span());
}

namespace {
int clampCount(int64_t n) { return n > kMaxRecords ? kMaxRecords : static_cast<int>(n); }
}  // namespace

int FileSet::labelRecordCount() { return clampCount(labels_->recordCount()); }
int FileSet::indexRecordCount() { return clampCount(index_->recordCount()); }

void FileSet::flush() {
  labels_->flush();
  index_->flush();
}

void normaliseHeader(FileSet& files, RunState& state) {
  HeaderRecord header;
  try {
    header = files.readHeader();
  } catch (const IoError&) {
    return;  // an unreadable header is left as it is
  }
  for (int k = 1; k <= HeaderRecord::kCategories; ++k) {
    FieldSpec name = HeaderRecord::categoryName(k);
    for (int i = 0; i < name.width; ++i) {
      if (header.bytes[name.offset + i] > 126) {
        header.set(name, "");
        break;
      }
    }
  }
  header.set(LabelRecord::kTitle, "");
  header.setByte(12, 'D');
  header.setByte(13, 'D');
  files.writeHeader(header);
  state.currentRecord = kHeaderRecord;
  state.currentPosition = kHeaderRecord;

  IndexRecord entry;
  try {
    entry = files.readIndex(kHeaderRecord);
  } catch (const IoError&) {
    // written from scratch below
  }
  entry.set(IndexRecord::kTitle, "");
  entry.setRecordNumber(kHeaderRecord);
  files.writeIndex(kHeaderRecord, entry);
}

IndexRecord indexEntryFor(const LabelRecord& label, RecordNumber n) {
  IndexRecord entry;
  entry.set(IndexRecord::kTitle, label.get(LabelRecord::kTitle));
  entry.set(IndexRecord::kLabelKind, label.get(LabelRecord::kLabelKind));
  entry.setRecordNumber(n);
  return entry;
}

void indexMissingLabels(FileSet& files, RunState& state) {
  int labels = files.labelRecordCount();
  int entries = files.indexRecordCount();
  if (labels <= entries) return;
  // Which records the index already points at, so a lost entry is added once.
  std::vector<bool> indexed(static_cast<size_t>(labels) + 1, false);
  for (int p = 1; p <= entries; ++p) {
    std::optional<RecordNumber> n = files.readIndex(RecordNumber(p)).recordNumber();
    if (n && *n <= labels) indexed[static_cast<size_t>(n->value())] = true;
  }
  int position = entries;
  for (int r = 2; r <= labels; ++r) {
    if (indexed[static_cast<size_t>(r)]) continue;
    if (position >= kMaxRecords) break;  // an index full of junk takes no more
    RecordNumber n(r);
    files.writeIndex(RecordNumber(++position), indexEntryFor(files.readLabel(n), n));
  }
  files.index().flush();
  state.indexCount = files.indexRecordCount();
}

namespace {
// Only a set whose label file is spelt with the extension the program gives
// it can be opened under its own name.
bool hasLabelFile(FileSystem& fs, const std::string& base) {
  try {
    return fs.readText(FileSet::labelFileName(base), 0).has_value();
  } catch (const IoError&) {
    return false;
  }
}
}  // namespace

std::string setNameFor(FileSystem& fs, std::string_view typed) {
  size_t slash = typed.rfind('/');
  size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  std::string folder(typed.substr(0, start));
  std::string_view name = typed.substr(start);
  std::string capitals = upperCase(name);
  std::vector<std::string> sets;
  try {
    sets = fs.listBaseNames(".PPU", folder);
  } catch (const IoError&) {
    return folder + capitals;  // a folder that cannot be listed: the opening says why
  }
  bool capitalsThere = false;
  std::optional<std::string> spelt;
  for (const std::string& set : sets) {
    if (!equalsIgnoringCase(set, name) || !hasLabelFile(fs, folder + set)) continue;
    if (set == name) return folder + set;
    if (set == capitals) {
      capitalsThere = true;
    } else if (!spelt) {
      spelt = set;
    }
  }
  return folder + (capitalsThere || !spelt ? capitals : *spelt);
}

void openFileSet(FileSystem& fs, FileSet& files, RunState& state, const OpenStepRunner& runStep) {
  auto step = [&](const std::function<void()>& s) {
    if (runStep) {
      runStep(s);
    } else {
      s();
    }
  };
  files.close();
  // Before the files are opened, so that a refused set gets no file created,
  // and again once they are, since a link may name a file the opening created.
  auto refuseShared = [&] {
    try {
      refuseSharedFiles(fs, state.baseName);
    } catch (const SetFilesShared&) {
      files.close();
      throw;
    }
  };
  refuseShared();
  step([&] { files.openLabels(fs, state.baseName); });
  step([&] { files.openIndex(fs, state.baseName); });
  step([&] { files.openSettings(fs, state.baseName); });
  refuseShared();
  step([&] { normaliseHeader(files, state); });
  step([&] { indexMissingLabels(files, state); });
  state.labelCount = files.labelRecordCount();
  state.indexCount = files.indexRecordCount();
  readNumberFile(fs, state.baseName, state.scheme);
}

namespace {

// Range each entry must have to be drawn: Background and Text are also used as
// background colours, Emphasis and Highlight only as foregrounds.
bool validEntry(int entry, int value) {
  switch (entry) {
    case 0:
      return true;
    case 1:
    case 2:
      return value >= 0 && value <= 15;
    default:
      return value >= 0 && value <= 31;
  }
}

// No number file the program writes comes near this; a longer one (a sparse
// file of gigabytes, say) is read only this far, so it can neither hold up the
// start nor exhaust memory. What lies beyond counts as not there.
constexpr size_t kNumberFileLimit = 64 * 1024;

bool isSeparator(char c) { return c == ',' || c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

}  // namespace

int parseNumberFile(std::string_view text, ColourScheme& scheme) {
  size_t pos = 0;
  int entry = 0;
  while (entry < 5) {
    while (pos < text.size() && isSeparator(text[pos])) ++pos;
    if (pos >= text.size()) break;
    size_t end = pos;
    while (end < text.size() && !isSeparator(text[end])) ++end;
    std::string_view token = text.substr(pos, end - pos);
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    int value = 0;
    auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec != std::errc() || ptr != token.data() + token.size()) break;  // not a number: stop
    // An entry that no screen could show keeps the value it had.
    if (validEntry(entry, value)) scheme.entries[entry] = value;
    ++entry;
    pos = end;
  }
  return entry;
}

void readNumberFile(FileSystem& fs, const std::string& base, ColourScheme& scheme) {
  std::optional<std::string> text;
  try {
    text = fs.readText(FileSet::numberFileName(base), kNumberFileLimit);
  } catch (const IoError&) {
    return;
  }
  if (text) parseNumberFile(*text, scheme);
}

std::string formatNumberFile(const ColourScheme& scheme) {
  std::string out;
  for (int value : scheme.entries) {
    out += std::to_string(value);
    out += "\r\n";
  }
  return out;
}

void writeNumberFile(FileSystem& fs, const std::string& base, const ColourScheme& scheme) {
  fs.writeText(FileSet::numberFileName(base), formatNumberFile(scheme));
}

}  // namespace maildeck
