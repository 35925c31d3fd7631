// Export beside its baseline in the same run (the import's are in
// import_bench.cpp):
//  - BM_ExportCsv and BM_ExportVcard (a full set of 32,767 labels) against
//    BM_SequentialReadOfSet (the label and index files read once, in blocks).
// The sets live in memory, so the figures are the program's own work; the
// OnDisk variants use a real file system (with its flushes, and reads from
// the kernel's cache), the FromDisk ones read the set from the disk itself.
// Export writes to a sink that only counts the bytes.
#include <benchmark/benchmark.h>

#include <random>
#include <sstream>
#include <string>

#include "data/file_set.h"
#include "exchange/csv_reader.h"
#include "exchange/exporter.h"
#include "exchange/importer.h"
#include "platform/posix_files.h"
#include "testing/harness.h"
#include "testing/memory_files.h"

namespace maildeck {
namespace {

// A spreadsheet export of 30,000 contacts, some quoted, some with accents.
const std::string& contactsCsv() {
  static const std::string csv = [] {
    std::mt19937 rng(7);
    const char* first[] = {"John", "Mary", "Zoë", "Ahmed", "Siobhán", "Kenji", "Anna", "Jürgen"};
    const char* last[] = {"Smith", "O'Brien", "Müller", "Nakamura", "Lee", "García", "Novak"};
    const char* city[] = {"Springfield", "Köln", "Cork", "Genève", "Austin", "Osaka"};
    std::string out =
        "First Name,Last "
        "Name,Company,Address,City,State,Zip,Phone,Mobile,Birthday,Notes,Groups\r\n";
    for (int i = 0; i < 30000; ++i) {
      out += first[rng() % 8];
      out += ',';
      out += last[rng() % 7];
      out += i % 3 ? ",\"Acme, Inc.\"," : ",Widgets Ltd,";
      out += i % 5 ? std::to_string(rng() % 9999) + " Main Street" : "\"1 Harbour Way\nSuite 200\"";
      out += ',';
      out += city[rng() % 6];
      out += ",TX," + std::to_string(10000 + rng() % 89999) + ",555-" +
             std::to_string(1000 + i % 9000) + ",+1 555 0" + std::to_string(100 + i % 900) +
             ",1980-02-29,";
      out += i % 4 ? "Met at the fair"
                   : "\"A longer note, with a comma, that wraps onto the second line\"";
      out += i % 2 ? ",Friends;Customers\r\n" : ",Work\r\n";
    }
    return out;
  }();
  return csv;
}

// A full set: the header and 32,766 address labels, sorted in reverse.
testing::MemoryFileSystem& fullSet() {
  static testing::MemoryFileSystem* fs = [] {
    auto* m = new testing::MemoryFileSystem;
    FileSet files;
    RunState run;
    openFileSet(*m, files, run);
    std::ostringstream problems;
    LabelImporter importer(files, run, false, problems, nullptr, "bench.csv");
    auto reader = makeCsvReader(importer);
    reader->feed(contactsCsv());
    std::string more = "First Name,Last Name,City\n";
    for (int i = 0; i < 2766; ++i) more += "Extra,Person" + std::to_string(i) + ",Town\n";
    reader->finish();
    auto second = makeCsvReader(importer);
    second->feed(more);
    second->finish();
    importer.finish();
    // The index in another order than the records, as after sorting.
    std::string index = m->bytes("DECK.PND");
    std::string reversed = index.substr(0, 16);
    for (size_t at = index.size() - 16; at >= 16; at -= 16) reversed += index.substr(at, 16);
    m->put("DECK.PND", reversed);
    return m;
  }();
  return *fs;
}

class NullSink : public ByteSink {
 public:
  void write(std::string_view bytes) override { written += bytes.size(); }
  void commit() override {}
  size_t written = 0;
};

// The full set's two files in a folder on disk (read from the page cache once
// the first round has run).
const testing::TempDir& fullSetOnDisk() {
  static const testing::TempDir* dir = [] {
    auto* d = new testing::TempDir;
    for (const char* name : {"DECK.PPU", "DECK.PND"}) d->write(name, fullSet().bytes(name));
    return d;
  }();
  return *dir;
}

// The set's pages dropped from the kernel's cache before each round, so the
// round reads them from the disk as the first export after a while does.
void dropSetFromCache(benchmark::State& state) {
  state.PauseTiming();
  for (const char* name : {"DECK.PPU", "DECK.PND"}) {
    if (!fullSetOnDisk().dropFromCache(name)) state.SkipWithError("the cache cannot be dropped");
  }
  state.ResumeTiming();
}

void sequentialRead(FileSystem& fs, benchmark::State& state, bool cold = false) {
  for (auto _ : state) {
    if (cold) dropSetFromCache(state);
    FileSet files;
    files.openLabels(fs, "DECK");
    files.openIndex(fs, "DECK");
    int labels = files.labelRecordCount();
    std::vector<uint8_t> index(static_cast<size_t>(files.indexRecordCount()) *
                               FileSet::kIndexLength);
    files.index().readRecord(1, index);
    size_t sum = index.size();
    for (int first = 1; first <= labels; first += 4096) {
      sum += files.readLabels(RecordNumber(first), std::min(4096, labels - first + 1)).size();
    }
    benchmark::DoNotOptimize(sum);
    if (labels != kMaxRecords) state.SkipWithError("the set is not full");
  }
}
void BM_SequentialReadOfSet(benchmark::State& state) { sequentialRead(fullSet(), state); }
BENCHMARK(BM_SequentialReadOfSet)->Unit(benchmark::kMillisecond);
void BM_SequentialReadOfSetOnDisk(benchmark::State& state) {
  PosixFileSystem fs(fullSetOnDisk().path().string());
  sequentialRead(fs, state);
}
BENCHMARK(BM_SequentialReadOfSetOnDisk)->Unit(benchmark::kMillisecond);
void BM_SequentialReadOfSetFromDisk(benchmark::State& state) {
  PosixFileSystem fs(fullSetOnDisk().path().string());
  sequentialRead(fs, state, true);
}
BENCHMARK(BM_SequentialReadOfSetFromDisk)->Unit(benchmark::kMillisecond);

void exportSetOf(FileSystem& fs, benchmark::State& state, ExportFormat format,
                 bool cold = false, size_t threads = 0) {
  for (auto _ : state) {
    if (cold) dropSetFromCache(state);
    FileSet files;
    files.openLabels(fs, "DECK");
    files.openIndex(fs, "DECK");
    NullSink sink;
    ExportSummary s =
        exportSet(files, files.labelRecordCount(), files.indexRecordCount(), format, sink, threads);
    benchmark::DoNotOptimize(sink.written);
    if (s.exported != kMaxRecords - 1) state.SkipWithError("not every label was exported");
    state.counters["output_bytes"] = static_cast<double>(sink.written);
  }
}
void BM_ExportCsv(benchmark::State& state) { exportSetOf(fullSet(), state, ExportFormat::Csv); }
void BM_ExportVcard(benchmark::State& state) {
  exportSetOf(fullSet(), state, ExportFormat::Vcard);
}
void BM_ExportCsvOnDisk(benchmark::State& state) {
  PosixFileSystem fs(fullSetOnDisk().path().string());
  exportSetOf(fs, state, ExportFormat::Csv);
}
void BM_ExportVcardOnDisk(benchmark::State& state) {
  PosixFileSystem fs(fullSetOnDisk().path().string());
  exportSetOf(fs, state, ExportFormat::Vcard);
}
void BM_ExportCsvFromDisk(benchmark::State& state) {
  PosixFileSystem fs(fullSetOnDisk().path().string());
  exportSetOf(fs, state, ExportFormat::Csv, true);
}
void BM_ExportVcardFromDisk(benchmark::State& state) {
  PosixFileSystem fs(fullSetOnDisk().path().string());
  exportSetOf(fs, state, ExportFormat::Vcard, true);
}
// The same work on one thread: what it costs in all.
void BM_ExportCsvOnOneThread(benchmark::State& state) {
  exportSetOf(fullSet(), state, ExportFormat::Csv, false, 1);
}
void BM_ExportVcardOnOneThread(benchmark::State& state) {
  exportSetOf(fullSet(), state, ExportFormat::Vcard, false, 1);
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCsvOnOneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportVcardOnOneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportVcard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCsvOnDisk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportVcardOnDisk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCsvFromDisk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportVcardFromDisk)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace maildeck
