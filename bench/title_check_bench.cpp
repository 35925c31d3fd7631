// How long the free-style title check takes over a full label file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "bench/bench_sets.h"
#include "data/file_set.h"
#include "entry/filing.h"
#include "platform/posix_files.h"
#include "testing/test_context.h"

namespace maildeck {
namespace {

class FullLabelFile {
 public:
  // Members are initialised in declaration order, and each needs the ones before it: the path, the
  // file system in the directory just created, then the context built on the terminal and file
  // system.
  FullLabelFile()
      : dir_(std::filesystem::temp_directory_path() /
             ("maildeck-bench-" + std::to_string(std::random_device{}()))),
        fs_((std::filesystem::create_directories(dir_), dir_.string())),
        t_(terminal_, fs_) {
    bench::layFullSet(fs_, bench::fullSetLabels([](int n) {
      LabelRecord label = LabelRecord::blank();
      label.set(LabelRecord::kLabelKind, "L");
      label.set(LabelRecord::kTitle, "T" + std::to_string(n));
      return label;
    }));
    openFileSet(fs_, files_, state_);
  }
  // Members are destroyed only after this body has run, so the files are closed by hand before
  // their directory goes.
  ~FullLabelFile() {
    files_.close();
    std::filesystem::remove_all(dir_);
  }
  Context& ctx() { return t_.ctx; }

 private:
  std::filesystem::path dir_;
  PosixFileSystem fs_;
  FakeTerminal terminal_;
  testing::TestContext t_;
  // These refer into t_, so opening through them fills the same context that ctx() hands out. They
  // must be declared after t_.
  FileSet& files_ = t_.files;
  RunState& state_ = t_.state;
};

void BM_TitleCheckOverFullFile(benchmark::State& state) {
  FullLabelFile file;
  for (auto _ : state) {
    // Each stored title is "T" and a number, so this one matches none and no early hit can shorten
    // the check.
    benchmark::DoNotOptimize(titleInUse(file.ctx(), "NOT THERE"));
  }
  state.SetItemsProcessed(state.iterations() * kMaxRecords);
}
BENCHMARK(BM_TitleCheckOverFullFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace maildeck
