// How long opening a full set takes (32,767 records) on the local disk: as it
// is every launch, and when its index was lost and every label gets an entry
// again; and what filing one label costs with its two flushes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "bench/bench_sets.h"
#include "data/file_set.h"
#include "entry/filing.h"
#include "platform/posix_files.h"
#include "testing/fakes.h"
#include "testing/test_context.h"

namespace maildeck {
namespace {

// Owns a temporary directory with a full set on disk for one benchmark run. The random number in
// the directory name keeps sets that exist side by side apart, and the destructor deletes the
// directory with everything in it.
class FullSet {
 public:
  // The comma expression creates the directory before fs_ is given its path. It reads dir_, so
  // dir_ must stay declared ahead of fs_.
  FullSet()
      : dir_(std::filesystem::temp_directory_path() /
             ("maildeck-bench-" + std::to_string(std::random_device{}()))),
        fs_((std::filesystem::create_directories(dir_), dir_.string())) {
    bench::layFullSet(fs_, bench::fullSetLabels([](int n) {
      LabelRecord label = LabelRecord::blank();
      label.set(LabelRecord::kLabelKind, "L");
      label.set(LabelRecord::kTitle, "T" + std::to_string(n));
      return label;
    }));
  }
  ~FullSet() { std::filesystem::remove_all(dir_); }
  PosixFileSystem& fs() { return fs_; }
  void loseIndex() { std::filesystem::remove(dir_ / "DECK.PND"); }

 private:
  std::filesystem::path dir_;
  PosixFileSystem fs_;
};

// Files and run state are made anew in each pass, so no pass starts from what an earlier one
// loaded. They go out of scope before the set deletes its directory.
void BM_OpenFullSet(benchmark::State& state) {
  FullSet set;
  for (auto _ : state) {
    FileSet files;
    RunState run;
    openFileSet(set.fs(), files, run);
    benchmark::DoNotOptimize(run.indexCount);
  }
}
BENCHMARK(BM_OpenFullSet)->Unit(benchmark::kMillisecond);

void BM_OpenFullSetWithItsIndexLost(benchmark::State& state) {
  FullSet set;
  for (auto _ : state) {
    // Deleting the index again before each pass, off the clock, is what makes every timed opening
    // a rebuild; otherwise only the first would find it gone.
    state.PauseTiming();
    set.loseIndex();
    state.ResumeTiming();
    FileSet files;
    RunState run;
    openFileSet(set.fs(), files, run);
    if (run.indexCount != kMaxRecords) state.SkipWithError("the index was not rebuilt");
  }
}
BENCHMARK(BM_OpenFullSetWithItsIndexLost)->Unit(benchmark::kMillisecond);

void BM_AppendLabelDurably(benchmark::State& state) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("maildeck-bench-" + std::to_string(std::random_device{}()));
  // The block that follows ends the life of the context and file system before remove_all deletes
  // the directory under them.
  std::filesystem::create_directories(dir);
  {
    PosixFileSystem fs(dir.string());
    FakeTerminal terminal;
    testing::TestContext t(terminal, fs);
    openFileSet(fs, t.files, t.state);
    LabelRecord label = LabelRecord::blank();
    label.set(LabelRecord::kLabelKind, "L");
    for (auto _ : state) {
      if (t.state.labelCount >= kMaxRecords) {
        state.PauseTiming();
        // Both counts go back together to 1, the header record alone, so that labels and index
        // entries stay in step.
        t.state.labelCount = t.state.indexCount = 1;  // write over the same records again
        state.ResumeTiming();
      }
      appendLabel(t.ctx, label);
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AppendLabelDurably)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace maildeck
