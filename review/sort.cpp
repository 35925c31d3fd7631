#include "review/sort.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "screen/toolkit.h"

namespace maildeck {

namespace {

constexpr int kEntry = FileSet::kIndexLength;
// Sets of more records than this ask before they are sorted.
constexpr int kAskAbove = 50;
// Label records read at a time while the index is rebuilt.
constexpr int kLabelBlock = 256;

// A title as one number: its twelve upper-cased bytes, first byte highest, in
// the top 96 bits; the entry it came from in the low 32 bits.
using TitleKey = unsigned __int128;
constexpr TitleKey kEntryBits = 0xffffffffu;

constexpr std::array<uint8_t, 256> kUpper = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return t;
}();

TitleKey keyOf(const uint8_t* entry, uint32_t number) {
  TitleKey key = 0;
  for (int i = 0; i < 12; ++i) key = key << 8 | kUpper[entry[i]];
  return key << 32 | number;
}

// What the exchange sort moves: the rank of the entry's title among all the
// titles (equal titles share one) in the top 16 bits, the entry in the low 16.
// Ranks order the entries exactly as their titles do, so the sort makes the
// same exchanges as it would comparing titles, on numbers a quarter the size.
using SortItem = uint32_t;
constexpr SortItem kEntryMask = 0xffff;

std::vector<SortItem> rankedItems(std::vector<TitleKey> keys) {
  std::vector<SortItem> items(keys.size());
  std::sort(keys.begin(), keys.end());
  uint32_t rank = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i > 0 && (keys[i] | kEntryBits) != (keys[i - 1] | kEntryBits)) ++rank;
    const uint32_t entry = static_cast<uint32_t>(keys[i] & kEntryBits);
    items[entry] = rank << 16 | entry;
  }
  return items;
}

// One pass over rows [row, limit) at this gap; returns the row after the last
// exchange, or lastSwap when there was none. Written without branches on the
// comparison, which for titles in no order is a coin toss.
int passFrom(SortItem* item, int row, int limit, int gap, int lastSwap) {
  for (; row < limit; ++row) {
    const SortItem a = item[row];
    const SortItem b = item[row + gap];
    const bool above = (a | kEntryMask) > (b | kEntryMask);
    item[row] = above ? b : a;
    item[row + gap] = above ? a : b;
    lastSwap = above ? row + 1 : lastSwap;
  }
  return lastSwap;
}

#if defined(__SSE2__)
// The same pass four rows at a time. With a gap of four or more, the rows a
// step reads were settled by earlier steps exactly as one row at a time would
// have left them. Ranks stay below 2^15, so the items compare the same as
// signed numbers.
int pass(SortItem* item, int limit, int gap) {
  int lastSwap = 0;
  int row = 0;
  if (gap >= 4) {
    const __m128i entryBits = _mm_set1_epi32(kEntryMask);
    for (; row + 4 <= limit; row += 4) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(item + row));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(item + row + gap));
      __m128i above = _mm_cmpgt_epi32(_mm_or_si128(a, entryBits), _mm_or_si128(b, entryBits));
      __m128i low = _mm_or_si128(_mm_and_si128(above, b), _mm_andnot_si128(above, a));
      __m128i high = _mm_or_si128(_mm_and_si128(above, a), _mm_andnot_si128(above, b));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(item + row), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(item + row + gap), high);
      int lanes = _mm_movemask_ps(_mm_castsi128_ps(above));
      lastSwap = lanes != 0 ? row + 32 - __builtin_clz(static_cast<unsigned>(lanes)) : lastSwap;
    }
  }
  return passFrom(item, row, limit, gap, lastSwap);
}
#else
int pass(SortItem* item, int limit, int gap) { return passFrom(item, 0, limit, gap, 0); }
#endif

// The shrinking-gap exchange sort: each pass runs up to where the last pass
// made its last exchange, and a gap is done when a pass exchanges nothing.
// Equal titles are never exchanged.
void exchangeSort(std::vector<SortItem>& items) {
  const int n = static_cast<int>(items.size());
  for (int gap = n / 2; gap > 0; gap /= 2) {
    int limit = n - gap;
    int lastSwap;
    do {
      lastSwap = pass(items.data(), limit, gap);
      limit = lastSwap;
    } while (lastSwap != 0);
  }
}

}  // namespace

void sortIndexEntries(std::span<uint8_t> entries) {
  // Ranks and entry numbers fit their 16 bits only this far.
  const size_t n = std::min(entries.size() / kEntry, static_cast<size_t>(kMaxRecords));
  if (n < 2) return;
  std::vector<TitleKey> keys(n);
  // The header entry's title counts as zero: no title is smaller, and equal
  // titles are never exchanged, so it never leaves the first place.
  keys[0] = 0;
  for (size_t i = 1; i < n; ++i) keys[i] = keyOf(&entries[i * kEntry], static_cast<uint32_t>(i));
  std::vector<SortItem> items = rankedItems(std::move(keys));
  exchangeSort(items);
  std::vector<uint8_t> sorted(n * kEntry);
  for (size_t i = 0; i < n; ++i) {
    size_t from = items[i] & kEntryMask;
    std::copy_n(&entries[from * kEntry], kEntry, &sorted[i * kEntry]);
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
