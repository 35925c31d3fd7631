// "maildeck zips" over a full label file set of many ZIP codes, on the real
// file system: the counts should come in well under 0.2 s. Beside it, the same
// set printed in ZIP order and in index order to the line printer's file, for
// what the ordering adds to a run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include "app/zips_command.h"
#include "bench/bench_sets.h"
#include "data/file_set.h"
#include "platform/posix_files.h"
#include "platform/real_devices.h"
#include "platform/streams.h"
#include "printing/line_printer.h"
#include "printing/mailing_list.h"
#include "testing/fakes.h"
#include "testing/test_context.h"

namespace maildeck {
namespace {

namespace fs = std::filesystem;

class IdleTerminal : public Terminal {
 public:
  void present(const Screen&) override {}
  std::optional<Key> readKey(double) override { return std::nullopt; }
};

// 32,766 address labels over some 3,000 ZIP codes in no order, a third with a
// +4, one in fifty without a ZIP.
LabelRecord labelFor(int n) {
  LabelRecord label;
  const std::string s = std::to_string(n);
  label.set(LabelRecord::kTitle, "LABEL" + s);
  label.set(LabelRecord::kLabelKind, "A");
  label.set(LabelRecord::kDeleteMark, " ");
  label.set(LabelRecord::kLastName, "lastname" + s);
  label.set(LabelRecord::kAddress1, s + " Long Street");
  label.set(LabelRecord::kCity, "springfield");
  label.set(LabelRecord::kState, "il");
  char zip[16];
  std::snprintf(zip, sizeof zip, "%05d", 10000 + (n * 7919) % 3001 * 29);
  std::string z = zip;
  if (n % 3 == 0) z += "-" + std::to_string(1000 + n % 9000);
  if (n % 50 == 0) z = "";
  label.set(LabelRecord::kZipCode, z);
  return label;
}

class ZipSet {
 public:
  ZipSet()
      : dir_(fs::temp_directory_path() /
             ("maildeck-zips-bench-" + std::to_string(std::random_device{}()))),
        fs_((fs::create_directories(dir_), dir_.string())),
        t_(terminal_, fs_) {
    bench::layFullSet(fs_, bench::fullSetLabels(labelFor));
  }
  ~ZipSet() { fs::remove_all(dir_); }

  PosixFileSystem& files() { return fs_; }
  testing::TestContext& context() { return t_; }
  std::string lptPath() const { return (dir_ / "LPT1").string(); }

 private:
  fs::path dir_;
  PosixFileSystem fs_;
  IdleTerminal terminal_;
  testing::TestContext t_;
};

ZipSet& zipSet() {
  static ZipSet set;
  return set;
}

void BM_ZipsOnAFullSet(benchmark::State& state) {
  ZipSet& set = zipSet();
  for (auto _ : state) {
    std::ostringstream out, err;
    BatchEnv env{set.files(), openByteSource, openByteSink, out, err};
    if (runZips(env, "DECK", ZipsRequest{}) != kExitOk) state.SkipWithError(err.str().c_str());
    benchmark::DoNotOptimize(out.str().size());
  }
  state.SetItemsProcessed(state.iterations() * (kMaxRecords - 1));
}
BENCHMARK(BM_ZipsOnAFullSet)->Unit(benchmark::kMillisecond);

void runTo(benchmark::State& state, PrintOrder order) {
  ZipSet& set = zipSet();
  testing::TestContext& t = set.context();
  openFileSet(set.files(), t.files, t.state);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(set.lptPath());
    state.ResumeTiming();
    LptPrinter lpt(set.lptPath());
    Context ctx{t.console, t.speaker, lpt, set.files(), t.files, t.state, t.screenState,
                t.spooler, t.printerSettings, t.setStates};
    LinePrinter out(ctx);
    benchmark::DoNotOptimize(printMailingList(ctx, out, Selection{}, RunOrder{order, 3}));
  }
  t.files.close();
  state.SetItemsProcessed(state.iterations() * (kMaxRecords - 1));
}

void BM_WholeListInZipOrderToAFile(benchmark::State& state) { runTo(state, PrintOrder::Zip); }
void BM_WholeListInIndexOrderToAFile(benchmark::State& state) { runTo(state, PrintOrder::Index); }
BENCHMARK(BM_WholeListInZipOrderToAFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeListInIndexOrderToAFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace maildeck
