// A whole-list run over a full label file, printed to a plain file, beside the
// same bytes written straight to a file, one write a label as the run writes
// them (and one write a line, as the run once did): the run should be bound by
// the printer, not by the program.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_sets.h"
#include "data/file_set.h"
#include "platform/posix_files.h"
#include "platform/real_devices.h"
#include "printing/label_printing.h"
#include "printing/line_printer.h"
#include "printing/mailing_list.h"
#include "testing/fakes.h"
#include "testing/test_context.h"

namespace maildeck {
namespace {

namespace fs = std::filesystem;

// Like the real terminal with nothing typed: an unchanged screen costs nothing
// to present, and no key is waiting.
class IdleTerminal : public Terminal {
 public:
  void present(const Screen&) override {}
  std::optional<Key> readKey(double) override { return std::nullopt; }
};

// Every record a label: 32,766 address labels after the header record.
class FullSet {
 public:
  FullSet()
      : dir_(fs::temp_directory_path() /
             ("maildeck-bench-" + std::to_string(std::random_device{}()))),
        fs_((fs::create_directories(dir_), dir_.string())),
        t_(terminal_, fs_) {
    bench::layFullSet(fs_, bench::fullSetLabels([](int n) {
      LabelRecord label;
      std::string s = std::to_string(n);
      label.set(LabelRecord::kTitle, "LABEL" + s);
      label.set(LabelRecord::kLabelKind, "A");
      label.set(LabelRecord::kDeleteMark, " ");
      label.set(LabelRecord::kFirstName, "first" + s);
      label.set(LabelRecord::kInitial, n % 3 == 0 ? " " : "q");
      label.set(LabelRecord::kLastName, "lastname" + s);
      label.set(LabelRecord::kCompany, n % 2 == 0 ? "company " + s : "");
      label.set(LabelRecord::kAddress1, s + " Long Street");
      label.set(LabelRecord::kAddress2, n % 5 == 0 ? "suite " + s : "");
      label.set(LabelRecord::kCity, "springfield");
      label.set(LabelRecord::kState, "il");
      label.set(LabelRecord::kZipCode, "62704");
      return label;
    }));
    openFileSet(fs_, t_.files, t_.state);
  }
  ~FullSet() {
    t_.files.close();
    fs::remove_all(dir_);
  }

  std::string lptPath() const { return (dir_ / "LPT1").string(); }
  void removePrinted() { fs::remove(lptPath()); }

  // A Context printing on the real printer adapter.
  Context contextFor(Printer& printer) {
    return Context{t_.console, t_.speaker, printer, fs_, t_.files, t_.state, t_.screenState,
                   t_.spooler, t_.printerSettings, t_.setStates};
  }

  // The lines the run prints, built up front, a label's lines together.
  std::vector<std::vector<std::string>> allLabels() {
    std::vector<std::vector<std::string>> labels;
    for (int n = 2; n <= kMaxRecords; ++n) {
      std::vector<std::string>& lines = labels.emplace_back();
      for (std::string& l : labelBodyLines(t_.files.readLabel(RecordNumber(n)), "")) {
        lines.push_back(printableLine(l) + "\r\n");
      }
    }
    return labels;
  }

 private:
  fs::path dir_;
  PosixFileSystem fs_;
  IdleTerminal terminal_;
  testing::TestContext t_;
};

FullSet& fullSet() {
  static FullSet set;
  return set;
}

void BM_WholeListRunToAFile(benchmark::State& state) {
  FullSet& set = fullSet();
  for (auto _ : state) {
    state.PauseTiming();
    set.removePrinted();
    state.ResumeTiming();
    LptPrinter lpt(set.lptPath());
    Context ctx = set.contextFor(lpt);
    LinePrinter out(ctx);
    benchmark::DoNotOptimize(printMailingList(ctx, out, Selection{}));
  }
  state.SetItemsProcessed(state.iterations() * (kMaxRecords - 1));
}
BENCHMARK(BM_WholeListRunToAFile)->Unit(benchmark::kMillisecond);

// The bytes of the run written straight to the printer's file, one write() a
// piece, to a file opened for appending.
void writeEach(benchmark::State& state, const std::vector<std::string>& pieces) {
  FullSet& set = fullSet();
  for (auto _ : state) {
    state.PauseTiming();
    set.removePrinted();
    state.ResumeTiming();
    int fd = ::open(set.lptPath().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    for (const std::string& p : pieces) benchmark::DoNotOptimize(::write(fd, p.data(), p.size()));
    ::close(fd);
  }
  state.SetItemsProcessed(state.iterations() * (kMaxRecords - 1));
}

// The floor: one write() a label.
void BM_SameBytesOneWriteALabel(benchmark::State& state) {
  std::vector<std::string> labels;
  for (const std::vector<std::string>& lines : fullSet().allLabels()) {
    std::string& bytes = labels.emplace_back();
    for (const std::string& l : lines) bytes += l;
  }
  writeEach(state, labels);
}
BENCHMARK(BM_SameBytesOneWriteALabel)->Unit(benchmark::kMillisecond);

// One write() a line.
void BM_SameLinesOneWriteEach(benchmark::State& state) {
  std::vector<std::string> lines;
  for (const std::vector<std::string>& label : fullSet().allLabels()) {
    lines.insert(lines.end(), label.begin(), label.end());
  }
  writeEach(state, lines);
}
BENCHMARK(BM_SameLinesOneWriteEach)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace maildeck
