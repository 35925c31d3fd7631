#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "exchange/batch.h"

namespace maildeck {

// The batch commands of label sheets: "sheets" lists the sheet templates,
// "print" prints the set's labels onto sheets as a PDF file or to a print queue.
class PrintCommands : public BatchCommands {
 public:
  // Adds both commands and their options to the command line.
  explicit PrintCommands(CLI::App& app);
    bool parsed() const override;
  int run(BatchEnv& env, const std::string& base) override;

 private:
  CLI::App* sheets_;
  CLI::App* print_;
  std::string filter_;
  std::string sheet_;
  std::string stock_ = "one-across";
  std::string categories_;
  bool all_ = false;
  int firstCell_ = 1;
  std::string offset_;
  bool outline_ = false;
  std::string output_;
  std::string queue_;
};

// For runBatch: the label sheets' commands on its command line.
std::unique_ptr<BatchCommands> addPrintCommands(CLI::App& app);

}  // namespace maildeck
