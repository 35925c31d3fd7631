/*
 * Exercises the batch commands from the argument list to the exit status by calling runBatch. Most
 * tests go through Batch, whose file system in memory keeps a label set from one run to the next,
 * while the messages are cleared before each run. Tests that depend on links, folders or pipes
 * work in a temporary folder on the real disk instead. Many checks measure the label file: a
 * record is 320 bytes and the first one is no label, so n labels make n + 1 records.
 */
#include "app/batch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "data/file_set.h"
#include "platform/posix_files.h"
#include "testing/exchange_helpers.h"
#include "testing/harness.h"
#include "testing/memory_files.h"

namespace maildeck {
namespace {

using testing::MemoryFileSystem;

// The batch commands over a file system in memory, with named inputs and a
// captured output.
struct Batch {
  // Kept between runs, so a later command finds the set that an earlier one made.
  MemoryFileSystem fs;
  std::map<std::string, std::string> inputs;
  // Looked at before inputs. Each entry makes a new source when its path is opened, for tests
  // where it matters how the bytes arrive and not just which they are.
  std::map<std::string, std::function<std::unique_ptr<ByteSource>()>> streams;
  // What was written, by path; "-" holds the standard output of an export. The sinks write into
  // elements of this map, whose addresses stay the same as others are added.
  std::map<std::string, std::string> outputs;
  std::ostringstream out, err;

  // Passed on as the environment's terminal flag, which decides the shape of the progress count.
  bool terminal = false;

