/*
 * Pins down which texts count as dates, what the date field keeps for them, and that the kept form
 * survives an export and a new import. The first tests call readDate and isStoredDate directly
 * with tables of accepted and refused texts. The last one sends a date through toLabel and
 * fromLabel, writes the contact as a card and as CSV, reads each back and stores it again. The
 * second storing has to give the same field text with no change told, so the stored form must
 * itself be a form the import accepts.
 */
#include "exchange/stored_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/csv_reader.h"
#include "exchange/label_convert.h"
#include "exchange/vcard_reader.h"
#include "exchange/writers.h"
#include "platform/ascii.h"
#include "testing/exchange_helpers.h"

namespace maildeck {
namespace {

const std::array<std::string, 9> kNoNames{};

using K = StoredDate::Kind;
using L = LabelRecord;

// Each row is read in both orders. Only forms with the year last and no full stops can differ
// between them: 03/04/1980 gives 19800304 or 19800403, while 25.12.1980 is day first even when
// MonthFirst is asked for.
TEST(ReadDate, EachFormInEitherOrder) {
  struct Case {
    const char* given;
    // Stored, read month first and day first; nullptr: no date in that
    // order, so the text as typed.
    const char* monthFirst;
    // With 12/25/1980 read day first the month would be 25, so realDay refuses it and the text
    // comes back unchanged; the other order is not tried instead.
    const char* dayFirst;
    K kind;
    bool iso;  // stored without anything worth telling
  } cases[] = {
      {"1980-12-25", "19801225", "19801225", K::Date, true},
      {"1980-12-25T10:00:00Z", "19801225", "19801225", K::Date, true},
      {"1980-12-25 00:00:00", "19801225", "19801225", K::Date, true},
      {"19801225", "19801225", "19801225", K::Date, true},
      {"1980/12/25", "19801225", "19801225", K::Date, false},
      {"1980-2-5", "19800205", "19800205", K::Date, false},
      {"12/25/1980", "19801225", nullptr, K::Date, false},
      {"25/12/1980", nullptr, "19801225", K::Date, false},
      {"03/04/1980", "19800304", "19800403", K::Date, false},
      {"3/4/1980 10:15 AM", "19800304", "19800403", K::Date, false},
      {"12-25-1980", "19801225", nullptr, K::Date, false},
      {"12/25/80", "19801225", nullptr, K::Date, false},
      {"01/02/26", "20260102", "20260201", K::Date, false},
      {"1/2/29", "20290102", "20290201", K::Date, false},
      {"1/2/30", "19300102", "19300201", K::Date, false},
      {"25.12.1980", "19801225", "19801225", K::Date, false},
      {"5.3.80", "19800305", "19800305", K::Date, false},
      {"2/29/2000", "20000229", nullptr, K::Date, false},
      // Year-less: vCard's forms, and the stand-in years of phones.
      {"--1225", "--1225", "--1225", K::YearLess, true},
      {"--12-25", "--1225", "--1225", K::YearLess, true},
      {"--02-29", "--0229", "--0229", K::YearLess, true},
      {"1604-07-04", "--0704", "--0704", K::YearLess, false},
      {"16040229", "--0229", "--0229", K::YearLess, false},
      {"0000-12-25", "--1225", "--1225", K::YearLess, false},
      {"07/04/1604", "--0704", "--0407", K::YearLess, false},
      // Zero dates are no date.
      {"0/0/00", "", "", K::None, false},
      {"00/00/0000", "", "", K::None, false},
      {"0000-00-00", "", "", K::None, false},
      {"00000000", "", "", K::None, false},
      {"00.00.0000", "", "", K::None, false},
  };
  for (const Case& c : cases) {
    for (DateOrder order : {DateOrder::MonthFirst, DateOrder::DayFirst}) {
      bool mdy = order == DateOrder::MonthFirst;
      StoredDate d = readDate(c.given, order);
      const char* want = mdy ? c.monthFirst : c.dayFirst;
      SCOPED_TRACE(std::string(c.given) + (mdy ? " month first" : " day first"));
      EXPECT_EQ(d.text, want ? want : c.given);
      EXPECT_EQ(d.kind, want ? c.kind : K::Text);
      // The row's flag describes the reading as a date, so it is not compared for an order in
      // which the row has none.
      if (d.kind != K::Text) {
        EXPECT_EQ(d.iso, c.iso);
      }
    }
  }
}

// The refused text must come back whole, even where a part was split off on the way: T10:00 has an
// empty date part, yet all of it is returned. In "1980-12-25 noon" no colon follows the blank, so
// "noon" stays in the last group, which is then not all digits.
TEST(ReadDate, TextThatIsNoDateStaysAsTyped) {
  for (const char* given :
       {"",           "xmas",      "March 14",   "2/30/1980", "2/29/1981",       "13/13/1980",
        "12/25/198",  "1980-12",   "1980-13-01", "19801232",  "12/25/1980/1",    "1/2/3",
        "123/4/1980", "12/0/1980", "--1325",     "--0a-14",   "1980-12-25 noon", "T10:00",
        "12.25",      "+1 555"}) {
    for (DateOrder order : {DateOrder::MonthFirst, DateOrder::DayFirst}) {
      StoredDate d = readDate(given, order);
      EXPECT_EQ(d.kind, K::Text) << given;
      EXPECT_EQ(d.text, given);
    }
  }
}

// Stricter than readDate: 00001225 is refused because year 0 may only be stored as --MMDD, and
// --12-25 because of its extra hyphen. 00010101 passes, as any year but 0 will do.
TEST(IsStoredDate, OnlyRealDaysInTheStoredForms) {
  for (const char* yes : {"19801225", "20000229", "--1225", "--0229", "00010101"})
    EXPECT_TRUE(isStoredDate(yes)) << yes;
  for (const char* no : {"19810229", "19801301", "19801200", "00001225", "12345678", "--1301",
                         "--12-25", "1980122", "1980-12-25", "12/25/80", ""})
    EXPECT_FALSE(isStoredDate(no)) << no;
}

// The stored date as both export formats write it and the import reads back.
std::string storedDate1(const LabelRecord& label) { return rtrim(label.get(L::kDate1)); }

// 19851399 has the length of a stored date but month 13, so it must travel as plain text and not
// as a birthday.
TEST(DateRoundTrip, EachFormIsStoredOnceAndComesBackFromEitherExport) {
  struct Case {
    const char* given;
    const char* stored;
    const char* vcardLine;  // the card's line for date 1
  } cases[] = {
      {"12/25/1980", "19801225", "BDAY:19801225"},
      {"1980-12-25", "19801225", "BDAY:19801225"},
      {"25.12.1980", "19801225", "BDAY:19801225"},
      {"--12-25", "--1225", "BDAY:--1225"},
      {"1604-12-25", "--1225", "BDAY:--1225"},
      {"0/0/00", "", nullptr},
      {"Easter", "Easter", "X-MAILDECK-DATE1:Easter"},
      {"19851399", "19851399", "X-MAILDECK-DATE1:19851399"},  // eight digits, no day
  };
  const std::vector<std::string> names(9, "C");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    CategoryMap categories{HeaderRecord{}};
    Contact given;
    given.lastName = "Roe";
    addDate(given, c.given, 1);
    // No order is passed here or at the second storing, so both use the default, month first.
    ConvertStats stats;
    LabelRecord label = toLabel(given, categories, stats);
    ASSERT_EQ(storedDate1(label), c.stored);

    Contact out = fromLabel(label, names);
    std::string card, csv;
    {
      // The inner block ends the writer and sink before the string is looked at; finish comes
      // before commit.
      testing::StringSink sink(card);
      VcardWriter writer(sink, kNoNames);
      writer.write(out);
      writer.finish();
      sink.commit();
    }
    {
      testing::StringSink sink(csv);
      CsvWriter writer(sink, kNoNames);
      writer.write(out);
      writer.finish();
      sink.commit();
    }
    if (c.vcardLine) {
      // The line breaks on both sides make the whole line match, so a longer value or a property
      // name that merely ends alike does not pass.
      EXPECT_NE(card.find(std::string("\r\n") + c.vcardLine + "\r\n"), std::string::npos) << card;
    } else {
      EXPECT_EQ(card.find("BDAY"), std::string::npos) << card;
      EXPECT_EQ(card.find("X-MAILDECK-DATE1"), std::string::npos) << card;
    }
    for (const std::string* file : {&card, &csv}) {
      testing::CollectingSink sink;
      auto reader = file == &card ? makeVcardReader(sink) : makeCsvReader(sink);
      testing::readAll(*reader, *file);
      ASSERT_EQ(sink.contacts.size(), 1u) << *file;
      // Fresh counts, since the first storing may rightly have told a rewrite, as for 12/25/1980;
      // its exported form 19801225 must not be told again.
      ConvertStats again;
      EXPECT_EQ(storedDate1(toLabel(sink.contacts[0], categories, again)), c.stored) << *file;
      EXPECT_TRUE(again.changes.empty()) << *file;
    }
  }
}

}  // namespace
}  // namespace maildeck
