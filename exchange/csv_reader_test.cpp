#include "exchange/csv_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <thread>

#include "exchange/exchange_test_util.h"

namespace maildeck {
namespace {

using testing::CollectingSink;
using testing::readAll;

TEST(CsvColumns, CommonSpellingsNameTheirFields) {
  const std::pair<const char*, CsvColumn> cases[] = {
      {"First Name", CsvColumn::FirstName},
      {"given_name", CsvColumn::FirstName},
      {"LAST NAME", CsvColumn::LastName},
      {"Family Name", CsvColumn::LastName},
      {"Surname", CsvColumn::LastName},
      {"Middle Name", CsvColumn::Initial},
      {"Company", CsvColumn::Company},
      {"Organization", CsvColumn::Company},
      {"Address", CsvColumn::Street},
      {"Street", CsvColumn::Street},
      {"Business Street", CsvColumn::Street},
      {"Address 2", CsvColumn::Address2},
      {"City", CsvColumn::City},
      {"State", CsvColumn::State},
      {"Region", CsvColumn::State},
      {"Zip", CsvColumn::ZipCode},
      {"Postal Code", CsvColumn::ZipCode},
      {"Zip/Postal Code", CsvColumn::ZipCode},
      {"Phone", CsvColumn::Phone},
      {"Mobile", CsvColumn::Phone},
      {"Home Phone", CsvColumn::Phone},
      {"Work Phone", CsvColumn::Phone},
      {"Birthday", CsvColumn::Date},
      {"Date", CsvColumn::Date},
      {"Notes", CsvColumn::Notes},
      {"Categories", CsvColumn::Categories},
      {"Groups", CsvColumn::Categories},
      {"Group Membership", CsvColumn::Categories},
      {"  display name ", CsvColumn::FullName},
      {"E-mail Address", CsvColumn::Unknown},
      {"Title", CsvColumn::Unknown},
      {"", CsvColumn::Unknown},
  };
  for (const auto& [name, column] : cases) EXPECT_EQ(csvColumnFor(name), column) << name;
}

std::vector<Contact> contactsOf(std::string_view csv, size_t piece = 1 << 16) {
  CollectingSink sink;
  auto reader = makeCsvReader(sink);
  readAll(*reader, csv, piece);
  EXPECT_TRUE(sink.problems.empty()) << sink.problems.front().reason;
  return sink.contacts;
}

TEST(CsvReader, QuotedFieldsKeepCommasQuotesAndLineBreaks) {
  std::string csv =
      "\xEF\xBB\xBF"
      "First Name,Last Name,Company,Address,City,State,Zip,Notes\r\n"
      "John,Doe,\"Acme, Inc.\",\"1 Main St\r\nSuite 5\",Springfield,il,62701,\"Says "
      "\"\"hi\"\"\"\r\n"
      "Mary,Major,,2 Elm Rd,Shelbyville,IL,62565,\n";
  for (size_t piece : {size_t{1}, size_t{7}, size_t{1} << 16}) {
    std::vector<Contact> c = contactsOf(csv, piece);
    ASSERT_EQ(c.size(), 2u) << piece;
    EXPECT_EQ(c[0].firstName, "John");
    EXPECT_EQ(c[0].company, "Acme, Inc.");
    EXPECT_EQ(c[0].address1, "1 Main St");
    EXPECT_EQ(c[0].address2, "Suite 5");
    EXPECT_EQ(c[0].state, "il");
    EXPECT_EQ(c[0].comment1, "Says \"hi\"");
    EXPECT_EQ(c[0].line, 2);
    EXPECT_EQ(c[1].line, 4);  // the quoted line break took a line
    EXPECT_EQ(c[1].lastName, "Major");
  }
}

TEST(CsvReader, SemicolonsAndTabsSeparateWhenTheHeaderSaysSo) {
  for (const char* csv :
       {"Name;City;Phone\nAnna Lee;Köln;0221 1\n", "Name\tCity\tPhone\nAnna Lee\tKöln\t0221 1\n"}) {
    std::vector<Contact> c = contactsOf(csv);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].firstName, "Anna");
    EXPECT_EQ(c[0].lastName, "Lee");
    EXPECT_EQ(c[0].city, "Köln");
    EXPECT_EQ(c[0].phone1, "0221 1");
  }
}