  // Clears the messages, so that checks see the latest run alone. The files and the outputs are
  // left as they are.
  int run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    BatchEnv env{fs,
                 [this](const std::string& path) -> std::unique_ptr<ByteSource> {
                   if (auto stream = streams.find(path); stream != streams.end())
                     return stream->second();
                   auto it = inputs.find(path);
                   // A path that no test has set up behaves like a missing file.
                   if (it == inputs.end()) throw IoError(ioerr::kPathNotFound, path, "no " + path);
                   return std::make_unique<testing::StringSource>(it->second);
                 },
                 [this](const std::string& path) -> std::unique_ptr<ByteSink> {
                   // A prefix test: rfind limited to position 0 finds the text at the very start
                   // or not at all. Such paths get a sink whose flushing fails.
                   if (path.rfind("unflushed/", 0) == 0) {
                     return std::make_unique<testing::UnflushedSink>(outputs[path]);
                   }
                   return std::make_unique<testing::StringSink>(outputs[path]);
                 },
                 out,
                 err,
                 terminal};
    return runBatch(args, env);
  }
};

TEST(BatchCommand, UsageErrorsExitWithTwoAndSayWhy) {
  // Among these, "--set X" names no command, "import --dry-run" names no file, the long set name
  // has 25 characters where 24 are allowed, and DECK.PPU is the label file of the default set.
  const std::vector<std::vector<std::string>> cases = {
      {"frobnicate"},
      {"--set", "X"},
      {"import"},
      {"export", "--format", "pdf"},
      {"export", "--bogus"},
      {"import", "a.csv", "--set", ""},
      {"export", "--set", "A23456789012345678901234X"},
      {"export", "-o", "DECK.PPU"},
      {"import", "--dry-run"},
  };
  for (const auto& args : cases) {
    // A new one for each case, so the log of changes checked below belongs to that case alone.
    Batch b;
    EXPECT_EQ(b.run(args), kExitUsage) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    EXPECT_EQ(b.err.str().rfind("maildeck: ", 0), 0u) << b.err.str();
    EXPECT_TRUE(b.fs.changes().empty());
  }
}

// Each command's help is its own: the import's paragraph is in the import's
// help, not in print's or the program's.
TEST(BatchCommand, HelpAndVersion) {
  Batch b;
  EXPECT_EQ(b.run({"--help"}), kExitOk);
  for (const char* command : {"import", "export", "sheets", "print"}) {
    EXPECT_NE(b.out.str().find(command), std::string::npos) << command;
  }
  EXPECT_NE(b.out.str().find("Run 'maildeck COMMAND --help'"), std::string::npos);
  // The import's paragraph is a footer of that command, and must not show up in the program's
  // help.
  EXPECT_EQ(b.out.str().find("second time adds its labels again"), std::string::npos);
  EXPECT_EQ(b.run({"import", "--help"}), kExitOk);
  EXPECT_NE(b.out.str().find("--dry-run"), std::string::npos);
  EXPECT_NE(b.out.str().find("second time adds its labels again"), std::string::npos);
  EXPECT_NE(b.out.str().find("every record of every file was filed"), std::string::npos);
  EXPECT_NE(b.out.str().find("plain ASCII"), std::string::npos);
  EXPECT_EQ(b.run({"print", "--help"}), kExitOk);
  EXPECT_NE(b.out.str().find("--sheet"), std::string::npos);
  EXPECT_NE(b.out.str().find("0 printed"), std::string::npos);
  EXPECT_EQ(b.out.str().find("second time adds its labels again"), std::string::npos);
  EXPECT_EQ(b.run({"--version"}), kExitOk);
  // Just the start is checked, as the version after it depends on the build.
  EXPECT_EQ(b.out.str().rfind("maildeck ", 0), 0u);
}

TEST(BatchCommand, SetNamesAreTakenAsTheChangeOfLabelFileTakesThem) {
  EXPECT_EQ(batchSetName("clients"), "CLIENTS");
  EXPECT_EQ(batchSetName("lists/clients"), "lists/CLIENTS");
  // The two sides of the length limit: 24 characters pass and 25 give an empty name.
  EXPECT_EQ(batchSetName(std::string(24, 'a')), std::string(24, 'A'));
  EXPECT_EQ(batchSetName(std::string(25, 'a')), "");
  EXPECT_EQ(batchSetName(""), "");
  EXPECT_EQ(batchSetName("dir/"), "");
}

TEST(BatchCommand, FailuresExitWithOneAndOneLine) {
  Batch b;
  b.inputs["noheader.csv"] = "Smith,John,1 Main St\n";
  b.inputs["empty.vcf"] = "";
  EXPECT_EQ(b.run({"import", "missing.csv"}), kExitFailed);
  EXPECT_NE(b.err.str().find("cannot read missing.csv"), std::string::npos);
  EXPECT_EQ(b.run({"import", "noheader.csv"}), kExitFailed);
  EXPECT_EQ(b.err.str().rfind("noheader.csv line 1: ", 0), 0u) << b.err.str();
  EXPECT_EQ(b.run({"import", "empty.vcf"}), kExitFailed);
  // The message gives the name in upper case, the way the set's files are named.
  EXPECT_EQ(b.run({"export", "--set", "nothere"}), kExitFailed);
  EXPECT_NE(b.err.str().find("no label file set NOTHERE"), std::string::npos);
  // A failed export must not leave a new, empty set behind.
  EXPECT_FALSE(b.fs.exists("NOTHERE.PPU"));
}

TEST(BatchCommand, AnExportWhoseFolderCannotBeFlushedIsSaidToBeWritten) {
  Batch b;
  b.inputs["a.csv"] = "Last Name\nDoe\n";
  ASSERT_EQ(b.run({"import", "a.csv"}), kExitOk);
  // The path's prefix picks the sink whose flush fails after the text has been taken. The status
  // is 1, but the message must still count the label as exported, since the text is there.
  EXPECT_EQ(b.run({"export", "-o", "unflushed/list.csv"}), kExitFailed);
  EXPECT_NE(b.err.str().find("exported 1 label\n"), std::string::npos) << b.err.str();
  EXPECT_EQ(b.err.str().find("export failed"), std::string::npos) << b.err.str();
  EXPECT_NE(b.err.str().find("folder could not be flushed"), std::string::npos) << b.err.str();
  EXPECT_NE(b.outputs["unflushed/list.csv"].find("Doe"), std::string::npos);
}

TEST(BatchCommand, ASetInUseIsRefused) {
  Batch b;
  b.inputs["a.csv"] = "Last Name\nDoe\n";
  // Stays open to the end of the test, and so holds the set during all three commands.
  FileSet running;
  RunState state;
  openFileSet(b.fs, running, state);  // as the full-screen program holds it
  // Every command says it in the same words.
  const std::string said =
      "maildeck: the label file set DECK is in use by another MAILDECK; close it there first\n";
  EXPECT_EQ(b.run({"import", "a.csv"}), kExitFailed);
  EXPECT_EQ(b.err.str(), said);
  EXPECT_EQ(b.run({"export"}), kExitFailed);
  EXPECT_EQ(b.err.str(), said);
  EXPECT_EQ(b.run({"print", "--sheet", "letter-30", "-o", "x.pdf"}), kExitFailed);
  EXPECT_EQ(b.err.str(), said);
  // One record of 320 bytes: the refused import added no label.
  EXPECT_EQ(b.fs.bytes("DECK.PPU").size(), 320u);
}

TEST(BatchCommand, ASetWhoseFilesAreOneFileIsRefusedByEveryCommand) {
  Batch b;
  b.inputs["a.csv"] = "Last Name\nDoe\n";
  ASSERT_EQ(b.run({"import", "a.csv"}), kExitOk);
  // Makes the index's name a second name for the label file. Writing an index entry would then
  // overwrite labels, which is why dry runs and exports are tried as well as the import.
  b.fs.link("DECK.PPU", "DECK.PND");
  const std::string ppu = b.fs.bytes("DECK.PPU");
  for (std::vector<std::string> args : {std::vector<std::string>{"import", "a.csv"},
                                        {"import", "--dry-run", "a.csv"},
                                        {"export"}}) {
    SCOPED_TRACE(args.back());
    // Drops the changes made while the set was built, so that the check below sees this command
    // alone.
    b.fs.clearLog();
    EXPECT_EQ(b.run(args), kExitFailed);
    EXPECT_NE(b.err.str().find("DECK.PPU and DECK.PND are the same file"), std::string::npos)
        << b.err.str();
    EXPECT_TRUE(b.fs.changes().empty());
    // Indexing the map makes an empty entry if there is none, so this holds whether or not the
    // output was opened.
    EXPECT_EQ(b.outputs["-"], "");
  }
  EXPECT_EQ(b.fs.bytes("DECK.PPU"), ppu);
}

// Export and a dry run see the set as the program does after opening it, and
// write nothing to it: labels the index lacks (a filing cut short between its
// two writes), a lost index, a set the user may not write.
TEST(BatchCommand, ExportAndADryRunSeeTheLabelsTheProgramSeesAndWriteNothing) {
  // Each case damages a set of three labels, which has four index entries of 16 bytes. Keeping 2 *
  // 16 bytes leaves the first entry and Doe's, so Roe and Poe are in the label file but not in the
  // index.
  struct Case {
    const char* what;
    std::function<void(MemoryFileSystem&)> damage;
  } cases[] = {
      {"the index lacks the last two labels",
       [](MemoryFileSystem& fs) { fs.put("DECK.PND", fs.bytes("DECK.PND").substr(0, 2 * 16)); }},
      {"the index is missing", [](MemoryFileSystem& fs) { fs.remove("DECK.PND"); }},
      {"the set may not be written",
       [](MemoryFileSystem& fs) {
         // The three files are made read-only, so a command that tried to repair or update the set
         // would fail here.
         for (const char* name : {"DECK.PPU", "DECK.PND", "DECK.RET"}) fs.setReadOnly(name);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Batch b;
    b.inputs["a.csv"] = "Last Name\nDoe\nRoe\nPoe\n";
    b.inputs["b.csv"] = "Last Name\nLast\n";
    ASSERT_EQ(b.run({"import", "a.csv"}), kExitOk);
    c.damage(b.fs);
    const std::string ppu = b.fs.bytes("DECK.PPU"), pnd = b.fs.bytes("DECK.PND");
    // Kept apart from the bytes, so that an index created empty by the command would be noticed
    // too.
    const bool hadIndex = b.fs.exists("DECK.PND");
    // The damage itself may be in the log, so it is emptied once more before the commands run.
    b.fs.clearLog();

    ASSERT_EQ(b.run({"export", "-o", "out.csv"}), kExitOk) << b.err.str();
    // The title follows the label kind in each row and begins with the last name, so a row for Doe
    // starts with "address,Doe".
    for (const char* name : {"Doe", "Roe", "Poe"})
      EXPECT_NE(b.outputs["out.csv"].find(std::string("\r\naddress,") + name), std::string::npos)
          << name;
    EXPECT_NE(b.err.str().find("exported 3 labels"), std::string::npos) << b.err.str();
    // The dry run counts the labels already there: the fifth record is next.
    ASSERT_EQ(b.run({"import", "--dry-run", "b.csv"}), kExitOk) << b.err.str();
    EXPECT_NE(b.out.str().find("1 label would be filed"), std::string::npos) << b.out.str();

    EXPECT_TRUE(b.fs.changes().empty());
    EXPECT_EQ(b.fs.exists("DECK.PND"), hadIndex);
    EXPECT_EQ(b.fs.bytes("DECK.PPU"), ppu);
    EXPECT_EQ(b.fs.bytes("DECK.PND"), pnd);
  }
}

TEST(BatchCommand, ADryRunOnASetThatIsNotThereCreatesNothing) {
  Batch b;
  b.inputs["a.csv"] = "Last Name\nDoe\n";
  // The name is given in lower case; the files looked for below carry it in upper case.
  ASSERT_EQ(b.run({"import", "--dry-run", "--set", "new", "a.csv"}), kExitOk) << b.err.str();
  EXPECT_NE(b.out.str().find("1 label would be filed"), std::string::npos) << b.out.str();
  EXPECT_TRUE(b.fs.changes().empty());
  for (const char* name : {"NEW.PPU", "NEW.PND", "NEW.RET"}) EXPECT_FALSE(b.fs.exists(name));
}

TEST(BatchCommand, SetTakesAnExistingSetSpeltInOtherLetterCase) {
  Batch b;
  b.inputs["a.csv"] = "Last Name\nDoe\n";
  ASSERT_EQ(b.run({"--set", "lower", "import", "a.csv"}), kExitOk);  // makes LOWER
  // Renames the set to lower case by copying the two files and removing the originals. After this
  // just the lower-case spelling exists.
  b.fs.put("lower.PPU", b.fs.bytes("LOWER.PPU"));
  b.fs.put("lower.PND", b.fs.bytes("LOWER.PND"));
  b.fs.remove("LOWER.PPU");
  b.fs.remove("LOWER.PND");
  // Neither spelling matches the files exactly: upper case would give LOWER, which is gone. The
  // import has to find the set called lower.
  ASSERT_EQ(b.run({"--set", "Lower", "import", "a.csv"}), kExitOk);
  // Three records: the first one, the label from the first import and the label from the second.
  EXPECT_EQ(b.fs.bytes("lower.PPU").size(), 3u * 320);
  // A second set beside the first would show that the search for an existing spelling was left
  // out.
  EXPECT_FALSE(b.fs.exists("LOWER.PPU"));
}

TEST(BatchCommand, ADryRunListsAndWritesNothing) {
  Batch b;
  b.inputs["a.csv"] = "First Name,Last Name,City\nJohn,Doe,Springfield\n";
  EXPECT_EQ(b.run({"import", "--dry-run", "a.csv"}), kExitOk);
  // The title is built from fixed widths: "Doe" filled up to 8 characters, "Joh" from the first
  // name, and a blank for the missing initial, 12 in all.
  EXPECT_NE(b.out.str().find("a.csv line 2: address label \"Doe     Joh \": John Doe"),
            std::string::npos)
      << b.out.str();
  EXPECT_NE(b.out.str().find("1 label would be filed"), std::string::npos);
  EXPECT_FALSE(b.fs.exists("DECK.PPU"));
  // Each label as it will be stored: one letter of the initial, the number
  // as it fits.
  b.inputs["b.csv"] = "Name,Phone,Notes\nHans J. M\u00fcller,+1 (408) 555-0134,Thirty-one characters of a note\n";
  EXPECT_EQ(b.run({"import", "--dry-run", "b.csv"}), kExitOk);
  // The u with its umlaut counts as one character in the title: "Müller" and two blanks make 8,
  // then "Han" and "J". The 31 characters of the note do not fit one comment, so the text is
  // divided at a blank and "note" goes into the second.
  EXPECT_NE(b.out.str().find("b.csv line 2: address label \"M\u00fcller  HanJ\": Hans J. M\u00fcller; "
                             "phone 1 +14085550134; comment 1 Thirty-one characters of a; comment 2 note\n"),
            std::string::npos)
      << b.out.str();
}

// The fields of the label at record `n` of the set, without their blanks.
std::string storedField(Batch& b, int n, FieldSpec field) {
  // Records are numbered from 1, so record 2 starts at byte 320.
  std::string bytes = b.fs.bytes("DECK.PPU").substr(static_cast<size_t>(n - 1) * 320, 320);
  std::string v = bytes.substr(static_cast<size_t>(field.offset), static_cast<size_t>(field.width));
  // For a field of blanks the search gives npos, and adding 1 wraps it round to 0, so the result
  // is an empty string.
  return v.substr(0, v.find_last_not_of(' ') + 1);
}

// A spreadsheet's and a phone's numbers and dates as they are stored, each
// change named in the summary.
TEST(BatchCommand, PhoneNumbersAndDatesAreStoredWhole) {
  using L = LabelRecord;
  Batch b;
  // Holds a number with a country code, one that fits after its blanks and brackets are dropped,
  // one still too long after that, and dates with slashes, with dots and made of zeros.
  b.inputs["a.csv"] =
      "Name,Mobile,Home Phone,Birthday,Anniversary\n"
      "Ann Lee,+1 (408) 555-0134,(408) 555-0134,12/25/1980,0/0/00\n"
      "Bo Kim,+44 (0)20 7946 0958,,03/04/1980,25.12.1980\n";
  // A birthday in 1604 is taken as one without a year, so it is stored with two hyphens in the
  // place of the year.
  b.inputs["b.vcf"] =
      "BEGIN:VCARD\nVERSION:3.0\nN:Lind;Eva;;;\nTEL;TYPE=CELL:+49 89 1234567\n"
      "BDAY:1604-07-04\nEND:VCARD\n";
  ASSERT_EQ(b.run({"import", "a.csv", "b.vcf"}), kExitOk) << b.err.str();
  // Record numbers run on from one file to the next: 2 and 3 come from the CSV file, 4 from the
  // card. Without its blanks and brackets the number in record 3 has 14 characters, and 13 are
  // kept.
  const struct {
    int record;
    FieldSpec field;
    const char* stored;
  } fields[] = {
      {2, L::kPhone1, "+14085550134"}, {2, L::kPhone2, "4085550134"}, {2, L::kDate1, "19801225"},
      {2, L::kDate2, ""},              {3, L::kPhone1, "+440207946095"}, {3, L::kDate1, "19800304"},
      {3, L::kDate2, "19801225"},      {4, L::kPhone1, "+49891234567"}, {4, L::kDate1, "--0704"},
  };
  for (const auto& f : fields) {
    EXPECT_EQ(storedField(b, f.record, f.field), f.stored)
        << "record " << f.record << " offset " << f.field.offset;
  }
  std::string out = b.out.str();
  for (const char* line : {
           "a.csv: 2 labels filed, 1 value cut to fit, 6 values rewritten, 0 records skipped\n",
           "a.csv line 2: Phone 2 \"(408) 555-0134\" stored as \"4085550134\"\n",
           "a.csv line 2: Date 2 \"0/0/00\" stored as no date\n",
           "a.csv line 3: Phone 1 \"+44 (0)20 7946 0958\" cut to \"+440207946095\"\n",
           "a.csv line 3: Date 1 \"03/04/1980\" stored as \"19800304\"\n",
           "b.vcf line 1: Date 1 \"1604-07-04\" stored as \"--0704\"\n",
       }) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "in\n" << out;
  }
  // Read day first, the same file gives 3 April.
  Batch dmy;
  dmy.inputs["a.csv"] = b.inputs["a.csv"];
  ASSERT_EQ(dmy.run({"import", "--dates", "dmy", "a.csv"}), kExitOk) << dmy.err.str();
  EXPECT_EQ(storedField(dmy, 3, L::kDate1), "19800403");
  // Read day first, 25 would have to be a month. The text is then kept as it stands and cut to the
  // 8 characters of the field.
  EXPECT_EQ(storedField(dmy, 2, L::kDate1), "12/25/19");  // no date read day first: cut, and told
  EXPECT_NE(dmy.out.str().find("a.csv line 2: Date 1 \"12/25/1980\" cut to \"12/25/19\""),
            std::string::npos)
      << dmy.out.str();
  EXPECT_NE(dmy.out.str().find("a.csv: 1 date is a date only read month first (--dates mdy)\n"),
            std::string::npos)
      << dmy.out.str();
  // The hint about --dates must not appear in the run that read the file month first.
  EXPECT_EQ(b.out.str().find("only read"), std::string::npos);
  // An order outside the list is turned down by the parser, before any file is read.
  EXPECT_EQ(dmy.run({"import", "--dates", "ymd", "a.csv"}), kExitUsage);
}

TEST(BatchCommand, TheSummarySaysWhatWasFiledCutAndSkipped) {
  Batch b;
  // The mark says UTF-8, so a bad byte is a row not read.
  b.inputs["a.csv"] = "\xEF\xBB\xBFLast Name,State,E-mail\nDoe,Texas,d@x\n,,\nRoe\xFF,TX,\nPoe,TX,\n";
  // The status comes from the row with the bad byte; an empty row alone would leave it at 0.
  EXPECT_EQ(b.run({"import", "a.csv"}), kExitFailed);
  EXPECT_NE(b.out.str().find("a.csv: 2 labels filed, 1 value cut to fit, 2 records skipped "
                             "(1 empty row, 1 invalid UTF-8)"),
            std::string::npos)
      << b.out.str();
  EXPECT_NE(b.out.str().find("columns not used: E-mail"), std::string::npos);
  EXPECT_NE(b.err.str().find("a.csv line 4: invalid UTF-8"), std::string::npos) << b.err.str();
  // A second import of the same file adds the labels again.
  EXPECT_EQ(b.run({"import", "a.csv"}), kExitFailed);
  // The first record and two labels from each of the two imports.
  EXPECT_EQ(b.fs.bytes("DECK.PPU").size(), 5u * 320);
}

// Names and values from the file reach the terminal as UTF-8 text with no
// control characters, and a header of junk is not echoed whole.
TEST(BatchCommand, TextFromTheFileIsShownSafelyAndShort) {
  Batch b;
  // Two of the unused column names are awkward: one has terminal colour codes around it, the other
  // is 5000 characters long and must be shown as 40 and three dots.
  std::string header = "Last Name,Label Kind,Groups,\x1B[31mRed\x1B[0m," + std::string(5000, 'x');
  // With these 14 there are 16 unused columns. The message names 12 of them, the two above and
  // Extra 1 to 10, and counts the other 4.
  for (int i = 1; i <= 14; ++i) header += ",Extra " + std::to_string(i);
  // Doe's row takes two category names and Roe's the next seven, which fills all nine places, so
  // "8" and "Ça va" are left over. Poe's row has an unknown label kind and makes the import end
  // with status 1.
  b.inputs["a.csv"] =
      header + "\nDoe,,Fútbol;Über\n" + "Roe,,1;2;3;4;5;6;7;8;Ça va\n" + "Poe,\x1B[2Jodd,\n";
  EXPECT_EQ(b.run({"import", "a.csv"}), kExitFailed);
  std::string said = b.out.str() + b.err.str();
  // Both streams are joined first, so a control character in either of them is caught.
  EXPECT_EQ(said.find('\x1B'), std::string::npos) << said;
  EXPECT_NE(said.find("columns not used: ?[31mRed?[0m, " + std::string(40, 'x') +
                      "..., Extra 1, Extra 2, Extra 3, Extra 4, Extra 5, Extra 6, Extra 7, "
                      "Extra 8, Extra 9, Extra 10 and 4 more\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("new categories: Futbol, Uber, 1, 2, 3, 4, 5, 6, 7\n"), std::string::npos)
      << said;
  EXPECT_NE(said.find("categories not kept, all nine are in use: 8, Ca va\n"), std::string::npos);
  EXPECT_NE(said.find("line 4: unknown label kind (?[2Jodd)"), std::string::npos) << said;
}

TEST(BatchCommand, LargeFilesShowTheirProgress) {
  std::string csv = "Last Name\n";
  // Enough rows to make the progress count appear; the single row at the end of this test must
  // not.
  for (int i = 0; i < 12000; ++i) csv += "Person" + std::to_string(i) + "\n";
  for (bool terminal : {true, false}) {
    Batch b;
    b.terminal = terminal;
    b.inputs["big.csv"] = csv;
    ASSERT_EQ(b.run({"import", "big.csv"}), kExitOk);
    std::string err = b.err.str();
    if (terminal) {
      // Counted in place, and the count wiped before the summary.
      EXPECT_NE(err.find("\rbig.csv: "), std::string::npos) << err;
      // Without a line end the count stays on one line of the terminal, and the carriage return at
      // the end leaves the cursor at its start for the summary.
      EXPECT_EQ(err.find('\n'), std::string::npos) << err;
      EXPECT_EQ(err.back(), '\r');
    } else {
      // Output that goes to a file or a pipe gets whole lines, with no carriage returns in them.
      EXPECT_NE(err.find(" records read\n"), std::string::npos) << err;
      EXPECT_EQ(err.find('\r'), std::string::npos);
    }
    EXPECT_NE(b.out.str().find("12000 labels filed"), std::string::npos);
  }
  Batch small;
  small.terminal = true;
  small.inputs["small.csv"] = "Last Name\nOne\n";
  ASSERT_EQ(small.run({"import", "small.csv"}), kExitOk);
  // A short import says nothing on the error stream, even at a terminal.
  EXPECT_TRUE(small.err.str().empty());
}

// The exit status says whether every record of every file was filed; what was
// not is in the summary, and the files after a bad one are still read.
TEST(BatchCommand, TheImportExitsWithZeroOnlyWhenEveryRecordWasFiled) {
  struct Case {
    const char* name;
    std::string file;
    int status;
    const char* says;  // in the summary or the problem lines
  };
  // Empty rows and cards hold nothing to file, so they leave the status at 0. The case with a
  // title in use has T and then t, which shows that titles are compared without regard to letter
  // case.
  const Case cases[] = {
      {"all filed", "Last Name\nDoe\nRoe\n", kExitOk, "2 labels filed"},
      {"an empty row", "Last Name,City\nDoe,X\n,\n", kExitOk, "1 empty row"},
      {"an empty card", "BEGIN:VCARD\nVERSION:3.0\nEND:VCARD\nBEGIN:VCARD\nN:Doe;J;;;\nEND:VCARD\n",
       kExitOk, "1 empty card"},
      {"invalid UTF-8", "\xEF\xBB\xBFLast Name\nDoe\nR\xF0oe\n", kExitFailed, "1 invalid UTF-8"},
      {"an open quote at the end", "Last Name\nDoe\n\"Roe\n", kExitFailed,
       "1 file ends inside a quoted field"},
      {"a card not ended", "BEGIN:VCARD\nN:Doe;J;;;\nEND:VCARD\nBEGIN:VCARD\nN:Roe;M;;;\n",
       kExitFailed, "1 card not ended"},
      {"a title in use", "Label Kind,Label Title,Address Block\nfree-style,T,a\nfree-style,t,b\n",
       kExitFailed, "1 title already used"},
      {"an unknown label kind", "Last Name,Label Kind\nDoe,odd\n", kExitFailed,
       "1 unknown label kind"},
      {"no header row", "Smith,John\n", kExitFailed, "names a label field"},
  };
  for (const Case& c : cases) {
    Batch b;
    b.inputs["a.csv"] = c.file;
    // A good file after each of the others, to show that a problem in the first does not keep the
    // second from being filed.
    b.inputs["b.csv"] = "Last Name\nLater\n";
    EXPECT_EQ(b.run({"import", "a.csv", "b.csv"}), c.status) << c.name;
    std::string said = b.out.str() + b.err.str();
    EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
    EXPECT_NE(b.out.str().find("b.csv: 1 label filed"), std::string::npos) << c.name;
  }
  Batch missing;
  missing.inputs["b.csv"] = "Last Name\nLater\n";
  // A file that cannot be opened at all is passed over in the same way.
  EXPECT_EQ(missing.run({"import", "missing.csv", "b.csv"}), kExitFailed);
  EXPECT_NE(missing.out.str().find("b.csv: 1 label filed"), std::string::npos);
}

// A file whose reading fails part of the way: what came before is filed.
class FailsAfter : public ByteSource {
 public:
  explicit FailsAfter(std::string text) : text_(std::move(text)) {}
  // The first call hands over the text and the second throws. The text has to fit into the first
  // buffer, as what does not fit is not offered again.
  size_t read(std::span<char> into) override {
    if (done_) throw IoError(ioerr::kDeviceIo, "usb.csv", "read failed");
    done_ = true;
    return text_.copy(into.data(), into.size());
  }

 private:
  std::string text_;
  bool done_ = false;
};

TEST(BatchCommand, AFileWhoseReadFailsKeepsWhatWasFiledAndExitsWithOne) {
  Batch b;
  b.streams["usb.csv"] = [] { return std::make_unique<FailsAfter>("Last Name\nDoe\nRoe\n"); };
  EXPECT_EQ(b.run({"import", "usb.csv"}), kExitFailed);
  EXPECT_NE(b.out.str().find("usb.csv: 2 labels filed"), std::string::npos) << b.out.str();
  EXPECT_NE(b.out.str().find("usb.csv: the rest of the file was not read"), std::string::npos);
  EXPECT_NE(b.err.str().find("maildeck: usb.csv: "), std::string::npos) << b.err.str();
  // Doe and Roe were filed before the error came, and they stay in the set after the first record.
  EXPECT_EQ(b.fs.bytes("DECK.PPU").size(), 3u * 320);
}

// A pipe whose writer hands over a few bytes at a time.
class Trickle : public ByteSource {
 public:
  Trickle(std::string text, size_t piece) : text_(std::move(text)), piece_(piece) {}
  // Gives at most piece_ bytes a call. Once pos_ has reached the end the copy yields 0, which the
  // reader takes as the end of the input.
  size_t read(std::span<char> into) override {
    size_t n = text_.copy(into.data(), std::min(into.size(), piece_), pos_);
    pos_ += n;
    return n;
  }

 private:
  std::string text_;
  size_t piece_;
  size_t pos_ = 0;
};

TEST(BatchCommand, TheFormatIsToldFromEnoughOfTheStartNotFromTheFirstRead) {
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane;;;\r\nFN:Jane Doe\r\nEND:VCARD\r\n";
  // In pieces of 1 the first read holds not even the whole byte-order mark. In pieces of 6 it
  // holds the mark, the line end and the letter B. With 4096 everything comes at once.
  for (size_t piece : {1u, 6u, 4096u}) {
    Batch b;
    // The mark and an empty line stand before the card, so the guess has to look past both to find
    // BEGIN:VCARD.
    b.streams["-"] = [&] { return std::make_unique<Trickle>("\xEF\xBB\xBF\r\n" + card, piece); };
    EXPECT_EQ(b.run({"import", "-"}), kExitOk) << piece << ": " << b.out.str() << b.err.str();
    EXPECT_EQ(b.fs.bytes("DECK.PPU").size(), 2u * 320) << piece;
  }
  // A CSV file shorter than what the guess would like is still read whole.
  Batch b;
  // The input ends before there is much to judge by, and the bytes already read for the guess must
  // still be part of what is imported.
  b.streams["-"] = [] { return std::make_unique<Trickle>("Last Name\nDoe\n", 3); };
  EXPECT_EQ(b.run({"import", "-"}), kExitOk) << b.out.str() << b.err.str();
  EXPECT_EQ(b.fs.bytes("DECK.PPU").size(), 2u * 320);
}

// A set this many records short of full, each record indexed.
void fillSet(MemoryFileSystem& fs, int records) {
  FileSet files;
  RunState state;
  // Opening the set creates its files with their first records. It is closed again before the
  // bytes are changed beneath it, and so that the command under test can open it.
  openFileSet(fs, files, state);
  files.close();
  std::string labels = fs.bytes("DECK.PPU");
  std::string index = fs.bytes("DECK.PND");
  LabelRecord filler;
  filler.set(LabelRecord::kLabelKind, "A");
  filler.set(LabelRecord::kDeleteMark, " ");
  // Labels start at record 2. Both texts grow by one record a turn, so entry n of the index
  // belongs to label n.
  for (int n = 2; n <= records; ++n) {
    labels.append(filler.bytes.begin(), filler.bytes.end());
    IndexRecord e = indexEntryFor(filler, RecordNumber(n));
    index.append(e.bytes.begin(), e.bytes.end());
  }
  fs.put("DECK.PPU", labels);
  fs.put("DECK.PND", index);
}

// A file without end, as `yes "First Name"` gives, that stops only at a
// bound no import should come near.
class EndlessRows : public ByteSource {
 public:
  // 256 MiB, after which the source reports its end. An import that failed to stop would then end
  // with a failed check and not run for ever.
  static constexpr size_t kBound = 256u << 20;
  // The total is kept in the test's own variable, since the source itself belongs to the command
  // and is gone when the run is over.
  explicit EndlessRows(size_t& handedOut) : handedOut_(handedOut) {}
  size_t read(std::span<char> into) override {
    if (handedOut_ >= kBound) return 0;
    constexpr std::string_view kLine = "First Name\n";
    // Rounded down to whole lines of 11 bytes: a buffer of 4096 gets 372 lines, 4092 bytes. Each
    // read so begins and ends at a line boundary, and the next one carries on correctly.
    size_t n = into.size() / kLine.size() * kLine.size();
    for (size_t at = 0; at < n; at += kLine.size()) kLine.copy(into.data() + at, kLine.size());
    handedOut_ += n;
    return n;
  }

 private:
  size_t& handedOut_;
};

TEST(BatchCommand, AnImportStopsReadingWhenTheLabelFileIsFull) {
  Batch b;
  fillSet(b.fs, kMaxRecords - 100);
  size_t handedOut = 0;
  b.streams["-"] = [&] { return std::make_unique<EndlessRows>(handedOut); };
  b.inputs["b.csv"] = "Last Name\nLater\n";
  EXPECT_EQ(b.run({"import", "-", "b.csv"}), kExitFailed);
  // Read up to the piece in which the set filled up, and no further.
  EXPECT_LT(handedOut, size_t{4} << 20);
  // The last free record was used as well, and the file did not grow beyond the limit.
  EXPECT_EQ(b.fs.bytes("DECK.PPU").size(), size_t{kMaxRecords} * 320);
  std::string out = b.out.str();
  EXPECT_NE(out.find("-: 100 labels filed"), std::string::npos) << out;
  EXPECT_NE(out.find("-: stopped at line 102: the label file is full (32,767 records)"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("-: the rest of the file was not read\n"), std::string::npos) << out;
  // Files that follow are not tried once the set is full, but the summary must name them.
  EXPECT_NE(out.find("not read, as the import stopped: b.csv\n"), std::string::npos) << out;
}

// A file's name is text from outside too: in the progress count, the problem
// lines and the summary it has no control characters.
TEST(BatchCommand, FileNamesAreShownSafelyInEveryMessage) {
  const std::string name = "\x1B]0;owned\x07list\x1B[2J.csv";
  // Each control character is replaced by a question mark, and the harmless rest of each sequence
  // stays readable.
  const std::string shown = "?]0;owned?list?[2J.csv";
  std::string csv = "\xEF\xBB\xBFLast Name\nR\xF0oe\n";
  // These rows make the file long enough for the progress count, which shows the name as well.
  // With the bad row before them there are 12001 records read and 12000 labels filed.
  for (int i = 0; i < 12000; ++i) csv += "Person" + std::to_string(i) + "\n";
  // The count is written in two different ways, and the name has to be shown properly in both.
  for (bool terminal : {true, false}) {
    Batch b;
    b.terminal = terminal;
    b.inputs[name] = csv;
    b.inputs["bad.csv"] = "Smith,John\n";
    EXPECT_EQ(b.run({"import", name, "\x1B[31mmissing.csv", "bad.csv"}), kExitFailed);
    std::string said = b.out.str() + b.err.str();
    for (char control : {'\x1B', '\x07'}) EXPECT_EQ(said.find(control), std::string::npos) << said;
    EXPECT_NE(b.out.str().find(shown + ": 12000 labels filed"), std::string::npos) << said;
    EXPECT_NE(b.err.str().find(shown + " line 2: invalid UTF-8"), std::string::npos) << said;
    EXPECT_NE(b.err.str().find(shown + ": 12001 records read"), std::string::npos) << said;
    EXPECT_NE(b.err.str().find("cannot read ?[31mmissing.csv"), std::string::npos) << said;
  }
  // The set's name too, given with --set.
  Batch held;
  held.inputs["a.csv"] = "Last Name\nDoe\n";
  FileSet running;
  RunState state;
  // Converted just as the command converts it, so that both mean the same set and the command
  // finds it in use.
  state.baseName = batchSetName("\x1B]0;x\x07set");
  openFileSet(held.fs, running, state);
  EXPECT_EQ(held.run({"import", "--set", "\x1B]0;x\x07set", "a.csv"}), kExitFailed);
  EXPECT_NE(held.err.str().find("?]0;X?SET is in use"), std::string::npos) << held.err.str();
  Batch dry;
  dry.inputs[name] = "Last Name\nDoe\n";
  EXPECT_EQ(dry.run({"import", "--dry-run", name}), kExitOk);
  EXPECT_NE(dry.out.str().find(shown + " line 2: address label"), std::string::npos);
  EXPECT_EQ(dry.out.str().find('\x1B'), std::string::npos);
}

// The export's messages name the set and the output file as they were given:
// text from outside as well, shown without its control characters.
TEST(BatchCommand, TheExportShowsTheNamesItWasGivenSafely) {
  const std::string set = "\x1B]0;x\x07set";
  const std::string shownSet = "?]0;X?SET";  // the set's name is taken in upper case
  auto hasNoControl = [](const std::string& said) {
    return said.find('\x1B') == std::string::npos && said.find('\x07') == std::string::npos;
  };
  Batch b;
  // The set does not exist yet, so this gives the message for a missing one. The steps after it
  // bring about the other refusals in turn.
  EXPECT_EQ(b.run({"--set", set, "export"}), kExitFailed);
  EXPECT_NE(b.err.str().find("no label file set " + shownSet + " (no " + shownSet + ".PPU)"),
            std::string::npos)
      << b.err.str();
  EXPECT_TRUE(hasNoControl(b.err.str())) << b.err.str();

  FileSet running;
  RunState state;
  state.baseName = batchSetName(set);
  openFileSet(b.fs, running, state);
  EXPECT_EQ(b.run({"--set", set, "export"}), kExitFailed);
  EXPECT_NE(b.err.str().find(shownSet + " is in use"), std::string::npos) << b.err.str();
  EXPECT_TRUE(hasNoControl(b.err.str())) << b.err.str();
  // Must be closed before the next step, or the command would again report a set in use and not
  // two names for one file.
  running.close();

  b.fs.link(FileSet::labelFileName(state.baseName), FileSet::indexFileName(state.baseName));
  EXPECT_EQ(b.run({"--set", set, "export"}), kExitFailed);
  EXPECT_NE(b.err.str().find(shownSet + ".PPU and " + shownSet + ".PND are the same file"),
            std::string::npos)
      << b.err.str();
  EXPECT_TRUE(hasNoControl(b.err.str())) << b.err.str();

  // Nine characters and 30 more exceed the 24 allowed. The name was not converted, so the message
  // shows it in its own letter case.
  EXPECT_EQ(b.run({"--set", set + std::string(30, 'x'), "export"}), kExitUsage);
  EXPECT_NE(b.err.str().find("not a label file set name: '?]0;x?set"), std::string::npos)
      << b.err.str();
  EXPECT_TRUE(hasNoControl(b.err.str())) << b.err.str();

  // An output that is the set's own label file under another name.
  const std::string alias = "\x1B[2Jalias";
  MemoryFileSystem fs;
  std::ostringstream out, err;
  // The two functions that open files are null, as the refusal has to come before either is
  // needed. The comparison is made up: it declares the alias to be the label file.
  BatchEnv env{
      fs, nullptr, nullptr, out, err, false, [&](const std::string& a, const std::string& o) {
        return a == alias && o == "DECK.PPU";
      }};
  EXPECT_EQ(runBatch({"export", "-o", alias}, env), kExitUsage);
  EXPECT_NE(err.str().find("-o ?[2Jalias is a file of the set itself"), std::string::npos)
      << err.str();
  EXPECT_TRUE(hasNoControl(err.str())) << err.str();

  // An output in a folder that is not there: the failure names the path.
  testing::TempDir dir;
  PosixFileSystem disk(dir.path().string());
  {
    // The block ends before the command runs, so the set has been created on the disk and let go
    // again.
    FileSet files;
    RunState fresh;
    openFileSet(disk, files, fresh);
  }
  std::ostringstream diskOut, diskErr;
  BatchEnv real{disk, openByteSource, openByteSink, diskOut, diskErr, false, sameFile};
  // The folder does not exist, so opening the output fails, and the error text carries the path
  // with its control characters.
  const std::string missing = (dir.path() / "\x1B]0;gone\x07" / "list.csv").string();
  EXPECT_EQ(runBatch({"export", "-o", missing}, real), kExitFailed);
  EXPECT_NE(diskErr.str().find("export failed: "), std::string::npos) << diskErr.str();
  EXPECT_NE(diskErr.str().find("?]0;gone?"), std::string::npos) << diskErr.str();
  EXPECT_TRUE(hasNoControl(diskErr.str())) << diskErr.str();
}

// An output may not become one of the set's files, even one that is not
// there yet, however its path is spelt: through ./ or .., a link to the
// set's folder, or in other letter case.
TEST(BatchCommand, AnOutputNamingASetFileNotYetThereIsRefused) {
  testing::TempDir dir;
  const std::filesystem::path root = dir.path();
  PosixFileSystem disk(root.string());
  {
    FileSet files;
    RunState fresh;
    openFileSet(disk, files, fresh);
  }
  // All the set's files were created above. Two are taken away, so that comparing files on the
  // disk cannot recognise them and the comparison by name and folder has to.
  std::filesystem::remove(root / "DECK.RNI");
  std::filesystem::remove(root / "DECK.RET");
  std::filesystem::create_directory(root / "sub");
  // A link inside the folder that leads back to it, so "here/DECK.RNI" and "DECK.RNI" are one
  // place.
  std::filesystem::create_directory_symlink(root, root / "here");
  // The commands run as if started in the set's folder.
  auto inRoot = [root](const std::string& p) { return p[0] == '/' ? p : (root / p).string(); };
  std::ostringstream out, err;
  BatchEnv env{
      disk,
      [&](const std::string& p) { return openByteSource(inRoot(p)); },
      [&](const std::string& p) { return openByteSink(inRoot(p)); },
      out,
      err,
      false,
      [&](const std::string& a, const std::string& b) { return sameFile(inRoot(a), inRoot(b)); }};
  const std::string absolute = (root / "DECK.RNI").string();
  // Five spellings: with a dot, absolute, by way of a subfolder and back, through the link, and in
  // lower case.
  for (const std::string& output :
       {std::string("./DECK.RNI"), absolute, std::string("sub/../DECK.RET"),
        std::string("here/DECK.RNI"), std::string("deck.rni")}) {
    // Export and print make this check on separate paths through the program, so each spelling is
    // tried with both.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"export", "-o", output},
          std::vector<std::string>{"print", "--sheet", "letter-30", "-o", output}}) {
      err.str("");
      EXPECT_EQ(runBatch(command, env), kExitUsage) << command[0] << " -o " << output;
      EXPECT_NE(err.str().find("is a file of the set itself"), std::string::npos) << err.str();
    }
  }
  // The refusal must come before the output is opened, since opening it would already create the
  // file.
  EXPECT_FALSE(std::filesystem::exists(root / "DECK.RNI"));
  EXPECT_FALSE(std::filesystem::exists(root / "DECK.RET"));
  EXPECT_FALSE(std::filesystem::exists(root / "deck.rni"));
  // A file of that name in another folder is no file of the set.
  EXPECT_EQ(runBatch({"export", "-o", "sub/DECK.RNI"}, env), kExitOk) << err.str();
  EXPECT_TRUE(std::filesystem::exists(root / "sub" / "DECK.RNI"));
}

// Files in the export's own form: importing one and exporting the set gives
// the same file back, byte for byte.
const char* const kCsvRows[] = {
    "address,Doe     JohQ,John,Q,Doe,\"Acme, Inc.\",1 Main St,Suite 5,Springfield,IL,62701,"
    "\"'+1 555 0100\",555-0199,19850314,\"'--0614\",Jane Doe,\"Says \"\"hi\"\"\",Second line,"
    "\"Friends;Work\",1 2,\"1 Friends\r\n2 Work\","
    "\"John Q. Doe\r\nAcme, Inc.\r\n1 Main St\r\nSuite 5\r\nSpringfield IL 62701\"\r\n",
    "address,Müller  Jür,Jürgen,,Müller,,,Hinterhaus,Köln,,50667,,0221 555,,xmas,,,later,,,,"
    "\"Jürgen Müller\r\nHinterhaus\r\nKöln 50667\"\r\n",
    "free-style,XMAS CARD,,,,,,,,,,,,,,,Send early,,Family,1,1 Family,"
    "\"Season's greetings\r\n\r\n   to all at No. 7\"\r\n",
    "address,,,,,Café Ñ,\"'=SUM(A1)\",,,,,,,,,,,,,,,\"Café Ñ\r\n=SUM(A1)\"\r\n",
};

TEST(BatchRoundTrip, CsvSetCsvGivesTheSameFile) {
  // A set of its own for each row, so that category numbers and titles from one row cannot affect
  // the next.
  for (const char* row : kCsvRows) {
    Batch b;
    // The header is what the export writes, with the byte-order mark first and CRLF at the end,
    // since the comparison below covers it too.
    std::string header =
        "\xEF\xBB\xBF"
        "Label Kind,Label Title,First Name,Initial,Last Name,Company,Address 1,Address 2,"
        "City,State,Zip Code,Phone 1,Phone 2,Date 1,Date 2,Associate,Comment 1,Comment "
        "2,Categories,Category Numbers,Category Names,"
        "Address Block\r\n";
    std::string csv = header + row;
    b.inputs["in.csv"] = csv;
    ASSERT_EQ(b.run({"import", "in.csv"}), kExitOk) << b.err.str();
    // A cut value could not come back whole, so this tells a row that does not fit from a fault in
    // the export.
    EXPECT_NE(b.out.str().find("0 values cut"), std::string::npos) << b.out.str();
    ASSERT_EQ(b.run({"export", "-o", "out.csv"}), kExitOk) << b.err.str();
    // Covers the apostrophe before values that begin with +, - or =, which keeps a spreadsheet
    // from taking them as formulas. The address block shows =SUM(A1) without it, so the import had
    // removed it from the stored company.
    EXPECT_EQ(b.outputs["out.csv"], csv);
  }
}

// A backslash before n, a comma or a semicolon is vCard's own escape, and the doubled one is
// C++'s. The X- lines carry what vCard has no property for, such as the title and the numbers of
// the categories.
const char* const kCards[] = {
    "BEGIN:VCARD\r\nVERSION:3.0\r\nX-MAILDECK-KIND:address\r\nX-MAILDECK-TITLE:Doe     JohQ\r\n"
    "N:Doe;John;Q;;\r\nFN:John Q. Doe\r\nORG:Acme\\, Inc.\r\n"
    "ADR;TYPE=POSTAL:;;1 Main St\\nSuite 5;Springfield;IL;62701;\r\n"
    "TEL;TYPE=VOICE;X-MAILDECK-FIELD=PHONE1:+1 555 0100\r\n"
    "TEL;TYPE=VOICE;X-MAILDECK-FIELD=PHONE2:555-0199\r\nBDAY:19850314\r\nX-ANNIVERSARY:--0614\r\n"
    "X-MAILDECK-ASSOCIATE:Jane Doe\r\nNOTE:Says \"hi\"\\; twice\\nSecond line\r\n"
    "CATEGORIES:Friends,Work\r\nX-MAILDECK-CATEGORY-NUMBERS:1 2\r\n"
    "X-MAILDECK-CATEGORY-NAMES:1 Friends\\n2 Work\r\nEND:VCARD\r\n",
    // Only the second phone, the second comment and the second address line.
    "BEGIN:VCARD\r\nVERSION:3.0\r\nX-MAILDECK-KIND:address\r\nX-MAILDECK-TITLE:Müller  Jür\r\n"
    "N:Müller;Jürgen;;;\r\nFN:Jürgen Müller\r\n"
    "ADR;TYPE=POSTAL:;;\\nHinterhaus;Köln;;50667;\r\n"
    "TEL;TYPE=VOICE;X-MAILDECK-FIELD=PHONE2:0221 555\r\nX-MAILDECK-DATE2:xmas\r\n"
    "NOTE:\\nlater\r\nX-MAILDECK-CATEGORY-NAMES:\r\nEND:VCARD\r\n",
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nFN:Season's greetings\r\nX-MAILDECK-TITLE:XMAS "
    "CARD\r\n"
    "LABEL:Season's greetings\\n\\n   to all at No. 7\r\nNOTE:Send early\r\nCATEGORIES:Family\r\n"
    "X-MAILDECK-CATEGORY-NUMBERS:1\r\nX-MAILDECK-CATEGORY-NAMES:1 Family\r\nEND:VCARD\r\n",
    ("BEGIN:VCARD\r\nVERSION:3.0\r\nX-MAILDECK-KIND:address\r\nN:;;;;\r\nFN:Café Ñ\r\nORG:Café Ñ\r\n"
     "X-MAILDECK-CATEGORY-NAMES:\r\nEND:VCARD\r\n"),
};

TEST(BatchRoundTrip, VcardSetVcardGivesTheSameFile) {
  for (const char* card : kCards) {
    Batch b;
    b.inputs["in.vcf"] = card;
    ASSERT_EQ(b.run({"import", "in.vcf"}), kExitOk) << b.err.str();
    // No --format is given, so it is the ending .vcf that makes this a vCard export.
    ASSERT_EQ(b.run({"export", "-o", "out.vcf"}), kExitOk) << b.err.str();
    EXPECT_EQ(b.outputs["out.vcf"], card);
  }
}

TEST(BatchRoundTrip, ExportedCsvReadsInPythonsCsvModule) {
  // Skipped where there is no Python to run; the exit status of this trial import tells.
  if (std::system("python3 -c 'import csv' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  Batch b;
  // The first address has a line break inside its quotes, which the import divides between Address
  // 1 and Address 2.
  b.inputs["in.csv"] =
      "First Name,Last Name,Company,Address,City,State,Zip\n"
      "John,Doe,\"Acme, Inc.\",\"1 Main St\nSuite 5\",Springfield,IL,62701\n"
      "Zoë,Ångström,,Rue 1,Genève,GE,1204\n";
  ASSERT_EQ(b.run({"import", "in.csv"}), kExitOk);
  ASSERT_EQ(b.run({"export", "-o", "out.csv"}), kExitOk);
  testing::TempDir dir;
  dir.write("out.csv", b.outputs["out.csv"]);
  // The utf-8-sig encoding removes the byte-order mark, which would otherwise become part of the
  // first column's name. With newline='' the line breaks inside quotes are left to the csv module.
  std::string command =
      "python3 -c \"import csv,sys; rows=list(csv.DictReader(open(sys.argv[1], "
      "encoding='utf-8-sig', newline=''))); print(len(rows)); "
      "print(rows[0]['Company']); print(rows[0]['Address 2']); "
      "print(rows[1]['Last Name'])\" " +
      (dir.path() / "out.csv").string();
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string got;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) got += buf;
  // Zero says that Python ended normally; an exception in the script would give another status.
  EXPECT_EQ(pclose(p), 0);
  EXPECT_EQ(got, "2\nAcme, Inc.\nSuite 5\nÅngström\n");
}

// A command whose output is a named pipe lets the set go before it waits for
// the pipe's reader: some thousands of labels, more than a pipe holds.
TEST(BatchOutputToAPipe, TheSetIsFreeWhileThePipeWaitsForItsReader) {
  constexpr int kLabels = 3000;
  // Each command ends in -o, and the pipe's path is added as its value further down.
  const struct {
    std::vector<std::string> command;
    std::function<void(const std::string&)> check;
  } cases[] = {
      {{"export", "-o"},
       [](const std::string& text) {
         size_t rows = 0;
         // The header row ends in CRLF as well, so the first label is counted like the others.
         for (size_t at = text.find("\r\naddress,"); at != std::string::npos;
              at = text.find("\r\naddress,", at + 1))
           ++rows;
         EXPECT_EQ(rows, static_cast<size_t>(kLabels));
       }},
      {{"print", "--sheet", "letter-30", "-o"},
       [](const std::string& pdf) { EXPECT_EQ(pdf.substr(0, 5), "%PDF-"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command[0]);
    testing::TempDir dir;
    PosixFileSystem fs(dir.path().string());
    {
      FileSet files;
      RunState state;
      openFileSet(fs, files, state);
      // Record 1 is not a label, so 3000 labels take up the numbers 2 to 3001.
      for (int n = 2; n <= kLabels + 1; ++n) {
        LabelRecord label = LabelRecord::blank();
        label.set(LabelRecord::kLabelKind, "A");
        label.set(LabelRecord::kDeleteMark, " ");
        label.set(LabelRecord::kLastName, "Person" + std::to_string(n));
        label.set(LabelRecord::kAddress1, std::to_string(n) + " Main Street, with a comma");
        // The label and its index entry are written under the same number; the commands read
        // labels in index order.
        files.writeLabel(RecordNumber(n), label);
        files.writeIndex(RecordNumber(n), indexEntryFor(label, RecordNumber(n)));
      }
    }
    const std::string pipe = (dir.path() / "merge").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::vector<std::string> args = c.command;
    args.push_back(pipe);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child runs the command and leaves by _exit, which skips the parent's clean-up code. An
    // ordinary return would carry on with the tests in a second process and remove the temporary
    // folder.
    if (child == 0) {
      std::ostringstream out, err;
      BatchEnv env{fs, openByteSource, openByteSink, out, err, false, sameFile};
      ::_exit(runBatch(args, env));
    }
    // Opening the reading end waits until the command opens the pipe.
    int reader = ::open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    {
      // The command now waits for its output to be read; the set is free.
      FileSet files;
      RunState state;
      // Nothing has been read from the pipe yet and the output is larger than it can hold, so the
      // command cannot have finished. Opening the set works here just because the command has
      // already closed it.
      EXPECT_NO_THROW(openFileSet(fs, files, state));
    }
    std::string text;
    char buffer[4096];
    // Reads until the command closes its end. This has to come before waitpid: with the pipe full
    // the command could not finish, and both processes would wait for each other.
    for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<size_t>(got));
    ::close(reader);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Checks first that the child ended by itself and not by a signal, as the exit status has a
    // meaning just in that case.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitOk) << status;
    c.check(text);
  }
}

}  // namespace
}  // namespace maildeck
