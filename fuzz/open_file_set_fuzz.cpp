// openFileSet on a set whose four files hold any bytes, in memory: it opens,
// leaves a header and a header entry, counts one index entry or more per
// label, takes only drawable colours, a second opening changes nothing, and
// no index entry leads a walk outside the label file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/file_set.h"
#include "testing/memory_files.h"

namespace {

using namespace maildeck;

void check(bool ok) {
  if (!ok) std::abort();
}

// The input cut into the four files: two bytes give each of the first three
// lengths (scaled so that whole records of both files are reached), the rest
// is the number file.
struct Files {
  std::string ppu, pnd, ret, rni;
};

Files split(const uint8_t* data, size_t size) {
  Files f;
  std::string* parts[] = {&f.ppu, &f.pnd, &f.ret};
  size_t at = 0;
  for (std::string* part : parts) {
    size_t length = 0;
    if (at + 2 <= size) length = (size_t{data[at]} | size_t{data[at + 1]} << 8) % 4096;
    at = std::min(size, at + 2);
    size_t take = std::min(length, size - at);
    part->assign(reinterpret_cast<const char*>(data + at), take);
    // Lengths past the input stand for zero bytes, as sparse files give.
    part->resize(length, '\0');
    at += take;
  }
  f.rni.assign(reinterpret_cast<const char*>(data + at), size - at);
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Files input = split(data, size);
  testing::MemoryFileSystem fs;
  fs.put("DECK.PPU", input.ppu);
  fs.put("DECK.PND", input.pnd);
  fs.put("DECK.RET", input.ret);
  fs.put("DECK.RNI", input.rni);

  FileSet files;
  RunState state;
  openFileSet(fs, files, state);
  check(state.labelCount >= 1 && state.indexCount >= state.labelCount);
  check(state.currentRecord == kHeaderRecord && state.currentPosition == kHeaderRecord);
  HeaderRecord header = files.readHeader();
  check(header.get(LabelRecord::kTitle) == std::string(12, ' '));
  check(header.byteAt(12) == 'D' && header.byteAt(13) == 'D');
  check(files.readIndex(kHeaderRecord).recordNumber() == kHeaderRecord);
  const ColourScheme& s = state.scheme;
  check(s.background() >= 0 && s.background() <= 15 && s.text() >= 0 && s.text() <= 15);
  check(s.emphasis() >= 0 && s.emphasis() <= 31 && s.highlight() >= 0 && s.highlight() <= 31);

  // Every label record is pointed at by some entry, and a walk reads only
  // records the label file holds.
  std::string seen(static_cast<size_t>(state.labelCount) + 1, '\0');
  for (int p = 1; p <= state.indexCount; ++p) {
    std::optional<RecordNumber> n = files.readIndex(RecordNumber(p)).recordNumber();
    if (n && *n <= state.labelCount) {
      seen[static_cast<size_t>(n->value())] = 1;
      files.readLabel(*n);
    }
  }
  for (int r = 1; r <= state.labelCount; ++r) check(seen[static_cast<size_t>(r)] == 1);

  // A second program is kept out and writes nothing.
  fs.clearLog();
  FileSet second;
  RunState secondState;
  bool refused = false;
  try {
    openFileSet(fs, second, secondState);
  } catch (const FileSetInUse&) {
    refused = true;
  }
  check(refused && fs.changes().empty());

  // Opening is settled after one pass: a reopening leaves every byte alone.
  std::string ppu = fs.bytes("DECK.PPU"), pnd = fs.bytes("DECK.PND");
  RunState reopened;
  openFileSet(fs, files, reopened);
  check(fs.bytes("DECK.PPU") == ppu && fs.bytes("DECK.PND") == pnd);
  check(reopened.labelCount == state.labelCount && reopened.indexCount == state.indexCount);
  return 0;
}
