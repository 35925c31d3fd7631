#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "app/print_command.h"
#include "printing/printer_settings.h"
#include "testing/exchange_helpers.h"
#include "testing/fakes.h"
#include "testing/memory_files.h"
#include "testing/pdf_text.h"
#include "testing/printing_helpers.h"
#include "testing/sheet_helpers.h"

namespace maildeck {
namespace {

using testing::AddressFields;
using testing::addressLabel;

LabelRecord withZip(int n, const std::string& zip) {
  return addressLabel(AddressFields{.title = "LEE" + std::to_string(n),
                                    .first = "Ann",
                                    .last = "Lee" + std::to_string(n),
                                    .address1 = "9 Elm Rd",
                                    .city = "York",
                                    .state = "NY",
                                    .zip = zip});
}

// "maildeck print" with barcodes over a set in memory, its settings file in
// memory too; "broken/" names a folder that cannot be written.
class PrintBarcodes : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::writeSet(fs, {withZip(1, "10001"), withZip(2, "10001-1234"), withZip(3, "H2X 1Y4"),
                           withZip(4, "60601")});
  }

  int print(PrintRequest request, const std::string& output = "labels.pdf") {
    out.str("");
    err.str("");
    request.sheet = request.sheet.empty() ? "letter-20" : request.sheet;
    request.output = output;
    BatchEnv env{fs,
                 [](const std::string& path) -> std::unique_ptr<ByteSource> {
                   throw IoError(ioerr::kPathNotFound, path, "no " + path);
                 },
                 [this](const std::string& path) -> std::unique_ptr<ByteSink> {
                   if (path.rfind("broken/", 0) == 0) {
                     throw IoError(ioerr::kPermissionDenied, path, "creating " + path);
                   }
                   return std::make_unique<testing::StringSink>(outputs[path]);
                 },
                 out,
                 err};
    return runPrint(env, "DECK", request, &settings);
  }

  static PrintRequest barcodes() {
    PrintRequest r;
    r.imbMailerId = "123456";
    r.imbService = "040";
    r.imbHumanReadable = true;
    return r;
  }

  // The serial numbers under the bars of a PDF, in the order of the cells.
  std::vector<std::string> serials(const std::string& output) {
    std::vector<std::string> found;
    for (const testing::PdfWord& w : testing::readPdfText(outputs[output]).words) {
      if (w.text.size() == 9 && w.text.rfind("00000", 0) == 0) found.push_back(w.text);
    }
    return found;
  }

  long long nextSerial() {
    return parsePrinterSettings(settings.text.value_or("")).settings.imbNextSerial;
  }

  testing::MemoryFileSystem fs;
  MemorySettingsFile settings;
  std::map<std::string, std::string> outputs;
  std::ostringstream out, err;
};

// The fields are given once and kept; the second run goes on from the first's
// next serial number, and a label whose ZIP code is not 5 or 9 digits gets
// none and is counted.
TEST_F(PrintBarcodes, TwoRunsNeverRepeatASerialNumber) {
  ASSERT_EQ(print(barcodes(), "one.pdf"), kExitOk) << err.str();
  EXPECT_EQ(out.str(),
            "4 labels on 1 page, 3 with barcodes, 1 without (no 5- or 9-digit ZIP code): one.pdf\n");
  EXPECT_EQ(serials("one.pdf"), (std::vector<std::string>{"000000000", "000000001", "000000002"}));
  EXPECT_EQ(nextSerial(), 3);

  PrintRequest again;
  again.imb = true;
  again.imbHumanReadable = true;
  ASSERT_EQ(print(again, "two.pdf"), kExitOk) << err.str();
  EXPECT_EQ(serials("two.pdf"), (std::vector<std::string>{"000000003", "000000004", "000000005"}));
  EXPECT_EQ(nextSerial(), 6);
  ParsedSettings kept = parsePrinterSettings(*settings.text);
  EXPECT_EQ(kept.settings.imbMailerId, "123456");
  EXPECT_EQ(kept.settings.imbService, "040");
  // The batch command leaves the full-screen program's choice alone.
  EXPECT_FALSE(kept.settings.imb);
}

// A run that fails after its barcodes were made keeps their numbers as used:
// the PDF could not be written, or the numbers ran out part way.
TEST_F(PrintBarcodes, AFailedRunKeepsTheNumbersItUsed) {
  ASSERT_EQ(print(barcodes(), "broken/labels.pdf"), kExitFailed);
  EXPECT_EQ(nextSerial(), 3);
  ASSERT_EQ(print(barcodes(), "labels.pdf"), kExitOk) << err.str();
  EXPECT_EQ(serials("labels.pdf").front(), "000000003");

  settings.text = "imb-next-serial = 999998\n";
  PrintRequest nine = barcodes();
  nine.imbMailerId = "123456789";
  EXPECT_EQ(print(nine, "out.pdf"), kExitFailed);
  EXPECT_NE(err.str().find("ran out"), std::string::npos) << err.str();
  EXPECT_EQ(nextSerial(), 1'000'000);
  EXPECT_EQ(outputs.count("out.pdf"), 0u);
  // The next run is refused before it starts: not a usage error.
  EXPECT_EQ(print(nine, "out.pdf"), kExitFailed);
  EXPECT_NE(err.str().find("used up"), std::string::npos) << err.str();
  const std::string said = err.str();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// A barcode line of the settings file that cannot be read would start the
// numbers again: the run is refused, saying which line.
TEST_F(PrintBarcodes, AnUnreadableSerialNumberInTheSettingsFileIsRefused) {
  settings.text = "output = pdf\nimb-next-serial = many\n";
  EXPECT_EQ(print(barcodes()), kExitFailed);
  EXPECT_EQ(err.str(), "maildeck: " + settings.path() + ": line 2: not a serial number\n");
  EXPECT_TRUE(outputs.empty());
  EXPECT_EQ(settings.writes, 0);
}

// Bad fields are usage errors, said in one line, before anything is read or
// written; so is a template whose cells have no room for the bars.
TEST_F(PrintBarcodes, BadFieldsAndTemplatesAreRefusedBeforeTheRun) {
  struct Case {
    std::string mailer, service, barcodeId, sheet, word;
  } cases[] = {
      {"12345", "040", "", "", "Mailer ID"},   {"1234567", "040", "", "", "Mailer ID"},
      {"123456", "40", "", "", "service type"}, {"123456", "0400", "", "", "service type"},
      {"123456", "040", "05", "", "over 4"},   {"123456", "040", "", "letter-30", "letter-30"},
      {"", "040", "", "", "--imb-mailer-id"},
  };
  for (const Case& c : cases) {
    PrintRequest r;
    r.imbMailerId = c.mailer;
    r.imbService = c.service;
    r.imbBarcodeId = c.barcodeId;
    r.sheet = c.sheet;
    EXPECT_EQ(print(r), kExitUsage) << c.word;
    EXPECT_NE(err.str().find(c.word), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find('\n'), err.str().find("\nRun 'maildeck print --help'")) << err.str();
  }
  EXPECT_TRUE(outputs.empty());
  EXPECT_EQ(settings.writes, 0);
}

}  // namespace
}  // namespace maildeck
