// The import beside its baseline in the same run, on one thread:
//  - BM_ImportBaseline: read a CSV file of 30,000 contacts from the disk
//    256 KB at a time, parse it with libcsv alone (callbacks that only
//    count), and write and flush a label file of the size the import makes;
//  - BM_ImportCommand: `maildeck import` of that file into a new set on the
//    disk, as the command line runs it (the goal: at most 3 times the
//    baseline);
//  - BM_ImportInMemory: the same into a set in memory, the program's own work.
//  - BM_ImportSkippingDuplicates: `maildeck import --skip-duplicates` of the
//    same file into a new set, every record compared before it is filed;
//  - BM_ImportAgainSkippingDuplicates: `maildeck import --skip-duplicates` of
//    30,000 made-up people (testing/people_generator) into the full set they
//    were exported from, every record skipped (the goal for both: at most
//    twice BM_ImportCommand).
// BM_LongHeaderRow and BM_WideHeaderRow read files whose header row is one
// line of 1 to 16 MB (one long name; many short ones): their time grows with
// the length, no faster (the fitted complexity is printed as _BigO, with its
// error as _RMS).
#include <benchmark/benchmark.h>
#include <csv.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include "data/file_set.h"
#include "app/batch.h"
#include "bench/bench_sets.h"
#include "exchange/csv_reader.h"
#include "exchange/importer.h"
#include "platform/posix_files.h"
#include "platform/streams.h"
#include "testing/harness.h"
#include "testing/memory_files.h"
#include "testing/people_generator.h"

