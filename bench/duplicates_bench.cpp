// The duplicate finder, on made-up lists (testing/people_generator) of
// people some of whom are on it more than once:
//  - BM_DuplicateQuality: pairwise precision and recall of the groups found
//    in a full set, against who each label really is (the goal: precision
//    at least 0.99, recall at least 0.95);
//  - BM_DuplicatesCommand/N: `maildeck duplicates` on sets on the disk of
//    1,024 to 32,766 labels, run as the command line runs it in this process
//    (the fitted complexity is printed as _BigO: the goal is close to N);
//  - BM_DuplicatesProcess and BM_PlainReadProcess: the real program listing
//    a full set, as a whole process of its own, beside `cat` reading the
//    set's two files, each with the peak memory of its process (peak_rss_MB;
//    the goal: the listing within 1 s and 32 MB).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <map>
#include <sstream>

#include "app/batch.h"
#include "bench/bench_sets.h"
#include "dedupe/finder.h"
#include "platform/posix_files.h"
#include "platform/streams.h"
#include "testing/harness.h"
#include "testing/people_generator.h"

namespace maildeck {
namespace {

constexpr int kFullSet = kMaxRecords - 1;
constexpr uint32_t kSeed = 25;

// A set of `labels` made-up labels on the disk, made once for each size.
const testing::TempDir& setOnDisk(int labels) {
  static std::map<int, testing::TempDir*> sets;
  testing::TempDir*& dir = sets[labels];
  if (dir == nullptr) {
    dir = new testing::TempDir;
    PosixFileSystem fs(dir->path().string());
    bench::layFullSet(fs, testing::generatePeople(labels, kSeed).labels);
  }
  return *dir;
}

void BM_DuplicateQuality(benchmark::State& state) {
  const testing::GeneratedList list = testing::generatePeople(kFullSet, kSeed);
  testing::PairQuality q;
  for (auto _ : state) {
    DuplicateIndex index;
    for (const LabelRecord& label : list.labels) index.add(LabelForm(label));
    std::vector<std::vector<int>> groups;
    for (const DuplicateGroup& g : groupPairs(index, index.pairs())) groups.push_back(g.members);
    q = testing::pairQuality(groups, list.personOf);
  }
  state.counters["precision"] = q.precision();
  state.counters["recall"] = q.recall();
  state.counters["true_pairs"] = static_cast<double>(q.truePairs);
  state.counters["found_pairs"] = static_cast<double>(q.foundPairs);
}
BENCHMARK(BM_DuplicateQuality)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DuplicatesCommand(benchmark::State& state) {
  const int labels = static_cast<int>(state.range(0));
  const testing::TempDir& dir = setOnDisk(labels);
  PosixFileSystem fs(dir.path().string());
  for (auto _ : state) {
    std::ostringstream out, err;
    BatchEnv env{fs, openByteSource, openByteSink, out, err, false, sameFile};
    if (runBatch({"duplicates"}, env) != kExitOk) state.SkipWithError(err.str().c_str());
  }
  state.SetComplexityN(labels);
  state.SetItemsProcessed(state.iterations() * labels);
}
BENCHMARK(BM_DuplicatesCommand)
    ->Arg(1000)
    ->Arg(4096)
    ->Arg(16384)
    ->Arg(kFullSet)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A process forked from this one starts with this one's memory, which its
// peak then counts even after it runs another program. So the program to
// measure is started from a fresh start of this benchmark's own program
// (which has made nothing yet): asked to by the variable, that start runs
// the command its arguments give and writes its peak (in kB) to the file
// descriptor the variable names, before any benchmark is made.
const bool kMeasuringOnly = [] {
  const char* fd = std::getenv("MAILDECK_BENCH_MEASURE");
  if (fd == nullptr) return false;
  std::ifstream cmdline("/proc/self/cmdline");
  std::vector<std::string> argv;
  for (std::string arg; std::getline(cmdline, arg, '\0');) argv.push_back(arg);
  std::vector<char*> args;
  for (size_t i = 1; i < argv.size(); ++i) args.push_back(argv[i].data());
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  const bool ran = pid > 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) &&
                   WEXITSTATUS(status) == 0;
  const std::string peak = std::to_string(ran ? usage.ru_maxrss : -1);
  if (write(std::atoi(fd), peak.data(), peak.size()) < 0) _exit(1);
  _exit(0);
}();

// Runs a program in the folder with its output thrown away; gives its peak
// resident memory in MB, or a negative number when it failed.
double runProcess(const std::filesystem::path& folder, const std::vector<std::string>& argv) {
  int report[2];
  if (pipe(report) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    if (chdir(folder.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    setenv("MAILDECK_BENCH_MEASURE", std::to_string(report[1]).c_str(), 1);
    std::vector<char*> args{const_cast<char*>("measure")};
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv("/proc/self/exe", args.data());
    _exit(127);
  }
  close(report[1]);
  char text[32] = {};
  const ssize_t got = read(report[0], text, sizeof text - 1);
  close(report[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || got <= 0) return -1;
  const double kb = std::atof(text);
  return kb < 0 ? -1 : kb / 1024;
}

// The program built beside this benchmark.
std::string program() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "maildeck").string();
}

void processBenchmark(benchmark::State& state, const std::vector<std::string>& argv) {
  const testing::TempDir& dir = setOnDisk(kFullSet);
  double peak = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    peak = runProcess(dir.path(), argv);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (peak < 0) state.SkipWithError(("failed: " + argv[0]).c_str());
  }
  state.counters["peak_rss_MB"] = peak;
}

void BM_DuplicatesProcess(benchmark::State& state) { processBenchmark(state, {program(), "duplicates"}); }
BENCHMARK(BM_DuplicatesProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PlainReadProcess(benchmark::State& state) {
  processBenchmark(state, {"cat", "DECK.PPU", "DECK.PND"});
}
BENCHMARK(BM_PlainReadProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace maildeck
