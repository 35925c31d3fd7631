#include "review/sort.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "screen/toolkit.h"

namespace maildeck {

namespace {

constexpr int kEntry = FileSet::kIndexLength;
// Sets of more records than this ask before they are sorted.
constexpr int kAskAbove = 50;
// Label records read at a time while the index is rebuilt.
constexpr int kLabelBlock = 256;

// The longest key a title can have: twelve bytes, each a sharp s.
constexpr int kKeyLength = 24;

// Each byte's part of a title's key: a-z as their capitals, a letter with an
// accent as its plain capital, ae as A E and the sharp s as S S (their second
// byte here, 0 for none); every other byte, each ASCII sign among them, as
// itself. ASCII titles so keep the keys, and so the order, they always had,
// and the signs above 127 still come after every ASCII byte.
struct KeyBytes {
  uint8_t first;
  uint8_t second;
};

const std::array<KeyBytes, 256>& keyBytes() {
  static const std::array<KeyBytes, 256> table = [] {
    std::array<KeyBytes, 256> t{};
    for (int b = 0; b < 256; ++b) {
      t[b] = {static_cast<uint8_t>(upperAscii(static_cast<char>(b))), 0};
    }
    const std::pair<std::u32string_view, std::string_view> letters[] = {
        {U"ÄÅàáâäå", "A"}, {U"Çç", "C"},    {U"Éèéêë", "E"}, {U"ìíîï", "I"}, {U"Ññ", "N"},
        {U"Öòóôö", "O"},   {U"Üùúûü", "U"}, {U"ÿ", "Y"},     {U"Ææ", "AE"},  {U"ß", "SS"},
    };
    for (const auto& [glyphs, base] : letters) {
      for (char32_t glyph : glyphs) {
        const uint8_t byte = cp437FromUnicode(glyph).value();
        t[byte] = {static_cast<uint8_t>(base[0]),
                   static_cast<uint8_t>(base.size() > 1 ? base[1] : 0)};
      }
    }
    return t;
  }();
  return table;
}

// What the sort moves: the key an entry's title is ordered by, as three
// numbers of eight bytes each, first byte highest, so that they compare as the
// key's bytes do, and where the entry stands in the index it was taken from.
// A key shorter than the longest is filled out with blanks, as a title is.
struct SortItem {
  uint64_t key[3] = {};
  uint32_t entry = 0;
};

// Whether a's key is the greater. Written as one expression rather than "the
// first parts decide unless equal": those extra branches, on titles in no
// order, cost the sort a good part of its time.
bool above(const SortItem& a, const SortItem& b) {
  return (a.key[0] > b.key[0]) |
         ((a.key[0] == b.key[0]) &
          ((a.key[1] > b.key[1]) | ((a.key[1] == b.key[1]) & (a.key[2] > b.key[2]))));
}

SortItem itemOf(const uint8_t* title, size_t entry) {
  const std::array<KeyBytes, 256>& table = keyBytes();
  uint8_t key[kKeyLength];
  int length = 0;
  for (int i = 0; i < 12; ++i) {
    const KeyBytes k = table[title[i]];
    key[length++] = k.first;
    if (k.second != 0) key[length++] = k.second;
  }
  std::fill(key + length, key + kKeyLength, static_cast<uint8_t>(' '));
  SortItem item;
  for (int i = 0; i < kKeyLength; ++i) item.key[i / 8] = item.key[i / 8] << 8 | key[i];
  item.entry = static_cast<uint32_t>(entry);
  return item;
}

// The shrinking-gap exchange sort: each pass runs up to where the last pass
// made its last exchange, and a gap is done when a pass exchanges nothing.
// Equal keys are never exchanged.
void exchangeSort(std::vector<SortItem>& items) {
  const int n = static_cast<int>(items.size());
  for (int gap = n / 2; gap > 0; gap /= 2) {
    int limit = n - gap;
    int lastSwap;
    do {
      lastSwap = 0;
      for (int row = 0; row < limit; ++row) {
        if (above(items[row], items[row + gap])) {
          std::swap(items[row], items[row + gap]);
          lastSwap = row + 1;
        }
      }
      limit = lastSwap;
    } while (lastSwap != 0);
  }
}

}  // namespace

void sortIndexEntries(std::span<uint8_t> entries) {
  const size_t n = std::min(entries.size() / kEntry, static_cast<size_t>(kMaxRecords));
  if (n < 2) return;
  std::vector<SortItem> items(n);
  // The header entry's key is all zero bytes: no title is smaller, and equal
  // keys are never exchanged, so it never leaves the first place.
  items[0] = SortItem{};
  for (size_t i = 1; i < n; ++i) items[i] = itemOf(&entries[i * kEntry], i);
  exchangeSort(items);
  std::vector<uint8_t> sorted(n * kEntry);
  for (size_t i = 0; i < n; ++i) {
    std::copy_n(&entries[items[i].entry * kEntry], kEntry, &sorted[i * kEntry]);
  }
  std::copy(sorted.begin(), sorted.end(), entries.begin());
}

std::vector<uint8_t> rebuiltIndex(FileSet& files, int labelCount) {
  labelCount = std::clamp(labelCount, 0, kMaxRecords);
  const int count = std::max(labelCount, files.indexRecordCount());
  std::vector<uint8_t> index(static_cast<size_t>(count) * kEntry);
  if (count > 0) files.index().readRecord(1, index);
  IndexRecord entry;
  for (int first = 1; first <= labelCount; first += kLabelBlock) {
    int block = std::min(kLabelBlock, labelCount - first + 1);
    std::vector<uint8_t> labels = files.readLabels(RecordNumber(first), block);
    for (int i = 0; i < block; ++i) {
      const int r = first + i;
      uint8_t* at = &index[static_cast<size_t>(r - 1) * kEntry];
      const uint8_t* label = &labels[static_cast<size_t>(i) * FileSet::kLabelLength];
      std::copy_n(at, kEntry, entry.bytes.begin());
      std::copy_n(label, 13, entry.bytes.begin());  // title and kind
      entry.setRecordNumber(RecordNumber(r));
      std::copy(entry.bytes.begin(), entry.bytes.end(), at);
    }
  }
  return index;
}

namespace {

// Asks whether to go on; true for "Y", false for "N" or Esc. Any other key asks
// again.
bool proceed(Context& ctx) {
  Screen& screen = ctx.screen();
  for (;;) {
    printAt(screen, 21, 28, "Sorting will take a while if there");
    printAt(screen, 22, 28, "are many labels.  Proceed?  y/n   ");
    Key key = ctx.console.waitKey();
    clearBox(screen, 21, 22, 28, 78);
    if (key.isChar(27)) return false;
    int answer = upperKey(key);
    if (answer == 'Y') return true;
    if (answer == 'N') return false;
  }
}

// The word and its blinking dots, up on the screen at once: the work that
// follows waits for nothing that would bring the screen up to date.
void showProgress(Context& ctx, std::string_view word, std::string_view dots) {
  Screen& screen = ctx.screen();
  printAt(screen, 21, 28, word);
  screen.setForeground(colour::kBlinkingWhite);
  screen.print(dots);
  ctx.console.present();
}

// Puts the sorted index in place of the old one: written beside it, flushed
// and renamed over it, so that the file on disk is at every moment one or the
// other, whole.
void putInPlace(Context& ctx, const std::vector<uint8_t>& index) {
  std::vector<IndexRecord> entries(index.size() / kEntry);
  for (size_t i = 0; i < entries.size(); ++i) {
    std::copy_n(&index[i * kEntry], kEntry, entries[i].bytes.begin());
  }
  ctx.files.replaceIndex(ctx.fs, ctx.state.baseName, entries);
}

// The open index starts with these entries.
bool holds(FileSet& files, const std::vector<uint8_t>& index) {
  std::vector<uint8_t> onFile(index.size());
  if (!onFile.empty()) files.index().readRecord(1, onFile);
  return onFile == index;
}

void reportNotSorted(Context& ctx, const IoError& e) {
  Screen& screen = ctx.screen();
  useText(ctx);
  clearBox(screen, 21, 22, 28, 78);
  printAt(screen, 21, 28,
          ("Not sorted: " + describe(e)).substr(0, 51));
  printAt(screen, 22, 28, "The index is as it was.  Press a key");
  waitAnyKey(ctx);
  clearBox(screen, 21, 22, 28, 78);
}

}  // namespace

Destination sortCommand(Context& ctx) {
  RunState& st = ctx.state;
  Screen& screen = ctx.screen();
  st.labelCount = ctx.files.labelRecordCount();
  if (st.labelCount > kAskAbove && !proceed(ctx)) {
    setForegroundText(ctx);
    return Destination::review('E');
  }
  showProgress(ctx, "Indexing", "...           ");
  setForegroundText(ctx);
  std::vector<uint8_t> index = rebuiltIndex(ctx.files, st.labelCount);

  showProgress(ctx, "Sorting", "...         ");
  screen.endLine();
  screen.setForeground(st.scheme.emphasis());
  sortIndexEntries(index);
  try {
    putInPlace(ctx, index);
  } catch (const IoError& e) {
    // A failure after the rename (the folder not flushed) leaves the new index
    // on disk while the old, gone from the folder, is still open: what is on
    // disk is the index in force. Failing to open it leaves nothing safe to go
    // on with.
    ctx.files.openIndex(ctx.fs, st.baseName);
    if (!holds(ctx.files, index)) {
      reportNotSorted(ctx, e);
      return Destination::review('E');
    }
  }
  st.indexCount = ctx.files.indexRecordCount();
  st.currentPosition = RecordNumber(2);

  printAt(screen, 21, 28, std::string(16, ' '));
  setForegroundText(ctx);
  return Destination::review('D');
}

}  // namespace maildeck
