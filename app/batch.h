#pragma once

#include <string>
#include <vector>

#include "exchange/commands.h"

namespace maildeck {

// Runs one batch command with its options: "import FILE...", "export",
// "sheets" or "print"; args are the program's arguments after its name.
// Gives the exit status.
int runBatch(const std::vector<std::string>& args, BatchEnv& env);

// The set name as the change of label file takes it: its file part upper
// case, at most 24 characters. Empty when the name cannot be used.
std::string batchSetName(const std::string& typed);

// Whether the output path names one of the set's own files (spelt another
// way, or through a link), which no command may replace.
bool isFileOfSet(BatchEnv& env, const std::string& output, const std::string& base);

// The real program's batch mode, on the disk and the standard streams.
int runBatchMain(int argc, char** argv);

}  // namespace maildeck
