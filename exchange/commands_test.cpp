#include "exchange/commands.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "data/file_set.h"
#include "testing/exchange_helpers.h"
#include "testing/memory_files.h"

namespace maildeck {
namespace {

using L = LabelRecord;

// The import command over a set in memory, with named inputs.
struct Import {
  testing::MemoryFileSystem fs;
  std::map<std::string, std::string> inputs;
  std::ostringstream out, err;

  int run(const std::string& path, std::optional<Encoding> encoding = std::nullopt) {
    out.str("");
    err.str("");
    BatchEnv env{fs,
                 [this](const std::string& p) -> std::unique_ptr<ByteSource> {
                   return std::make_unique<testing::StringSource>(inputs.at(p));
                 },
                 [](const std::string&) -> std::unique_ptr<ByteSink> { return nullptr; },
                 out,
                 err};
    return runImport(env, "DECK", {path}, ImportOptions{.encoding = encoding});
  }
  // Field f of label record n, as stored.
  std::string field(int n, FieldSpec f) {
    return rtrim(fs.bytes("DECK.PPU").substr(static_cast<size_t>(n - 1) * 320 + f.offset,
                                             static_cast<size_t>(f.width)));
  }
};

// A spreadsheet's CSV in its Windows encoding: accents as single bytes, the
// first of them far down the file.
TEST(ImportEncoding, AFileThatIsNotUtf8IsReadAsWindows1252AndSaysSo) {
  std::string csv = "Vorname;Nachname;Ort;Kategorien\r\n";
  for (int i = 0; i < 3000; ++i) csv += "Anna;Roe;Bonn;Kunden\r\n";
  csv += "J\xFCrgen;M\xFCller;K\xF6ln;Gesch\xE4" "ftlich\r\n";  // line 3002
  Import im;
  im.inputs["kunden.csv"] = csv;
  ASSERT_EQ(im.run("kunden.csv"), kExitOk) << im.out.str() << im.err.str();
  EXPECT_NE(im.out.str().find("kunden.csv: not UTF-8 (line 3002); read as Windows-1252\n"),
            std::string::npos)
      << im.out.str();
  EXPECT_NE(im.out.str().find("3001 labels filed"), std::string::npos) << im.out.str();
  EXPECT_EQ(im.field(3002, L::kFirstName), "J\x81rgen");
  EXPECT_EQ(im.field(3002, L::kLastName), "M\x81ller");
  EXPECT_EQ(im.field(3002, L::kCity), "K\x94ln");

  // Told it is UTF-8, the rows are refused as they always were.
  Import utf8;
  utf8.inputs["kunden.csv"] = csv;
  EXPECT_EQ(utf8.run("kunden.csv", Encoding::Utf8), kExitFailed);
  EXPECT_NE(utf8.err.str().find("line 3002: invalid UTF-8"), std::string::npos) << utf8.err.str();
  EXPECT_EQ(utf8.out.str().find("Windows-1252"), std::string::npos) << utf8.out.str();
}

// Text that is UTF-8 and Windows-1252 alike is what it is told to be.
TEST(ImportEncoding, TheGivenEncodingAndTheByteOrderMarkDecide) {
  const struct {
    const char* what;
    std::string bytes;
    std::optional<Encoding> given;
    const char* lastName;
  } cases[] = {
      {"UTF-8 found", "Last Name\nM\xC3\xBCller\n", {}, "M\x81ller"},
      {"Windows-1252 given", "Last Name\nM\xC3\xBCller\n", Encoding::Windows1252,
       "MA\xACller"},  // Ã as A, ¼ as code page 437 holds it
      {"a UTF-8 mark over the given encoding", "\xEF\xBB\xBFLast Name\nM\xC3\xBCller\n",
       Encoding::Windows1252, "M\x81ller"},
      {"UTF-16 LE with its mark", std::string("\xFF\xFEL\0a\0s\0t\0 \0N\0a\0m\0e\0\n\0M\0\xFC\0\n\0", 28),
       {}, "M\x81"},
      {"UTF-16 BE with its mark", std::string("\xFE\xFF\0L\0a\0s\0t\0 \0N\0a\0m\0e\0\n\0M\0\xFC\0\n", 28),
       {}, "M\x81"},
  };
  for (const auto& c : cases) {
    Import im;
    im.inputs["in.csv"] = c.bytes;
    ASSERT_EQ(im.run("in.csv", c.given), kExitOk) << c.what << im.out.str() << im.err.str();
    EXPECT_EQ(im.field(2, L::kLastName), c.lastName) << c.what;
    EXPECT_EQ(im.out.str().find("not UTF-8"), std::string::npos) << c.what;
  }
}

// A vCard file in Windows-1252 whose values also name their character set:
// each value is turned into UTF-8 once, quoted-printable ones included.
TEST(ImportEncoding, AVcardFileInWindows1252TurnsEachValueOnce) {
  Import im;
  im.inputs["old.vcf"] =
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:M\xFCller;J\xFCrgen\r\n"
      "ADR;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:;;Stra=DFe 1;K=F6ln;;50667\r\n"
      "NOTE:Gr\xFC\xDF" "e\r\nEND:VCARD\r\n";
  ASSERT_EQ(im.run("old.vcf"), kExitOk) << im.out.str() << im.err.str();
  EXPECT_NE(im.out.str().find("old.vcf: not UTF-8 (line 3); read as Windows-1252"),
            std::string::npos)
      << im.out.str();
  EXPECT_EQ(im.field(2, L::kLastName), "M\x81ller");
  EXPECT_EQ(im.field(2, L::kFirstName), "J\x81rgen");
  EXPECT_EQ(im.field(2, L::kAddress1), "Stra\xE1" "e 1");
  EXPECT_EQ(im.field(2, L::kCity), "K\x94ln");
  EXPECT_EQ(im.field(2, L::kComment1), "Gr\x81\xE1" "e");
}

}  // namespace
}  // namespace maildeck