namespace maildeck {
namespace {

constexpr int kContacts = 30000;
constexpr size_t kChunk = 256 * 1024;  // as the import command reads a file

// A spreadsheet export of 30,000 contacts, some quoted, some with accents.
const std::string& contactsCsv() {
  static const std::string csv = [] {
    std::mt19937 rng(7);
    const char* first[] = {"John", "Mary", "Zoë", "Ahmed", "Siobhán", "Kenji", "Anna", "Jürgen"};
    const char* last[] = {"Smith", "O'Brien", "Müller", "Nakamura", "Lee", "García", "Novak"};
    const char* city[] = {"Springfield", "Köln", "Cork", "Genève", "Austin", "Osaka"};
    std::string out =
        "First Name,Last Name,Company,Address,City,State,Zip,Phone,Mobile,Birthday,Notes,"
        "Groups\r\n";
    for (int i = 0; i < kContacts; ++i) {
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

// The file on the disk (read from the kernel's cache after the first round).
const testing::TempDir& csvOnDisk() {
  static const testing::TempDir* dir = [] {
    auto* d = new testing::TempDir;
    d->write("contacts.csv", contactsCsv());
    return d;
  }();
  return *dir;
}

std::string csvPath() { return (csvOnDisk().path() / "contacts.csv").string(); }

void BM_ImportBaseline(benchmark::State& state) {
  std::string path = csvPath();
  std::vector<uint8_t> block(size_t{1024} * FileSet::kLabelLength, 'x');
  for (auto _ : state) {
    state.PauseTiming();
    testing::TempDir out;
    PosixFileSystem fs(out.path().string());
    state.ResumeTiming();
    std::unique_ptr<ByteSource> source = openByteSource(path);
    std::string chunk(kChunk, '\0');
    csv_parser p;
    csv_init(&p, 0);
    size_t fields = 0;
    auto field = [](void*, size_t, void* data) { ++*static_cast<size_t*>(data); };
    while (size_t got = source->read(chunk))
      csv_parse(&p, chunk.data(), got, field, nullptr, &fields);
    csv_fini(&p, field, nullptr, &fields);
    csv_free(&p);
    benchmark::DoNotOptimize(fields);
    std::unique_ptr<RecordFile> labels = fs.openRecordFile("DECK.PPU", FileSet::kLabelLength);
    int records = kContacts + 1;
    for (int first = 1; first <= records; first += 1024) {
      size_t n = static_cast<size_t>(std::min(1024, records - first + 1));
      labels->writeRecord(first, std::span<const uint8_t>(block.data(), n * FileSet::kLabelLength));
    }
    labels->flush();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * contactsCsv().size()));
}
BENCHMARK(BM_ImportBaseline)->Unit(benchmark::kMillisecond);

void BM_ImportCommand(benchmark::State& state) {
  std::string path = csvPath();
  for (auto _ : state) {
    state.PauseTiming();
    testing::TempDir out;
    PosixFileSystem fs(out.path().string());
    std::ostringstream said, errors;
    BatchEnv env{fs, openByteSource, openByteSink, said, errors};
    state.ResumeTiming();
    int status = runBatch({"import", path}, env);
    if (status != kExitOk) state.SkipWithError(errors.str().c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * contactsCsv().size()));
}
BENCHMARK(BM_ImportCommand)->Unit(benchmark::kMillisecond);

void BM_ImportSkippingDuplicates(benchmark::State& state) {
  std::string path = csvPath();
  for (auto _ : state) {
    state.PauseTiming();
    testing::TempDir out;
    PosixFileSystem fs(out.path().string());
    std::ostringstream said, errors;
    BatchEnv env{fs, openByteSource, openByteSink, said, errors};
    state.ResumeTiming();
    int status = runBatch({"import", "--skip-duplicates", path}, env);
    if (status != kExitOk) state.SkipWithError(errors.str().c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * contactsCsv().size()));
}
BENCHMARK(BM_ImportSkippingDuplicates)->Unit(benchmark::kMillisecond);

// A full set of made-up people, and the export of the first 30,000 of them
// as `people.csv`, side by side.
const testing::TempDir& fullSetAndItsExport() {
  static const testing::TempDir* dir = [] {
    const std::vector<LabelRecord> people = testing::generatePeople(kMaxRecords - 1, 25).labels;
    testing::TempDir part;
    PosixFileSystem partFs(part.path().string());
    bench::layFullSet(partFs, std::vector<LabelRecord>(people.begin(), people.begin() + kContacts));
    auto* d = new testing::TempDir;
    std::ostringstream said, errors;
    BatchEnv env{partFs, openByteSource, openByteSink, said, errors};
    const std::string csv = (d->path() / "people.csv").string();
    if (runBatch({"export", "-o", csv}, env) != kExitOk) std::abort();
    PosixFileSystem fs(d->path().string());
    bench::layFullSet(fs, people);
    return d;
  }();
  return *dir;
}

void BM_ImportAgainSkippingDuplicates(benchmark::State& state) {
  const testing::TempDir& dir = fullSetAndItsExport();
  PosixFileSystem fs(dir.path().string());
  const std::string path = (dir.path() / "people.csv").string();
  for (auto _ : state) {
    std::ostringstream said, errors;
    BatchEnv env{fs, openByteSource, openByteSink, said, errors};
    int status = runBatch({"import", "--skip-duplicates", path}, env);
    if (status != kExitOk) state.SkipWithError(errors.str().c_str());
    if (said.str().find(": 30000 records skipped as duplicates\n") == std::string::npos)
      state.SkipWithError(said.str().c_str());
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
}
BENCHMARK(BM_ImportAgainSkippingDuplicates)->Unit(benchmark::kMillisecond);

void BM_ImportInMemory(benchmark::State& state) {
  const std::string& csv = contactsCsv();
  for (auto _ : state) {
    testing::MemoryFileSystem fs;
    FileSet files;
    RunState run;
    openFileSet(fs, files, run);
    std::ostringstream problems;
    LabelImporter importer(files, run, false, problems, nullptr, "bench.csv");
    auto reader = makeCsvReader(importer);
    for (size_t at = 0; at < csv.size(); at += kChunk)
      reader->feed(std::string_view(csv).substr(at, kChunk));
    reader->finish();
    importer.finish();
    if (importer.summary().filed != kContacts) state.SkipWithError("not every contact was filed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * csv.size()));
}
BENCHMARK(BM_ImportInMemory)->Unit(benchmark::kMillisecond);

// Reads a file of a header row and one row, in the pieces the import command
// reads.
void readHeaderRow(benchmark::State& state, const std::string& header) {
  std::string csv = header + "\nDoe,1\n";
  for (auto _ : state) {
    struct Count : ContactSink {
      int contacts = 0;
      void contact(const Contact&) override { ++contacts; }
      void problem(int, const std::string&, const std::string&) override {}
    } sink;
    auto reader = makeCsvReader(sink);
    for (size_t at = 0; at < csv.size(); at += kChunk)
      reader->feed(std::string_view(csv).substr(at, kChunk));
    reader->finish();
    if (sink.contacts != 1) state.SkipWithError("the row after the header was not read");
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * csv.size()));
}

// One name and one long field, which each separator tried but the comma
// takes as one name.
void BM_LongHeaderRow(benchmark::State& state) {
  readHeaderRow(state, "Last Name," + std::string(static_cast<size_t>(state.range(0)), 'x'));
}
BENCHMARK(BM_LongHeaderRow)
    ->RangeMultiplier(2)
    ->Range(1 << 20, 16 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// As many short names as fit, none of them known.
void BM_WideHeaderRow(benchmark::State& state) {
  std::string header = "Last Name";
  for (int i = 0; header.size() < static_cast<size_t>(state.range(0)); ++i)
    header += ",Extra " + std::to_string(i);
  readHeaderRow(state, header);
}
BENCHMARK(BM_WideHeaderRow)
    ->RangeMultiplier(2)
    ->Range(1 << 20, 16 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace maildeck
