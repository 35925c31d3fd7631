#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/streams.h"

namespace CLI {
class App;
}  // namespace CLI

namespace maildeck {

// What the batch commands work with; the real program gives the disk, the
// standard streams and the terminal, a test gives fakes.
struct BatchEnv {
  FileSystem& fs;
  std::function<std::unique_ptr<ByteSource>(const std::string&)> openInput;
  std::function<std::unique_ptr<ByteSink>(const std::string&)> openOutput;
  std::ostream& out;
  std::ostream& err;
  bool errIsTerminal = false;
  // Whether two paths lead to one file; by default when they are spelt alike.
  std::function<bool(const std::string&, const std::string&)> sameFile =
      [](const std::string& a, const std::string& b) { return a == b; };
};

// Exit statuses of the batch commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Batch commands from a layer above this one (the label sheets' "sheets" and
// "print", which run the printing code): they add themselves to the command
// line, and the one named runs here.
class BatchCommands {
 public:
  virtual ~BatchCommands() = default;
  // Whether the command line named one of them.
  virtual bool parsed() const = 0;
  // Runs the one named on the set `base`; gives the exit status.
  virtual int run(BatchEnv& env, const std::string& base) = 0;
};
// Adds such commands to the command line being built.
using AddBatchCommands = std::function<std::unique_ptr<BatchCommands>(CLI::App&)>;

// Runs "import FILE..." or "export", or one of the commands `more` adds, with
// their options; args are the program's arguments after its name. Gives the
// exit status.
int runBatch(const std::vector<std::string>& args, BatchEnv& env,
             const AddBatchCommands& more = {});

// The set name as the change of label file takes it: its file part upper
// case, at most 24 characters. Empty when the name cannot be used.
std::string batchSetName(const std::string& typed);

// The real program's batch mode, on the disk and the standard streams.
int runBatchMain(int argc, char** argv, const AddBatchCommands& more);

}  // namespace maildeck
