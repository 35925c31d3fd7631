#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "exchange/exporter.h"
#include "exchange/stored_form.h"
#include "exchange/text.h"
#include "platform/files.h"
#include "platform/state_file.h"
#include "platform/streams.h"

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
  // What the full-screen program keeps for the user about a set (the pairs the
  // duplicates walk marked as two people); none when null.
  SetStateFiles* setStateFiles = nullptr;
};

// Exit statuses of the batch commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// What every batch command says of a set another program holds (its name
// as messages show it).
std::string setInUseMessage(const std::string& shownBase);

// How an import reads its files.
struct ImportOptions {
  bool dryRun = false;  // show what would be filed and write nothing
  // The files' encoding where no byte-order mark says; else each file's own
  // tells (InputDecoder).
  std::optional<Encoding> encoding;
  DateOrder dates = DateOrder::MonthFirst;  // of dates with the year last
  // Files no record the duplicate finder groups with a live label of the set
  // or with a record filed before it (counted, not a failure).
  bool skipDuplicates = false;
};

// "import": files the contacts of the files (CSV or vCard, "-" standard
// input) into the set `base` as new labels, or with dryRun shows what would
// be filed. With skipDuplicates a record the duplicate finder pairs with a
// live label, or with a record filed before it, is counted and not filed (a
// dry run lists which, and what it duplicates). Gives the exit status: kExitOk
// only when every record was filed or skipped as a duplicate.
int runImport(BatchEnv& env, const std::string& base, const std::vector<std::string>& paths,
              const ImportOptions& options);

// "export": the set's live labels in index order, written to `output` ("-"
// standard output) in the format. Gives the exit status.
int runExport(BatchEnv& env, const std::string& base, ExportFormat format,
              const std::string& output);

}  // namespace maildeck
