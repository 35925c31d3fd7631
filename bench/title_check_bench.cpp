// How long the free-style title check takes over a full label file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "data/file_set.h"
#include "entry/filing.h"
#include "platform/posix_files.h"
#include "testing/test_context.h"

namespace maildeck {
namespace {

class FullLabelFile {
 public:
  explicit FullLabelFile(int records)
      : dir_(std::filesystem::temp_directory_path() /
             ("maildeck-bench-" + std::to_string(std::random_device{}()))),
        fs_((std::filesystem::create_directories(dir_), dir_.string())),
        t_(terminal_, fs_) {
    openFileSet(fs_, files_, state_);
    LabelRecord label = LabelRecord::blank();
    label.set(LabelRecord::kLabelKind, "L");
    for (int n = 2; n <= records; ++n) {
      label.set(LabelRecord::kTitle, "T" + std::to_string(n));
      files_.writeLabel(RecordNumber(n), label);
    }
    state_.labelCount = files_.labelRecordCount();
  }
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
  FileSet& files_ = t_.files;
  RunState& state_ = t_.state;
};

void BM_TitleCheckOverFullFile(benchmark::State& state) {
  FullLabelFile file(kMaxRecords);
  for (auto _ : state) {
    benchmark::DoNotOptimize(titleInUse(file.ctx(), "NOT THERE"));
  }
  state.SetItemsProcessed(state.iterations() * kMaxRecords);
}
BENCHMARK(BM_TitleCheckOverFullFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace maildeck
