#pragma once

#include <optional>
#include <string>
#include <vector>

#include "exchange/commands.h"
#include "platform/devices.h"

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
  // --- Intelligent Mail barcodes ---
  // Any of these prints a barcode with each label; the fields not given come
  // from the settings file, and those given are kept there.
  bool imb = false;
  std::string imbMailerId, imbService, imbBarcodeId, imbPlace;
  bool imbHumanReadable = false;
  bool barcodes() const {
    return imb || imbHumanReadable || !imbMailerId.empty() || !imbService.empty() ||
           !imbBarcodeId.empty() || !imbPlace.empty();
  }
  // --- end of the barcode options ---
};

// "1,3" as a flag string from category 1 up to the highest: "TFT"; nothing
// when the list is not digits 1 to 9 with commas between.
std::optional<std::string> categoryChoice(const std::string& list);

// "maildeck sheets [WORD]": the sheet templates (those that mention the word).
int listSheets(BatchEnv& env, const std::string& filter);

// "maildeck print": the set's labels onto sheets, as a PDF file or to a print
// queue. Gives the exit status. With barcodes, `settings` is the user's settings
// file: the barcode's fields and the next serial number are read from it and
// kept in it after the run (also after a run that failed part way, so that
// the serial numbers it used are never used again).
int runPrint(BatchEnv& env, const std::string& base, const PrintRequest& request,
             SettingsFile* settings = nullptr);

}  // namespace maildeck