TEST(CsvReader, PhonesDatesAndNotesFillTheirFieldsInTurn) {
  std::vector<Contact> c = contactsOf(
      "Last Name,Mobile,Home Phone,Work Phone,Birthday,Anniversary,Notes,Groups\n"
      "Roe,555-1,555-2,555-3,1985-03-14,2001-06-16,A note long enough that it has to wrap into the "
      "second line,"
      "\"* myContacts ::: Friends ::: Work\"\n");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].phone1, "555-1");
  EXPECT_EQ(c[0].phone2, "555-2");
  EXPECT_EQ(c[0].date1, "19850314");
  EXPECT_EQ(c[0].date2, "20010616");
  EXPECT_EQ(c[0].comment1, "A note long enough that it has");
  EXPECT_EQ(c[0].comment2, "to wrap into the second line");
  EXPECT_EQ(c[0].categories, (std::vector<std::string>{"Friends", "Work"}));
  EXPECT_EQ(c[0].unused, 1);  // the third phone number
}

TEST(CsvReader, AStreetAndASecondStreetColumnBothFindTheirLines) {
  struct Case {
    const char* csv;
    const char* address1;
    const char* address2;
    int unused;
  };
  const Case cases[] = {
      // As mail programs export them: the street, then its second line.
      {"Last Name,Business Street,Business Street 2\nRoe,12 Calle Mayor,Piso 3\n",
       "12 Calle Mayor", "Piso 3", 0},
      {"Last Name,Street 2,Street\nRoe,Piso 3,12 Calle Mayor\n", "12 Calle Mayor", "Piso 3", 0},
      // A street of two lines next to a second line of its own: the street's
      // second line has no room left.
      {"Last Name,Address,Address 2\nRoe,\"1 Harbour Way\nSuite 200\",Floor 2\n",
       "1 Harbour Way", "Floor 2", 1},
      {"Last Name,Address,Address 2\nRoe,\"1 Harbour Way\nSuite 200\",\n", "1 Harbour Way",
       "Suite 200", 0},
      // Both lines given in their own columns: the street is left over.
      {"Last Name,Address 1,Address 2,Street\nRoe,1 Main St,Apt 4,9 Side Rd\n", "1 Main St",
       "Apt 4", 1},
  };
  for (const Case& k : cases) {
    std::vector<Contact> c = contactsOf(k.csv);
    ASSERT_EQ(c.size(), 1u) << k.csv;
    EXPECT_EQ(c[0].address1, k.address1) << k.csv;
    EXPECT_EQ(c[0].address2, k.address2) << k.csv;
    EXPECT_EQ(c[0].unused, k.unused) << k.csv;
  }
}

struct BadCsv {
  const char* name;
  std::string text;
  int line;
  const char* says;
};

TEST(CsvReader, FilesThatCannotBeReadSayWhereAndWhy) {
  const BadCsv cases[] = {
      {"empty", "", 1, "empty"},
      {"no header", "John,Doe,1 Main St\nMary,Major,2 Elm Rd\n", 1, "names a label field"},
      {"unknown columns only", "E-mail,Web Page\na@b.c,x\n", 1, "names a label field"},
      {"binary",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0\xff\xfe\n\x01\x02",
                   16),
       1, "names a label field"},
      {"header in an open quote", "\"First Name,Last Name\n", 1, "quoted field"},
  };
  for (const BadCsv& c : cases) {
    CollectingSink sink;
    auto reader = makeCsvReader(sink);
    try {
      readAll(*reader, c.text);
      ADD_FAILURE() << c.name << ": read without complaint";
    } catch (const ReadError& e) {
      EXPECT_EQ(e.line(), c.line) << c.name;
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
          << c.name << ": " << e.what();
    }
    EXPECT_TRUE(sink.contacts.empty()) << c.name;
  }
}

