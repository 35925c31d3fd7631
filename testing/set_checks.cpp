/*
 * Builds a file set from arbitrary bytes and checks that opening it leaves it in a sound state.
 * laySetFrom must run first; openAndCheckSet then opens the set, walks its index, tries a second
 * opening while the first still holds the set, and opens it once more. It stops at the first
 * broken property, since later steps build on the earlier ones.
 */
#include "testing/set_checks.h"

#include <algorithm>
#include <optional>

#include "data/file_set.h"

namespace maildeck::testing {

void laySetFrom(MemoryFileSystem& fs, const uint8_t* data, size_t size) {
  const struct {
    const char* name;
    size_t recordLength;
  } files[] = {{"DECK.PPU", 320}, {"DECK.PND", 16}, {"DECK.RET", 310}};
  size_t at = 0;
  for (const auto& file : files) {
    uint8_t records = at < size ? data[at] : 0;
    // With no input left, 0 records and an odd of 1 make the file exactly empty.
    uint8_t odd = at + 1 < size ? data[at + 1] : 1;
    at = std::min(size, at + 2);
    // Whole records, give or take a byte: the lengths where counting goes wrong.
    size_t length = (records % 16) * file.recordLength + odd % 3;
    // With 2 records of 320 bytes, an odd % 3 of 0, 1 or 2 gives 639, 640 or 641 bytes. No records
    // and 0 stays at 0 instead of wrapping round.
    length = length > 0 ? length - 1 : 0;
    size_t take = std::min(length, size - at);
    std::string bytes(reinterpret_cast<const char*>(data + at), take);
    bytes.resize(length, '\0');
    fs.put(file.name, bytes);
    at += take;
  }
  fs.put("DECK.RNI", std::string(reinterpret_cast<const char*>(data + at), size - at));
}

namespace {

bool drawable(const ColourScheme& s) {
  auto in = [](int v, int top) { return v >= 0 && v <= top; };
  return in(s.background(), 15) && in(s.text(), 15) && in(s.emphasis(), 31) &&
         in(s.highlight(), 31);
}

}  // namespace

std::string openAndCheckSet(MemoryFileSystem& fs) {
  // Both counts are taken before the opening, which may change the files. The division drops an
  // incomplete last record.
  size_t labelsBefore = fs.bytes("DECK.PPU").size() / 320;
  // An empty index counts as one entry, so a label file of a single record is not taken for the
  // longer one below.
  size_t entriesBefore = std::max<size_t>(fs.bytes("DECK.PND").size() / 16, 1);
  FileSet files;
  RunState state;
  openFileSet(fs, files, state);
  if (state.labelCount < 1) return "no header record";
  if (state.indexCount < state.labelCount) return "fewer index entries than labels";
  if (state.currentRecord != kHeaderRecord || state.currentPosition != kHeaderRecord) {
    return "not on the header record";
  }
  HeaderRecord header = files.readHeader();
  if (header.get(LabelRecord::kTitle) != std::string(12, ' ') || header.byteAt(12) != 'D' ||
      header.byteAt(13) != 'D') {
    return "header record not normalised";
  }
  if (files.readIndex(kHeaderRecord).recordNumber() != kHeaderRecord) return "no header entry";
  if (!drawable(state.scheme)) return "a colour no screen can show";

  // One slot more than there are labels, so a record number is its own index.
  std::string seen(static_cast<size_t>(state.labelCount) + 1, '\0');
  for (int p = 1; p <= state.indexCount; ++p) {
    std::optional<RecordNumber> n = files.readIndex(RecordNumber(p)).recordNumber();
    // Entries without a number, or with one past the last label, are passed over; two entries for
    // one label just mark it twice.
    if (n && *n <= state.labelCount) {
      seen[static_cast<size_t>(n->value())] = 1;
      files.readLabel(*n);
    }
  }
  // A label file longer than its index had labels the index lacked: each has
  // an entry now. (An index as long as the label file is taken as it is.)
  if (labelsBefore > entriesBefore) {
    for (int r = 1; r <= state.labelCount; ++r) {
      if (seen[static_cast<size_t>(r)] == 0) return "label " + std::to_string(r) + " not indexed";
    }
  }

  // Emptied here so that changes() below shows only what the second opening did. `files` must stay
  // open until then, as it is what keeps the second one out.
  fs.clearLog();
  FileSet second;
  RunState secondState;
  try {
    openFileSet(fs, second, secondState);
    return "a second program opened the set";
  } catch (const FileSetInUse&) {
  }
  if (!fs.changes().empty()) return "the refused opening wrote";

  // Copies of the contents, not the log, are compared, so rewriting the same bytes would pass.
  // Only the label and index files are covered.
  std::string ppu = fs.bytes("DECK.PPU");
  std::string pnd = fs.bytes("DECK.PND");
  RunState reopened;
  openFileSet(fs, files, reopened);
  if (fs.bytes("DECK.PPU") != ppu || fs.bytes("DECK.PND") != pnd) return "a reopening wrote";
  if (reopened.labelCount != state.labelCount || reopened.indexCount != state.indexCount) {
    return "a reopening counted differently";
  }
  return "";
}

}  // namespace maildeck::testing
