// The export beside its baseline in the same run, on one thread, on a full
// set of 32,767 records (32,766 labels, a third address labels, the index in
// shuffled order as after sorting) on the disk:
//  - BM_ExportCommand/csv and /vcard: `maildeck export -o FILE` as the command
//    line runs it: the set opened for reading, every label read, made a
//    contact and written, the file flushed and put in place;
//  - BM_ExportBaseline/csv and /vcard: read the set's two files and write and
//    flush as many bytes as that export writes (through the same output, so
//    the flushes and the rename are the same).
// The goal: the command at most 4 times its baseline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <random>
#include <sstream>
#include <string>

#include "bench/bench_sets.h"
#include "data/file_set.h"
#include "app/batch.h"
#include "platform/posix_files.h"
#include "platform/streams.h"
#include "testing/harness.h"

namespace maildeck {
namespace {

using L = LabelRecord;

// The full set, made once.
const testing::TempDir& fullSet() {
  static const testing::TempDir* dir = [] {
    auto* d = new testing::TempDir;
    PosixFileSystem fs(d->path().string());
    std::mt19937 rng(11);
    const char* first[] = {"John", "Mary", "Zo\x89", "Ahmed", "Siobh\xA0n", "Kenji", "Anna"};
    const char* last[] = {"Smith", "O'Brien", "M\x81ller", "Nakamura", "Lee", ("Garc\xA1" "a")};
    std::vector<LabelRecord> labels = bench::fullSetLabels([&](int n) {
      LabelRecord label = LabelRecord::blank();
      if (n % 3 == 0) {
        label.set(L::kLabelKind, "A");
        label.set(L::kFirstName, first[rng() % 7]);
        label.set(L::kInitial, n % 2 ? "Q" : " ");
        label.set(L::kLastName, last[rng() % 6]);
        label.set(L::kCompany, n % 4 ? "Acme, Inc." : "");
        label.set(L::kAddress1, std::to_string(rng() % 9999) + " Main Street");
        label.set(L::kCity, "Springfield");
        label.set(L::kState, "IL");
        label.set(L::kZipCode, std::to_string(10000 + rng() % 89999));
        label.set(L::kTitle, label.get(L::kLastName).substr(0, 8) + label.get(L::kFirstName).substr(0, 3));
      } else {
        label.set(L::kLabelKind, "L");
        for (int i = 1; i <= 5; ++i)
          label.set(L::textLine(i), "Line " + std::to_string(i) + " of label " + std::to_string(n));
        label.set(L::kTitle, "T" + std::to_string(n));
      }
      label.set(L::kDeleteMark, " ");
      label.set(L::kPhone1, "555-" + std::to_string(1000 + n % 9000));
      label.set(L::kDate1, n % 5 ? "19800229" : "01/02/26");
      label.set(L::kAssociate, "Associate " + std::to_string(n));
      label.set(L::kComment1, "Met at the fair, with a comma");
      label.set(L::kCategoryFlags, n % 2 ? "TFT      " : "FT       ");
      return label;
    });
    std::vector<int> order(labels.size());
    std::iota(order.begin(), order.end(), 2);
    std::shuffle(order.begin(), order.end(), rng);
    bench::layFullSet(fs, labels, order);
    FileSet files;
    RunState run;
    openFileSet(fs, files, run);
    HeaderRecord header = files.readHeader();
    header.set(HeaderRecord::categoryName(1), "Friends");
    header.set(HeaderRecord::categoryName(2), "Clients");
    files.writeHeader(header);
    return d;
  }();
  return *dir;
}

const char* formatOf(const benchmark::State& state) { return state.range(0) ? "vcard" : "csv"; }

// Runs the export command on the full set; gives the bytes it wrote.
size_t exportCommand(benchmark::State& state) {
  const testing::TempDir& dir = fullSet();
  PosixFileSystem fs(dir.path().string());
  std::ostringstream out, err;
  BatchEnv env{fs, openByteSource, openByteSink, out, err, false, sameFile};
  std::string file = (dir.path() / "out").string();
  if (runBatch({"export", "--format", formatOf(state), "-o", file}, env) != kExitOk ||
      err.str().find("exported 32766 labels") == std::string::npos)
    state.SkipWithError(("the export failed: " + err.str()).c_str());
  // Its size only: reading the file back is no part of the command.
  return static_cast<size_t>(std::filesystem::file_size(dir.path() / "out"));
}

void BM_ExportCommand(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) bytes = exportCommand(state);
  state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ExportCommand)->Arg(0)->Arg(1)->ArgName("vcard")->Unit(benchmark::kMillisecond);

void BM_ExportBaseline(benchmark::State& state) {
  const size_t bytes = exportCommand(state);  // set up before the timed rounds
  const std::string block(64 * 1024, 'x');
  std::string file = (fullSet().path() / "baseline").string();
  for (auto _ : state) {
    std::vector<char> buffer(64 * 1024);
    size_t read = 0;
    for (const char* name : {"DECK.PPU", "DECK.PND"}) {
      std::unique_ptr<ByteSource> in = openByteSource((fullSet().path() / name).string());
      while (size_t got = in->read(buffer)) read += got;
    }
    benchmark::DoNotOptimize(read);
    std::unique_ptr<ByteSink> out = openByteSink(file);
    for (size_t left = bytes; left > 0; left -= std::min(left, block.size()))
      out->write(std::string_view(block).substr(0, std::min(left, block.size())));
    out->commit();
  }
  state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ExportBaseline)->Arg(0)->Arg(1)->ArgName("vcard")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace maildeck