TEST(CsvReader, AnUnreadableRecordIsSkippedAndTheRestRead) {
  CollectingSink sink;
  auto reader = makeCsvReader(sink);
  readAll(*reader,
          "Last Name,City\n"
          "Good,One\n"
          "Bad\xC3,Two\n"
          ",\n"
          "Kind,Three\n"
          "Open,\"never closed\nat the end");
  ASSERT_EQ(sink.contacts.size(), 2u);
  EXPECT_EQ(sink.contacts[1].lastName, "Kind");
  ASSERT_EQ(sink.problems.size(), 3u);
  EXPECT_EQ(sink.problems[0].line, 3);
  EXPECT_EQ(sink.problems[0].reason, "invalid UTF-8");
  EXPECT_NE(sink.problems[0].detail.find("Last Name"), std::string::npos);
  EXPECT_EQ(sink.problems[1].line, 4);
  EXPECT_EQ(sink.problems[1].reason, "empty row");
  EXPECT_EQ(sink.problems[2].line, 6);
  EXPECT_EQ(sink.problems[2].reason, "file ends inside a quoted field");
}

TEST(CsvReader, ATenMegabyteFieldIsReadWhole) {
  std::string big(10u << 20, 'x');
  std::vector<Contact> c = contactsOf("Last Name,Notes\nLong,\"" + big + "\"\nNext,n\n", 1 << 20);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].comment1.size() + c[0].comment2.size(), big.size());
  EXPECT_EQ(c[1].line, 3);
}

TEST(CsvReader, AQuoteLeftOpenStopsAtTheRecordLimit) {
  CollectingSink sink;
  auto reader = makeCsvReader(sink);
  reader->feed("Last Name,Notes\nA,\"open\n");
  std::string lines(1 << 20, 'y');
  lines += '\n';
  try {
    for (int i = 0; i < 70; ++i) reader->feed(lines);
    ADD_FAILURE() << "no limit";
  } catch (const ReadError& e) {
    EXPECT_EQ(e.line(), 2);
  }
}

// Every call a reader makes, in order, as text; optionally throws on the
// contact of one line.
struct CallLog : ContactSink {
  std::vector<std::string> calls;
  std::set<std::thread::id> threads;
  int throwAt = 0;
  void contact(const Contact& c) override {
    threads.insert(std::this_thread::get_id());
    if (c.line == throwAt) throw std::runtime_error("sink failed");
    calls.push_back(std::to_string(c.line) + " " + c.firstName + "|" + c.lastName + "|" +
                    c.address1 + "|" + c.address2 + "|" + c.comment1 + "|" + c.comment2 + "|" +
                    c.lines[0] + "|" + std::to_string(c.unused));
  }
  void problem(int line, const std::string& reason, const std::string& detail) override {
    threads.insert(std::this_thread::get_id());
    calls.push_back(std::to_string(line) + " problem " + reason + " " + detail);
  }
};

// Rows of every sort, many batches of them, ending inside an open quote.
std::string mixedCsv() {
  std::string csv = "First Name,Last Name,Address,Notes,Label Kind,Address Block\r\n";
  for (int i = 0; i < 3000; ++i) {
    std::string n = std::to_string(i);
    switch (i % 7) {
      case 0: csv += "Bad\xC3" + n + ",X,,,,\r\n"; break;
      case 1: csv += ",,,,,\r\n\r\n"; break;
      case 2: csv += "Q" + n + ",\"Doe, " + n + "\",\"1 Main St\r\nSuite " + n + "\",,,\r\n"; break;
      case 3: csv += "K" + n + ",Kind,,,odd,\n"; break;
      case 4: csv += ",,,,free-style,\"Line " + n + "\nSecond\"\n"; break;
      default: csv += "P" + n + ",Person,2 Elm Rd,\"says \"\"hi\"\"\",,,extra\r\n";
    }
  }
  return csv + "Open,\"never closed\nat the end";
}

struct Outcome {
  std::vector<std::string> calls;
  std::string error;  // what reached the caller, empty when nothing did
  size_t threads = 0;
};

