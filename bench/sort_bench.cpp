// The sOrt command over a full label file, beside a plain baseline in the same
// run: read the label file, std::stable_sort the titles, write and flush the
// index. Compare BM_SortCommand with BM_StableSortBaseline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_sets.h"
#include "data/file_set.h"
#include "review/sort.h"
#include "testing/flow_fixture.h"

namespace maildeck {
namespace {

constexpr int kBlock = 256;

// A full set of free-style labels with titles in random order, about a fifth
// of them differing from another only in the case of their letters.
class FullSet {
 public:
  FullSet() {
    std::mt19937 rng(42);
    std::vector<std::string> titles;
    std::vector<LabelRecord> labels = bench::fullSetLabels([&](int) {
      std::string t(12, ' ');
      if (!titles.empty() && rng() % 5 == 0) {
        t = titles[rng() % titles.size()];
        for (char& c : t) {
          unsigned char u = static_cast<unsigned char>(c);
          c = static_cast<char>(rng() % 2 ? std::tolower(u) : std::toupper(u));
        }
      } else {
        int length = 4 + static_cast<int>(rng() % 9);
        for (int i = 0; i < length; ++i) t[i] = static_cast<char>('A' + rng() % 26);
      }
      titles.push_back(t);
      LabelRecord r;
      r.set(LabelRecord::kTitle, t);
      r.set(LabelRecord::kLabelKind, "L");
      r.set(LabelRecord::kDeleteMark, " ");
      return r;
    });
    f.files.close();  // the fixture's opening holds the set
    bench::layFullSet(f.posix, labels);
    f.reopen();
  }
  testing::FlowFixture f;
};

FullSet& fullSet() {
  static FullSet set;
  return set;
}

void BM_SortCommand(benchmark::State& state) {
  FullSet& s = fullSet();
  for (auto _ : state) {
    s.f.type("y");  // the question asked above 50 records
    benchmark::DoNotOptimize(sortCommand(s.f.ctx));
  }
  state.SetItemsProcessed(state.iterations() * kMaxRecords);
}
BENCHMARK(BM_SortCommand)->Unit(benchmark::kMillisecond);

void BM_StableSortBaseline(benchmark::State& state) {
  FullSet& s = fullSet();
  for (auto _ : state) {
    const int count = s.f.files.labelRecordCount();
    std::vector<IndexRecord> entries(static_cast<size_t>(count));
    for (int first = 1; first <= count; first += kBlock) {
      int block = std::min(kBlock, count - first + 1);
      std::vector<uint8_t> labels = s.f.files.readLabels(RecordNumber(first), block);
      for (int i = 0; i < block; ++i) {
        IndexRecord& e = entries[static_cast<size_t>(first + i - 1)];
        std::copy_n(&labels[static_cast<size_t>(i) * FileSet::kLabelLength], 13, e.bytes.begin());
        e.setRecordNumber(RecordNumber(first + i));
      }
    }
    std::stable_sort(entries.begin() + 1, entries.end(),
                     [](const IndexRecord& a, const IndexRecord& b) {
                       return std::memcmp(a.bytes.data(), b.bytes.data(), 12) < 0;
                     });
    std::vector<uint8_t> bytes;
    bytes.reserve(entries.size() * FileSet::kIndexLength);
    for (const IndexRecord& e : entries) bytes.insert(bytes.end(), e.bytes.begin(), e.bytes.end());
    s.f.files.index().writeRecord(1, bytes);
    s.f.files.index().flush();
  }
  state.SetItemsProcessed(state.iterations() * kMaxRecords);
}
BENCHMARK(BM_StableSortBaseline)->Unit(benchmark::kMillisecond);

// The exchange sort alone, in memory, on the index as the rebuild leaves it.
void BM_ExchangeSortInMemory(benchmark::State& state) {
  FullSet& s = fullSet();
  const std::vector<uint8_t> rebuilt = rebuiltIndex(s.f.files, kMaxRecords);
  for (auto _ : state) {
    std::vector<uint8_t> index = rebuilt;
    sortIndexEntries(index);
    benchmark::DoNotOptimize(index.data());
  }
}
BENCHMARK(BM_ExchangeSortInMemory)->Unit(benchmark::kMillisecond);

// The same in memory on a full index of names in code page 437 where about one
// letter in six is accented or a sharp s, the titles whose keys are not their
// bytes.
void BM_ExchangeSortAccented(benchmark::State& state) {
  // A E I N O S U and, for each, some of its accented forms (S: the sharp s).
  const std::vector<std::vector<uint8_t>> letters = {{'A', 0x8E, 0x8F, 0xA0, 0x84},
                                                     {'E', 0x90, 0x82, 0x8A},
                                                     {'I', 0xA1, 0x8B},
                                                     {'N', 0xA4, 0xA5},
                                                     {'O', 0x99, 0xA2, 0x94},
                                                     {'S', 0xE1},
                                                     {'U', 0x9A, 0x81, 0xA3}};
  std::mt19937 rng(42);
  std::vector<uint8_t> index(static_cast<size_t>(kMaxRecords) * FileSet::kIndexLength, ' ');
  for (int r = 1; r < kMaxRecords; ++r) {
    uint8_t* entry = &index[static_cast<size_t>(r) * FileSet::kIndexLength];
    const int length = 4 + static_cast<int>(rng() % 9);
    for (int i = 0; i < length; ++i) {
      const std::vector<uint8_t>& forms = letters[rng() % letters.size()];
      entry[i] = rng() % 6 == 0 ? forms[1 + rng() % (forms.size() - 1)] : forms[0];
      if (i > 0 && entry[i] < 0x80) entry[i] = static_cast<uint8_t>(entry[i] | 0x20);
    }
    entry[12] = 'L';
    entry[14] = static_cast<uint8_t>(r & 0xff);
    entry[15] = static_cast<uint8_t>(r >> 8);
  }
  for (auto _ : state) {
    std::vector<uint8_t> sorted = index;
    sortIndexEntries(sorted);
    benchmark::DoNotOptimize(sorted.data());
  }
}
BENCHMARK(BM_ExchangeSortAccented)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace maildeck
