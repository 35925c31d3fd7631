// A search with no match over a full label file, beside one sequential block
// read of the label and index files in the same run. Compare BM_Search* with
// BM_SequentialBlockRead.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_sets.h"
#include "data/file_set.h"
#include "review/search.h"
#include "testing/flow_fixture.h"

namespace maildeck {
namespace {

constexpr int kBlock = 1024;

// A full set: every third label an address label, one in seven deleted, and
// the index in shuffled order, as a sorted index leaves record numbers.
class FullSet {
 public:
  FullSet() {
    std::mt19937 rng(7);
    std::vector<LabelRecord> labels = bench::fullSetLabels([](int n) {
      LabelRecord r = LabelRecord::blank();
      r.set(LabelRecord::kTitle, "T" + std::to_string(n));
      r.set(LabelRecord::kDeleteMark, n % 7 == 0 ? "D" : " ");
      if (n % 3 == 0) {
        r.set(LabelRecord::kLabelKind, "A");
        r.set(LabelRecord::kLastName, "Name" + std::to_string(n));
        r.set(LabelRecord::kAddress1, std::to_string(n) + " Main Street");
        r.set(LabelRecord::kCity, "Springfield");
      } else {
        r.set(LabelRecord::kLabelKind, "L");
        for (int i = 1; i <= 5; ++i)
          r.set(LabelRecord::textLine(i), "line " + std::to_string(i) + " of " + std::to_string(n));
      }
      return r;
    });
    std::vector<int> order(kMaxRecords - 1);
    std::iota(order.begin(), order.end(), 2);
    std::shuffle(order.begin(), order.end(), rng);
    f.files.close();  // the fixture's opening holds the set
    bench::layFullSet(f.posix, labels, order);
    f.reopen();
  }
  testing::FlowFixture f;
};

FullSet& fullSet() {
  static FullSet set;
  return set;
}

// The whole command: the field menu, the text, the walk, "No match found" and
// the key that ends it.
void searchCommandNoMatch(benchmark::State& state, std::string_view keys) {
  FullSet& s = fullSet();
  for (auto _ : state) {
    s.f.type(keys);
    benchmark::DoNotOptimize(searchCommand(s.f.ctx));
  }
  state.SetItemsProcessed(state.iterations() * kMaxRecords);
}

void BM_SearchNameNoMatch(benchmark::State& state) { searchCommandNoMatch(state, "Nqqqqq\rx"); }
BENCHMARK(BM_SearchNameNoMatch)->Unit(benchmark::kMillisecond);

// Five lines of 32 for one letter: the most comparisons a search makes, with
// the label number counting along.
void BM_SearchLineNoMatch(benchmark::State& state) { searchCommandNoMatch(state, "Lq\rx"); }
BENCHMARK(BM_SearchLineNoMatch)->Unit(benchmark::kMillisecond);

void BM_SequentialBlockRead(benchmark::State& state) {
  FullSet& s = fullSet();
  std::vector<uint8_t> index(static_cast<size_t>(kBlock) * FileSet::kIndexLength);
  for (auto _ : state) {
    const int labels = s.f.files.labelRecordCount();
    const int entries = s.f.files.indexRecordCount();
    uint64_t sum = 0;
    for (int first = 1; first <= labels; first += kBlock) {
      int n = std::min(kBlock, labels - first + 1);
      std::vector<uint8_t> block = s.f.files.readLabels(RecordNumber(first), n);
      sum += block[13];
    }
    for (int first = 1; first <= entries; first += kBlock) {
      int n = std::min(kBlock, entries - first + 1);
      index.resize(static_cast<size_t>(n) * FileSet::kIndexLength);
      s.f.files.index().readRecord(first, index);
      sum += index[14];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kMaxRecords);
}
BENCHMARK(BM_SequentialBlockRead)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace maildeck
