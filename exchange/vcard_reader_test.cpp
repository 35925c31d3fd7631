/*
 * Feeds vCard text to the reader in pieces and compares what a collecting sink gathered, contacts
 * on one side and problems on the other, with values written out by hand. Whole files from
 * testdata cover the three versions; text inside the tests covers damaged cards, input without a
 * card, a very long value and a line that does not end. A fault in one card becomes a problem and
 * the cards after it are still read, while a fault of the input as a whole is thrown as ReadError.
 */
#include "exchange/vcard_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/exchange_helpers.h"

namespace maildeck {
namespace {

using testing::CollectingSink;
using testing::readAll;

// Binary mode keeps the line ends and bytes just as the file has them. The path is built from
// __FILE__, so the source tree must be there when the test runs. A file that cannot be opened
// gives an empty string, which the caller checks for.
std::string fixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "testdata" / name,
                   std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The reader is made from a reference to the sink, so the sink is declared first and outlives it.
// Tests that expect a throw build their own pair instead, to look at the sink afterwards.
CollectingSink read(std::string_view text, size_t piece = 1 << 16) {
  CollectingSink sink;
  auto reader = makeVcardReader(sink);
  readAll(*reader, text, piece);
  return sink;
}

// Filled by position in the tables below, so a field added here needs its place in each card's
// list too.
struct Expected {
  std::string first, initial, last, company, address1, address2, city, state, zip, phone1, phone2,
      date1, date2, comment1, comment2;
  std::vector<std::string> categories;
  int unused;
};

// Goes on after a difference, so that one run shows all the fields that differ; the caller's
// traces tell which file and card they belong to.
void expectContact(const Contact& c, const Expected& e) {
  EXPECT_EQ(c.firstName, e.first);
  EXPECT_EQ(c.initial, e.initial);
  EXPECT_EQ(c.lastName, e.last);
  EXPECT_EQ(c.company, e.company);
  EXPECT_EQ(c.address1, e.address1);
  EXPECT_EQ(c.address2, e.address2);
  EXPECT_EQ(c.city, e.city);
  EXPECT_EQ(c.state, e.state);
  EXPECT_EQ(c.zipCode, e.zip);
  EXPECT_EQ(c.phone1, e.phone1);
  EXPECT_EQ(c.phone2, e.phone2);
  EXPECT_EQ(c.date1, e.date1);
  EXPECT_EQ(c.date2, e.date2);
  EXPECT_EQ(c.comment1, e.comment1);
  EXPECT_EQ(c.comment2, e.comment2);
  EXPECT_EQ(c.categories, e.categories);
  EXPECT_EQ(c.unused, e.unused);
}

struct FixtureCase {
  const char* file;
  std::vector<Expected> cards;
};

TEST(VcardReader, PhoneAndMailClientExportsOfEachVersion) {
  const FixtureCase cases[] = {
      {"phone_v21.vcf",
       {
           // Quoted-printable UTF-8 with soft line breaks, a CR LF inside the street.
           {"Jürgen",
            "Karl",
            "Müller",
            "",
            "Hauptstraße 5",
            "Hinterhaus",
            "Berlin",
            "BE",
            "10115",
            "+49 170 1234567",
            "+49 30 1234560",
            "1980-02-29",
            "",
            "Kennengelernt auf der Messe;",
            "bitte über Büro anrufen",
            {},
            2},
           {"Anna",
            "",
            "Smith",
            "Smith & Sons",
            "12 High Street",
            "",
            "Springfield",
            "IL",
            "62701",
            "555-0100",
            "",
            "",
            "",
            "",
            "",
            {},
            0},
           {"Pizza", "", "Place", "", "", "", "", "", "", "555-0123", "", "", "", "", "", {}, 0},
       }},
      {"mail_v30.vcf",
       {
           // Escaped comma and semicolon, \n in a note, a folded photo, the preferred address.
           {"Siobhán",
            "Marie",
            "O'Brien",
            "Acme, Inc.",
            "1 Harbour Way",
            "Suite 200",
            "Cork",
            "",
            "T12 X2Y3",
            "+353 21 555 0100",
            "+353 87 555 0199",
            "1975-12-01",
            "",
            "Prefers email; call only if urgent.",
            "Second line of the note",
            {"Customers", "VIP"},
            3},
           {"Kenji",
            "",
            "Nakamura",
            "Long Company Name That Will Not Fit In Thirty-Two",
            "221B Baker Street",
            "Flat 2",
            "London",
            "",
            "NW1 6XE",
            "020 7946 0958",
            "",
            "",
            "2001-06-16",
            "A very long note that runs on",
            "well past the thirty characters of the first comment line and then some more",
            {"Friends", "Book Club"},
            1},
       }},
      {"client_v40.vcf",
       {
           // Quoted parameters, tel: URIs, a date without a year, an organisation card.
           {"Zoë",
            "",
            "Ångström",
            "Université de Genève",
            "Rue du Rhône 12",
            "",
            "Genève",
            "GE",
            "1204",
            "+41-22-555-0101",
            "+41-22-555-0199 x12",
            "--0412",
            "20090808",
            "Allergic to nuts",
            "",
            {"Research", "Friends"},
            1},
           {"",
            "",
            "",
            "Łódź Makerspace",
            "ul. Piotrkowska 1",
            "",
            "Łódź",
            "",
            "90-001",
            "+48 42 555 0000",
            "",
            "",
            "",
            "Open “every” day — bring €5",
            "",
            {},
            1},
       }},
  };
  for (const FixtureCase& f : cases) {
    SCOPED_TRACE(f.file);
    std::string text = fixture(f.file);
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(looksLikeVcard(text));
    // The contacts must not depend on where a piece ends. Pieces of one byte part a CR from its LF
    // and cut through UTF-8 sequences and escapes; 13 puts the cuts at places that shift from line
    // to line.
    for (size_t piece : {size_t{1}, size_t{13}, size_t{1} << 16}) {
      CollectingSink sink = read(text, piece);
      EXPECT_TRUE(sink.problems.empty());
      // Fatal, because the loop below indexes both lists with the same i.
      ASSERT_EQ(sink.contacts.size(), f.cards.size());
      for (size_t i = 0; i < f.cards.size(); ++i) {
        SCOPED_TRACE(i);
        expectContact(sink.contacts[i], f.cards[i]);
      }
    }
  }
}

TEST(VcardReader, CardsThatCannotBeReadAreReportedAtTheirFirstLine) {
  CollectingSink sink = read(
      "BEGIN:VCARD\nVERSION:3.0\nFN:Good One\nEND:VCARD\n"
      "BEGIN:VCARD\nVERSION:3.0\nFN:Bad\xFF Bytes\nEND:VCARD\n"
      "BEGIN:VCARD\nVERSION:3.0\nthis line is no property\nFN:Broken\nEND:VCARD\n"
      "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=ISO-8859-1:Mu\xF1oz;Ana\nEND:VCARD\n"
      "BEGIN:VCARD\nVERSION:4.0\nFN:No End\nTEL:1\n");
  ASSERT_EQ(sink.contacts.size(), 2u);
  // The card has no N, so the last name comes out of FN: "Good One" gives "One".
  EXPECT_EQ(sink.contacts[0].lastName, "One");
  EXPECT_EQ(sink.contacts[1].lastName, "Muñoz");
  ASSERT_EQ(sink.problems.size(), 3u);
  EXPECT_EQ(sink.problems[0].line, 5);
  EXPECT_EQ(sink.problems[0].reason, "invalid UTF-8");
  EXPECT_EQ(sink.problems[1].line, 9);
  EXPECT_EQ(sink.problems[1].reason, "not a vCard line");
  EXPECT_EQ(sink.problems[2].line, 18);
  EXPECT_EQ(sink.problems[2].reason, "card not ended");
}

TEST(VcardReader, AFileWithoutCardsIsAnError) {
  // The last text holds zero bytes, so its length of 16 is given; from the pointer alone the
  // string would end after eight bytes.
  for (std::string text : {std::string(""), std::string("just some text\nno cards\n"),
                           std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)}) {
    CollectingSink sink;
    auto reader = makeVcardReader(sink);
    EXPECT_THROW(readAll(*reader, text), ReadError);
    EXPECT_TRUE(sink.contacts.empty());
  }
}

TEST(VcardReader, ATenMegabyteNoteIsReadWhole) {
  std::string note(10u << 20, 'n');
  CollectingSink sink = read(
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Big;Note\r\nNOTE:" + note + "\r\nEND:VCARD\r\n", 1 << 20);
  ASSERT_EQ(sink.contacts.size(), 1u);
  // The note has neither blanks nor line breaks, so nothing may be lost where it is parted between
  // the two comments: the sizes must add up to 10,485,760.
  EXPECT_EQ(sink.contacts[0].comment1.size() + sink.contacts[0].comment2.size(), note.size());
}

TEST(VcardReader, ALineWithoutEndStopsAtTheRecordLimitOnItsOwnLine) {
  for (std::string start :
       {std::string(), std::string("BEGIN:VCARD\r\nN:Doe;J;;;\r\nEND:VCARD\r\n")}) {
    CollectingSink sink;
    auto reader = makeVcardReader(sink);
    reader->feed(start);
    std::string piece(1 << 20, 'x');
    try {
      // The input is never ended here, so the throw has to come out of feed() itself, within 70
      // MB.
      for (int i = 0; i < 70; ++i) reader->feed(piece);
      ADD_FAILURE() << "no limit";
    } catch (const ReadError& e) {
      EXPECT_EQ(e.line(), start.empty() ? 1 : 4);
    }
    // A card completed before the throw has already reached the sink and stays there.
    EXPECT_EQ(sink.contacts.size(), start.empty() ? 0u : 1u);
  }
}

}  // namespace
}  // namespace maildeck
