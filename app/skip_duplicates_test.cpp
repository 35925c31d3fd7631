// import --skip-duplicates, through the command line as a user gives it.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "app/batch.h"
#include "data/file_set.h"
#include "data/read_only_set.h"
#include "exchange/category_map.h"
#include "testing/exchange_helpers.h"
#include "testing/memory_files.h"
#include "testing/printing_helpers.h"
#include "testing/sheet_helpers.h"

namespace maildeck {
namespace {

using testing::addressLabel;
using testing::MemoryFileSystem;

// The set lives in fs, import files are read from inputs, and exports land in outputs, all keyed
// by the name given on the command line. These outlast a run, so one test can import, import again
// and compare; the two streams hold the last run's text.
struct Batch {
  MemoryFileSystem fs;
  std::map<std::string, std::string> inputs;
  std::map<std::string, std::string> outputs;
  std::ostringstream out, err;

  int run(std::vector<std::string> args) {
    // Emptied before the environment is built, so said() looks at the latest run's output and a
    // message from an earlier import cannot satisfy a later check.
    out.str("");
    err.str("");
    BatchEnv env{fs,
                 [this](const std::string& path) -> std::unique_ptr<ByteSource> {
                   auto it = inputs.find(path);
                   // A name the test has not put in inputs fails with the same kind of error as a
                   // path that does not exist.
                   if (it == inputs.end()) throw IoError(ioerr::kPathNotFound, path, "no " + path);
                   return std::make_unique<testing::StringSource>(it->second);
                 },
                 [this](const std::string& path) -> std::unique_ptr<ByteSink> {
                   // Indexing the map makes the entry when the sink is opened, and the sink writes
                   // into that string, so a test can read an export back by its name.
                   return std::make_unique<testing::StringSink>(outputs[path]);
                 },
                 out,
                 err};
    return runBatch(args, env);
  }
  bool said(const std::string& text) const { return out.str().find(text) != std::string::npos; }
  // Counts whole records in the label file by its length. The header takes the first one and
  // deleted labels keep theirs, so five labels give 6.
  size_t records() { return fs.bytes("DECK.PPU").size() / FileSet::kLabelLength; }
};

const char* const kHeader = "First Name,Last Name,Address,City,State,Zip,Phone,Groups\n";

// Five people, as a phone or a spreadsheet exports them.
std::string fivePeople() {
  std::string csv = kHeader;
  // The rows differ on purpose in what they lack: a state, a ZIP in the US form, a phone, a group,
  // plain ASCII letters. A second import has to match them all against the labels as they were
  // stored, not against the CSV text.
  csv +=
         "Jon,Smith,12 Oak St,Springfield,IL,62704,217-555-0134,Friends\n"
         "Mary,Lee,3 Elm Road,Portland,OR,97201,503-555-0199,\n"
         "Ahmed,Karimi,77 Harbour Way,Cork,,T12 X9Y,,Work\n"
         "Zoë,Müller,5 Rue Neuve,Genève,,1201,,\n"
         "Kenji,Nakamura,900 Sunset Blvd,Austin,TX,78701,512-555-0101,\n";
  return csv;
}

TEST(SkipDuplicates, ASecondImportOfTheSameFileFilesNothingAndNewContactsAreFiled) {
  Batch b;
  b.inputs["phone.csv"] = fivePeople();
  ASSERT_EQ(b.run({"import", "phone.csv"}), kExitOk) << b.err.str();
  // The header and five labels.
  ASSERT_EQ(b.records(), 6u);
  // Without the option nothing is said of duplicates.
  EXPECT_FALSE(b.said("duplicates")) << b.out.str();

  EXPECT_EQ(b.run({"import", "--skip-duplicates", "phone.csv"}), kExitOk) << b.err.str();
  // Duplicates are not part of this line's "records skipped", which stays at 0; they have a line
  // of their own. Skipping them is no failure either, so the run exits with kExitOk.
  EXPECT_TRUE(b.said("phone.csv: 0 labels filed, 0 values cut to fit, 0 records skipped\n"))
      << b.out.str();
  EXPECT_TRUE(b.said("phone.csv: 5 records skipped as duplicates\n")) << b.out.str();
  EXPECT_EQ(b.records(), 6u);

  // Next month's export: the same five and two new ones, in another order.
  b.inputs["phone.csv"] = fivePeople() +
                          "Anna,Novak,14 Mill Lane,Cork,,T23 K4P,,\n"
                          "Jürgen,Weber,8 Station Road,Austin,TX,78702,,Friends\n";
  EXPECT_EQ(b.run({"import", "--skip-duplicates", "phone.csv"}), kExitOk) << b.err.str();
  EXPECT_TRUE(b.said("phone.csv: 2 labels filed")) << b.out.str();
  EXPECT_TRUE(b.said("phone.csv: 5 records skipped as duplicates\n")) << b.out.str();
  // The 6 records from before and the two new people.
  EXPECT_EQ(b.records(), 8u);
  EXPECT_EQ(b.run({"import", "--skip-duplicates", "phone.csv"}), kExitOk);
  // The two filed by the run before are now in the set as well, so all seven rows are duplicates
  // and the file stays at 8 records.
  EXPECT_TRUE(b.said("phone.csv: 7 records skipped as duplicates\n")) << b.out.str();
  EXPECT_EQ(b.records(), 8u);
}

TEST(SkipDuplicates, APhoneExportOfVcardsTooAndOtherFailuresStillCount) {
  Batch b;
  // Kept in a constant so that the same two whole cards can be given again below with a broken one
  // after them.
  const std::string cards =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Jon;;;\r\nFN:Jon Smith\r\n"
      "ADR;TYPE=HOME:;;12 Oak St;Springfield;IL;62704;\r\nTEL;TYPE=CELL:217-555-0134\r\n"
      "END:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Mary;;;\r\nFN:Mary Lee\r\n"
      "ADR;TYPE=HOME:;;3 Elm Rd;Portland;OR;97201;\r\nEND:VCARD\r\n";
  b.inputs["contacts.vcf"] = cards;
  ASSERT_EQ(b.run({"import", "contacts.vcf"}), kExitOk) << b.err.str();
  EXPECT_EQ(b.run({"import", "--skip-duplicates", "contacts.vcf"}), kExitOk) << b.out.str();
  EXPECT_TRUE(b.said("contacts.vcf: 2 records skipped as duplicates\n")) << b.out.str();
  EXPECT_EQ(b.records(), 3u);
  // A record that cannot be read is a failure still, duplicates or not.
  b.inputs["contacts.vcf"] = cards + "BEGIN:VCARD\r\nN:Roe;Ann;;;\r\n";
  // The added card has no END line. The two whole cards before it are still recognised and
  // counted, but the unreadable one decides the exit code.
  EXPECT_EQ(b.run({"import", "--skip-duplicates", "contacts.vcf"}), kExitFailed);
  EXPECT_TRUE(b.said("2 records skipped as duplicates")) << b.out.str();
  EXPECT_TRUE(b.said("1 card not ended")) << b.out.str();
}

TEST(SkipDuplicates, RecordsOfTheImportThatDuplicateEachOtherAreFiledOnce) {
  Batch b;
  b.inputs["a.csv"] = std::string(kHeader) +
                      "Jon,Smith,12 Oak St,Springfield,IL,62704,,\n"
                      "Mary,Lee,3 Elm Rd,Portland,OR,97201,,\n"
                      "John,Smith,12 Oak Street,Springfield,IL,62704,,\n"
                      "MARY,LEE,3 Elm Road,Portland,OR,97201,,\n";
  b.inputs["b.csv"] = std::string(kHeader) + "Mary,Lee,3 Elm Rd.,Portland,OR,97201,,\n";
  // Both files go into one run with no set on disk, so whatever is found as a duplicate here is
  // found among the records of the import itself.
  EXPECT_EQ(b.run({"import", "--skip-duplicates", "--dry-run", "a.csv", "b.csv"}), kExitOk);
  EXPECT_TRUE(b.said("a.csv line 4: skipped, John Smith, 12 Oak Street, Springfield IL 62704: "
                     "a duplicate of line 2\n"))
      << b.out.str();
  EXPECT_TRUE(b.said("a.csv line 5: skipped, MARY LEE, 3 Elm Road, Portland OR 97201: "
                     "a duplicate of line 3\n"))
      << b.out.str();
  // The line number alone would be ambiguous when the earlier record came from another file, so
  // the message names that file too; within one file it gives just the line.
  EXPECT_TRUE(b.said("b.csv line 2: skipped, Mary Lee, 3 Elm Rd., Portland OR 97201: "
                     "a duplicate of a.csv line 3\n"))
      << b.out.str();
  EXPECT_TRUE(b.said("a.csv: 2 labels would be filed")) << b.out.str();
  EXPECT_TRUE(b.said("a.csv: 2 records would be skipped as duplicates\n")) << b.out.str();
  EXPECT_TRUE(b.said("b.csv: 1 record would be skipped as duplicates\n")) << b.out.str();
  // The dry run reports what would be filed without even creating the set.
  EXPECT_FALSE(b.fs.exists("DECK.PPU"));

  EXPECT_EQ(b.run({"import", "--skip-duplicates", "a.csv", "b.csv"}), kExitOk);
  EXPECT_EQ(b.records(), 3u);
  // Without the option every record is filed.
  EXPECT_EQ(b.run({"import", "a.csv"}), kExitOk);
  // All four rows of a.csv are added to the 3 records, though the set already holds their like.
  EXPECT_EQ(b.records(), 7u);
}

// Records 2 to 5 of a set, the third one deleted.
std::vector<LabelRecord> aSet() {
  // Built apart from the others because the delete mark has to be set on it afterwards. It still
  // takes record 4, which makes the label after it record 5; the messages checked below rely on
  // this order.
  LabelRecord gone = addressLabel({.title = "ROEANN", .first = "Ann", .last = "Roe",
                                   .address1 = "9 Pine St", .city = "Salem", .state = "OR",
                                   .zip = "97301"});
  gone.set(LabelRecord::kDeleteMark, std::string(1, LabelRecord::kDeleted));
  return {
      addressLabel({.title = "SMITHJOH", .first = "John", .last = "Smith",
                    .address1 = "12 Oak Street", .city = "Springfield", .state = "IL",
                    .zip = "62704", .phone1 = "217-555-0134"}),
      addressLabel({.title = "LEEMARY", .first = "Mary", .last = "Lee", .address1 = "3 Elm Road",
                    .city = "Portland", .state = "OR", .zip = "97201"}),
      gone,
      addressLabel({.title = "O'BRIENSEAN", .first = "Seán", .last = "O'Brien",
                    .address1 = "41 North Main Avenue", .address2 = "Apartment 6",
                    .city = "Boston", .state = "MA", .zip = "02108"}),
  };
}

// The set's own export, free-style labels and all, files nothing again.
TEST(SkipDuplicates, TheSetsOwnExportFilesNothing) {
  // Five labels are written but four come back: the deleted one is not exported. Were it exported,
  // it would be filed again, since a deleted label does not count as one to duplicate.
  for (const char* format : {"csv", "vcard"}) {
    Batch b;
    std::vector<LabelRecord> labels = aSet();
    labels.push_back(testing::freeStyleLabel("XMAS", {"The Novaks", "14 Mill Lane", "Cork T23 K4P"}));
    testing::writeSet(b.fs, labels);
    ASSERT_EQ(b.run({"export", "--format", format, "-o", "out"}), kExitOk) << b.err.str();
    // The export becomes the next import unchanged. Neither the name "out" nor an option tells
    // import which format it holds.
    b.inputs["out"] = b.outputs["out"];
    EXPECT_EQ(b.run({"import", "--skip-duplicates", "out"}), kExitOk) << format << b.out.str();
    EXPECT_TRUE(b.said("out: 0 labels filed")) << format << b.out.str();
    EXPECT_TRUE(b.said("out: 4 records skipped as duplicates\n")) << format << b.out.str();
  }
}

// Only a record that is filed is one a later record can duplicate: a
// free-style label refused for its title is not.
TEST(SkipDuplicates, ARecordNotFiledIsNoneALaterOneDuplicates) {
  Batch b;
  testing::writeSet(b.fs, {testing::freeStyleLabel("XMAS", {"The Lees", "3 Elm Road"})});
  // The three rows share one address block and differ in title. XMAS is taken in the set, so that
  // row is refused; NOVAK is filed; NOVAKS duplicates NOVAK. If the refused row were remembered,
  // NOVAK would be skipped as its duplicate and the address would never be filed.
  b.inputs["a.csv"] =
      "Label Kind,Label Title,Address Block\n"
      "free-style,XMAS,\"The Novaks\n14 Mill Lane\nCork T23 K4P\"\n"
      "free-style,NOVAK,\"The Novaks\n14 Mill Lane\nCork T23 K4P\"\n"
      "free-style,NOVAKS,\"The Novaks\n14 Mill Lane\nCork T23 K4P\"\n";
  // The refused title makes the run fail; the duplicate alone would not.
  EXPECT_EQ(b.run({"import", "--skip-duplicates", "a.csv"}), kExitFailed);
  EXPECT_TRUE(b.said("a.csv: 1 label filed, 0 values cut to fit, 1 record skipped (1 title "
                     "already used)\n"))
      << b.out.str();
  EXPECT_TRUE(b.said("a.csv: 1 record skipped as duplicates\n")) << b.out.str();
  EXPECT_EQ(b.records(), 3u);
  // Offset 2 * kLabelLength is the third record, after the header and XMAS. The sixth character, a
  // space, tells NOVAK from NOVAKS.
  EXPECT_EQ(b.fs.bytes("DECK.PPU").substr(2 * FileSet::kLabelLength, 6), "NOVAK ");
}

// A copy with typing errors is found, whichever the error; a near miss is filed.
TEST(SkipDuplicates, CopiesWithTypingErrorsAreFoundAndNearMissesAreFiled) {
  struct Case {
    const char* what;
    const char* row;
    const char* says;  // the label it duplicates, or nothing for a record to be filed
  };
  // The near misses differ in something that makes another person or household: 12 against 14 in
  // the house number, another first name, another street. The last row matches its label exactly,
  // but that label is deleted and so does not count.
  const Case cases[] = {
      {"a letter dropped", "Jon,Smith,12 Oak Street,Springfield,IL,62704,,", "record 2 \"SMITHJOH\""},
      {"letters swapped", "John,Simth,12 Oak Street,Springfield,IL,62704,,", "record 2 \"SMITHJOH\""},
      {"a letter doubled", "John,Smitth,12 Oak Street,Springfield,IL,62704,,", "record 2 \"SMITHJOH\""},
      {"a short form and the ZIP left out", "John,Smith,12 Oak St,Springfield,IL,,,",
       "record 2 \"SMITHJOH\""},
      {"spelt as it sounds", "John,Smyth,12 Oak Street,Springfield,IL,62704,,", "record 2 \"SMITHJOH\""},
      {"first and last swapped", "Lee,Mary,3 Elm Road,Portland,OR,97201,,", "record 3 \"LEEMARY\""},
      {"case, accents, punctuation, short forms",
       "SEAN,OBRIEN,\"41 N. Main Ave, Apt 6\",BOSTON,MA,02108,,", "record 5 \"O'BRIENSEAN\""},
      {"another house number", "John,Smith,14 Oak Street,Springfield,IL,62704,,", nullptr},
      {"his son at his address", "Robert,Smith,12 Oak Street,Springfield,IL,62704,,", nullptr},
      {"another Smith in his ZIP", "Alice,Smith,80 Walnut Ave,Springfield,IL,62704,,", nullptr},
      {"like a deleted label only", "Ann,Roe,9 Pine St,Salem,OR,97301,,", nullptr},
  };
  // One set serves all the cases, which works because they are dry runs: no row is filed for a
  // later one to match.
  Batch b;
  testing::writeSet(b.fs, aSet());
  for (const Case& c : cases) {
    b.inputs["copy.csv"] = std::string(kHeader) + c.row + "\n";
    // The log is emptied for each case, so changes() shows what this run alone wrote.
    b.fs.clearLog();
    EXPECT_EQ(b.run({"import", "--skip-duplicates", "--dry-run", "copy.csv"}), kExitOk) << c.what;
    EXPECT_TRUE(b.fs.changes().empty()) << c.what;
    if (c.says) {
      // The record number and title are checked as well, so matching the wrong label fails the
      // test.
      EXPECT_TRUE(b.said(std::string(": a duplicate of ") + c.says + "\n"))
          << c.what << ": " << b.out.str();
      EXPECT_TRUE(b.said("copy.csv: 0 labels would be filed")) << c.what << ": " << b.out.str();
    } else {
      EXPECT_TRUE(b.said("copy.csv: 1 label would be filed")) << c.what << ": " << b.out.str();
      EXPECT_TRUE(b.said("copy.csv: 0 records would be skipped as duplicates\n")) << c.what;
    }
  }
}

// A record skipped takes no category of its own, so it leaves no name behind
// in the nine the set has.
TEST(SkipDuplicates, ASkippedRecordBringsNoCategoryName) {
  Batch b;
  testing::writeSet(b.fs, aSet());
  b.inputs["a.csv"] = std::string(kHeader) +
                      "John,Smith,12 Oak Street,Springfield,IL,62704,,Golf Club\n"
                      "Anna,Novak,14 Mill Lane,Cork,,T23 K4P,,Choir\n";
  EXPECT_EQ(b.run({"import", "--skip-duplicates", "a.csv"}), kExitOk) << b.err.str();
  // The line ends right after Choir, so a name brought by the skipped row would show here.
  EXPECT_TRUE(b.said("a.csv: new categories: Choir\n")) << b.out.str();
  FileSet files;
  RunState state;
  openFileSetForReading(b.fs, files, state);
  const HeaderRecord header = files.readHeader();
  // Had the skipped row, which comes first, claimed a place, Golf Club would be name 1 and Choir
  // name 2.
  EXPECT_EQ(CategoryMap::nameIn(header, 1), "Choir");
  EXPECT_EQ(CategoryMap::nameIn(header, 2), "");
}

// A set with these labels first, then blank ones up to the last record the
// label file takes.
void fullSet(MemoryFileSystem& fs, std::vector<LabelRecord> labels) {
  // The + 1 in the loop's condition is the header record. With a limit of 32,767 records the set
  // gets 32,766 labels, so aSet()'s four are followed by 32,762 blank ones.
  LabelRecord blank = addressLabel({});
  while (labels.size() + 1 < static_cast<size_t>(kMaxRecords)) labels.push_back(blank);
  testing::writeSet(fs, labels);
}

TEST(SkipDuplicates, InAFullSetDuplicatesAreSkippedAndTheFirstNewRecordStops) {
  Batch b;
  fullSet(b.fs, aSet());
  const size_t before = b.fs.bytes("DECK.PPU").size();
  b.inputs["a.csv"] = std::string(kHeader) + "John,Smith,12 Oak St,Springfield,IL,62704,,\n" +
                      "Mary,Lee,3 Elm Rd,Portland,OR,97201,,\n";
  // A full label file is no error while nothing needs filing, so this run succeeds.
  EXPECT_EQ(b.run({"import", "--skip-duplicates", "a.csv"}), kExitOk) << b.out.str() << b.err.str();
  EXPECT_TRUE(b.said("a.csv: 2 records skipped as duplicates\n")) << b.out.str();

  b.inputs["a.csv"] += "Anna,Novak,14 Mill Lane,Cork,,T23 K4P,,\nMary,Lee,3 Elm Road,Portland,OR,97201,,\n";
  EXPECT_EQ(b.run({"import", "--skip-duplicates", "a.csv"}), kExitFailed);
  EXPECT_TRUE(b.said("a.csv: 2 records skipped as duplicates\n")) << b.out.str();
  EXPECT_TRUE(b.said("a.csv: stopped at line 4: the label file is full (32,767 records); 2 records "
                     "from there on not filed\n"))
      << b.out.str();
  // Neither run made the label file longer.
  EXPECT_EQ(b.fs.bytes("DECK.PPU").size(), before);
}

}  // namespace
}  // namespace maildeck
