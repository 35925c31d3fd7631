#pragma once

#include <optional>
#include <string>
#include <vector>

#include "exchange/commands.h"

namespace maildeck {

// What "maildeck print" was given on its command line.
struct PrintRequest {
  std::string sheet;
  std::string stock = "one-across";
  std::string categories;
  bool categoriesGiven = false;  // even as an empty list, which is refused
  bool all = false;
  int firstCell = 1;
  std::string offset;
  bool outline = false;
  bool alignmentPage = false;  // one page of cell edges, numbers and marks, no labels
  std::string output;
  std::string queue;
  std::string order = "index";  // index or zip
  std::string breakDigits;      // 3 or 5, with ZIP order
  bool breakGiven = false;      // no breaks without it
};

// "1,3" as a flag string from category 1 up to the highest: "TFT"; nothing
// when the list is not digits 1 to 9 with commas between.
std::optional<std::string> categoryChoice(const std::string& list);

// "maildeck sheets [WORD]": the sheet templates (those that mention the word).
int listSheets(BatchEnv& env, const std::string& filter);

// "maildeck print": the set's labels onto sheets, as a PDF file or to a print
// queue. Gives the exit status.
int runPrint(BatchEnv& env, const std::string& base, const PrintRequest& request);

}  // namespace maildeck