Outcome import(std::string_view csv, CsvPipeline pipeline, size_t piece, int throwAt = 0,
               size_t stopAfter = std::string::npos) {
  CallLog log;
  log.throwAt = throwAt;
  Outcome out;
  {
    auto reader = makeCsvReader(log, pipeline);
    try {
      if (stopAfter != std::string::npos) {
        // Left in the middle: the reader goes away without an end.
        for (size_t at = 0; at < stopAfter; at += piece)
          reader->feed(csv.substr(at, std::min(piece, stopAfter - at)));
      } else {
        readAll(*reader, csv, piece);
      }
    } catch (const ReadError& e) {
      out.error = "line " + std::to_string(e.line()) + ": " + e.what();
    } catch (const std::runtime_error& e) {
      out.error = e.what();
    }
  }
  out.calls = log.calls;
  out.threads = log.threads.size();
  return out;
}

TEST(CsvPipeline, GivesWhatReadingOnOneThreadGives) {
  std::string csv = mixedCsv();
  Outcome inline1 = import(csv, CsvPipeline::Inline, 1 << 16);
  ASSERT_GT(inline1.calls.size(), 2900u);
  EXPECT_EQ(inline1.calls.back(), std::to_string(std::count(csv.begin(), csv.end(), '\n')) +
                                      " problem file ends inside a quoted field ");
  for (size_t piece : {size_t{1} << 16, size_t{4093}, size_t{1} << 20}) {
    Outcome threaded = import(csv, CsvPipeline::Threaded, piece);
    EXPECT_EQ(threaded.calls, inline1.calls) << piece;
    EXPECT_EQ(threaded.error, "");
    EXPECT_EQ(threaded.threads, 1u);
  }
}

TEST(CsvPipeline, NothingReachesTheSinkAfterTheRowItFailedOn) {
  std::string csv = mixedCsv();
  std::vector<std::string> all = import(csv, CsvPipeline::Inline, 1 << 16).calls;
  // Contacts early, in the middle and near the end of the file.
  for (size_t call : {size_t{4}, all.size() / 2, all.size() - 9}) {
    while (all[call].find(" problem ") != std::string::npos) ++call;
    int line = std::stoi(all[call]);
    Outcome expected = import(csv, CsvPipeline::Inline, 1 << 16, line);
    ASSERT_EQ(expected.error, "sink failed");
    ASSERT_EQ(expected.calls.size(), call);
    for (size_t piece : {size_t{1} << 16, size_t{1} << 22}) {
      Outcome got = import(csv, CsvPipeline::Threaded, piece, line);
      EXPECT_EQ(got.error, "sink failed") << line;
      EXPECT_EQ(got.calls, expected.calls) << line;
    }
  }
}

TEST(CsvPipeline, AReadErrorComesAfterTheRowsBeforeIt) {
  std::string csv = "Last Name,Notes\n";
  for (int i = 0; i < 2000; ++i) csv += "Row" + std::to_string(i) + ",n\n";
  csv += "Open,\"never closed\n";
  std::string lines(1 << 20, 'y');
  lines += '\n';
  for (int i = 0; i < 65; ++i) csv += lines;
  // In one piece the rows and the fault come in the same call.
  const std::pair<CsvPipeline, size_t> runs[] = {{CsvPipeline::Inline, csv.size()},
                                                 {CsvPipeline::Threaded, csv.size()},
                                                 {CsvPipeline::Threaded, size_t{1} << 16}};
  for (auto [pipeline, piece] : runs) {
    Outcome got = import(csv, pipeline, piece);
    EXPECT_EQ(got.error, "line 2002: a row longer than 64 MB (a quote left open?)");
    ASSERT_EQ(got.calls.size(), 2000u);
    EXPECT_EQ(got.calls.back().substr(0, 13), "2001 |Row1999");
  }
}

TEST(CsvPipeline, AReaderLeftInTheMiddleHasHandedOnEveryWholeRowFed) {
  std::string csv = mixedCsv();
  size_t half = csv.size() / 2 + 17;
  Outcome expected = import(csv, CsvPipeline::Inline, 1 << 16, 0, half);
  ASSERT_GT(expected.calls.size(), 1000u);
  Outcome got = import(csv, CsvPipeline::Threaded, 1 << 16, 0, half);
  EXPECT_EQ(got.calls, expected.calls);
  EXPECT_EQ(got.error, "");
}

}  // namespace
}  // namespace maildeck
