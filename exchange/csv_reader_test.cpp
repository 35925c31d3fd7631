/*
 * Checks the CSV reader by feeding it text built in memory and comparing what arrives at a sink
 * with what the text says. CollectingSink keeps contacts and problems apart for checks field by
 * field, while CallLog puts both into one list, so that their order counts too. A file without a
 * usable header, or with a row past the size limit, must throw ReadError; a bad data row only
 * becomes a problem at the sink, and reading goes on. Line numbers count from 1 and name the line
 * a row starts on.
 */
#include "exchange/csv_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/exchange_helpers.h"

namespace maildeck {
namespace {

using testing::CollectingSink;
using testing::readAll;

// Case, outer blanks and an underscore for a space make no difference, and several headings may
// share a column: mobile, home and work numbers are all Phone. Containing a known word is not
// enough: "E-mail Address" stays Unknown although "Address" is a street.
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

// The header rows of programs in six languages: the same fields in the same
// order, so one data row fills them all alike.
TEST(CsvColumns, HeaderRowsInSixLanguagesNameEveryField) {
  const std::pair<const char*, const char*> headers[] = {
      {"German",
       "Vorname;Weitere Vornamen;Nachname;Firma;Straße;Adresszusatz;Ort;Bundesland;PLZ;"
       "Telefon;Geburtstag;Notizen;Kategorien;Name des Assistenten"},
      {"German, as Outlook writes it",
       "Vorname;Zweiter Vorname;Nachname;Firma;Straße geschäftlich;Straße geschäftlich 2;"
       "Ort geschäftlich;Region geschäftlich;Postleitzahl geschäftlich;Telefon geschäftlich;"
       "Geburtstag;Notizen;Kategorien;Partner"},
      {"French",
       "Prénom;Deuxième prénom;Nom;Société;Adresse;Complément d'adresse;Ville;Région;"
       "Code postal;Téléphone;Date de naissance;Remarques;Catégories;Conjoint(e)"},
      {"Spanish",
       "Nombre;Segundo nombre;Apellidos;Empresa;Dirección;Dirección 2;Ciudad;Provincia;"
       "Código postal;Teléfono;Cumpleaños;Notas;Categorías;Cónyuge"},
      {"Italian",
       "Nome;Secondo nome;Cognome;Società;Indirizzo;Indirizzo 2;Città;Provincia;CAP;Telefono;"
       "Data di nascita;Note;Categorie;Coniuge"},
      {"Dutch",
       "Voornaam;Tweede voornaam;Achternaam;Bedrijf;Adres;Adres 2;Woonplaats;Provincie;"
       "Postcode;Telefoon;Verjaardag;Notities;Categorieën;Partner"},
      {"Portuguese (Brazil)",
       "Nome;Nome do meio;Sobrenome;Empresa;Endereço;Complemento;Cidade;Estado;CEP;Telefone;"
       "Aniversário;Observações;Categorias;Cônjuge"},
      {"Portuguese (Portugal)",
       "Nome;Segundo nome;Apelido;Empresa;Morada;Endereço 2;Localidade;Distrito;Código postal;"
       "Telemóvel;Data de nascimento;Notas;Categorias;Assistente"},
      {"without accents, in other case",
       "PRENOM;deuxieme prenom;NOM;SOCIETE;STRASSE;ADRESSZUSATZ;CITTA;REGION;CODIGO POSTAL;"
       "telefono;CUMPLEANOS;observacoes;CATEGORIEEN;CONJUGE"},
      {"German umlauts spelt out",
       "Vorname;Weitere Vornamen;Nachname;Firma;Strasse geschaeftlich;Strasse geschaeftlich 2;"
       "Ort geschaeftlich;Region geschaeftlich;Postleitzahl geschaeftlich;"
       "Telefon geschaeftlich;Geburtstag;Notizen;Kategorien;Ehepartner"},
  };
  const std::string row =
      "Anna;Maria;Lindqvist;Acme;Hauptstr. 1;Hinterhaus;Köln;NRW;50667;0221 555;1980-12-25;"
      "Ruft an;Freunde;Olaf\n";
  for (const auto& [language, header] : headers) {
    SCOPED_TRACE(language);
    CollectingSink sink;
    auto reader = makeCsvReader(sink);
    readAll(*reader, std::string(header) + "\n" + row);
    // GoogleTest evaluates the streamed part only when the check fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(reader->remarks().empty()) << reader->remarks().front();
    ASSERT_EQ(sink.contacts.size(), 1u);
    const Contact& c = sink.contacts[0];
    EXPECT_EQ(c.firstName, "Anna");
    EXPECT_EQ(c.initial, "Maria");
    EXPECT_EQ(c.lastName, "Lindqvist");
    EXPECT_EQ(c.company, "Acme");
    EXPECT_EQ(c.address1, "Hauptstr. 1");
    EXPECT_EQ(c.address2, "Hinterhaus");
    EXPECT_EQ(c.city, "Köln");
    EXPECT_EQ(c.state, "NRW");
    EXPECT_EQ(c.zipCode, "50667");
    EXPECT_EQ(c.phone1, "0221 555");
    EXPECT_FALSE(c.date1.empty());
    EXPECT_EQ(c.comment1, "Ruft an");
    EXPECT_EQ(c.categories, std::vector<std::string>{"Freunde"});
    // The last heading means an assistant in some headers and a partner or spouse in others; all
    // of them land in associate.
    EXPECT_EQ(c.associate, "Olaf");
  }
}

// Hands the text over `piece` bytes at a time and returns the contacts. A problem at the sink
// fails the test, so texts with rows meant to be skipped need a sink of their own. That failure
// does not stop the test, so callers assert the size before they index.
std::vector<Contact> contactsOf(std::string_view csv, size_t piece = 1 << 16) {
  CollectingSink sink;
  auto reader = makeCsvReader(sink);
  readAll(*reader, csv, piece);
  EXPECT_TRUE(sink.problems.empty()) << sink.problems.front().reason;
  return sink.contacts;
}

TEST(CsvReader, QuotedFieldsKeepCommasQuotesAndLineBreaks) {
  // The byte-order mark has a literal of its own because a hex escape takes in all hex digits that
  // follow: joined to "First", the last escape would swallow the F.
  std::string csv =
      "\xEF\xBB\xBF"
      "First Name,Last Name,Company,Address,City,State,Zip,Notes\r\n"
      "John,Doe,\"Acme, Inc.\",\"1 Main St\r\nSuite 5\",Springfield,il,62701,\"Says "
      "\"\"hi\"\"\"\r\n"
      "Mary,Major,,2 Elm Rd,Shelbyville,IL,62565,\n";
  // Pieces of one byte part the byte-order mark, the CR LF pairs and the doubled quotes between
  // two feeds, so the reader has to carry its state from one to the next.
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
  // Columns of one kind fill their fields from left to right: Mobile and Home Phone take phone1
  // and phone2, and Work Phone, finding both taken, is only counted in unused. Birthday and
  // Anniversary take date1 and date2 likewise.
  std::vector<Contact> c = contactsOf(
      "Last Name,Mobile,Home Phone,Work Phone,Birthday,Anniversary,Notes,Groups\n"
      "Roe,555-1,555-2,555-3,1985-03-14,2001-06-16,A note long enough that it has to wrap into the "
      "second line,"
      "\"* myContacts ::: Friends ::: Work\"\n");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].phone1, "555-1");
  EXPECT_EQ(c[0].phone2, "555-2");
  EXPECT_EQ(c[0].date1, "1985-03-14");
  EXPECT_EQ(c[0].date2, "2001-06-16");
  // The note breaks at a blank, which is dropped: 30 characters go to the first line, where the
  // next word would have made it 33, and the other 28 to the second.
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
  // Names decide which line a column fills, not their order: "Street 2" ahead of "Street" changes
  // nothing. An empty Address 2 cell claims no line, so "Suite 200" moves into address2 in the
  // fourth case, while "Floor 2" keeps it out in the third.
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
  // The binary text needs its length spelt out, or it would end at its first zero byte; the 16
  // includes the literal's closing zero. "ELF" stands apart because E is a hex digit and would
  // join the escape before it. Where the header is missing, the file is refused rather than its
  // first person lost.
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

// Only a quote left open ends the file badly: a stray quote inside a field
// is read as it stands, and a quoted field closed at the very end, with no
// line break after it, ends the last row.
TEST(CsvReader, AClosedQuoteAtTheEndEndsTheLastRow) {
  for (const char* end : {"", "\n"}) {
    std::vector<Contact> c =
        contactsOf(std::string("Last Name,City\nab\"c,x\nDoe,\"Cork, Cobh\"") + end);
    ASSERT_EQ(c.size(), 2u) << end;
    EXPECT_EQ(c[0].lastName, "ab\"c");
    EXPECT_EQ(c[1].lastName, "Doe");
    EXPECT_EQ(c[1].city, "Cork, Cobh");
  }
}

TEST(CsvReader, ATenMegabyteFieldIsReadWhole) {
  // One unbroken word of 10,485,760 bytes: with no blank to wrap at, the two comment lines
  // together must still hold all of it.
  std::string big(10u << 20, 'x');
  std::vector<Contact> c = contactsOf("Last Name,Notes\nLong,\"" + big + "\"\nNext,n\n", 1 << 20);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].comment1.size() + c[0].comment2.size(), big.size());
  EXPECT_EQ(c[1].line, 3);
}

// Every call a reader makes, in order, as text.
struct CallLog : ContactSink {
  std::vector<std::string> calls;
  void contact(const Contact& c) override {
    calls.push_back(std::to_string(c.line) + " " + c.firstName + "|" + c.lastName + "|" +
                    c.address1 + "|" + c.address2 + "|" + c.comment1 + "|" + c.comment2 + "|" +
                    c.lines[0] + "|" + std::to_string(c.unused));
  }
  void problem(int line, const std::string& reason, const std::string& detail) override {
    calls.push_back(std::to_string(line) + " problem " + reason + " " + detail);
  }
};

// Rows of every sort, ending inside an open quote.
std::string mixedCsv() {
  std::string csv = "First Name,Last Name,Address,Notes,Label Kind,Address Block\r\n";
  for (int i = 0; i < 3000; ++i) {
    std::string n = std::to_string(i);
    // Cases 0, 1 and 3 must end as problems, the others as contacts. The blank line after the
    // empty row in case 1 makes no call but still counts as a line.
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

std::vector<std::string> callsOf(std::string_view csv, size_t piece) {
  CallLog log;
  auto reader = makeCsvReader(log);
  readAll(*reader, csv, piece);
  return log.calls;
}

TEST(CsvReader, HowTheFileIsCutIntoPiecesChangesNothing) {
  std::string csv = mixedCsv();
  std::vector<std::string> whole = callsOf(csv, csv.size());
  ASSERT_EQ(whole.size(), 3001u);  // every row but the header, and the open quote
  EXPECT_EQ(whole[0], "2 problem invalid UTF-8 in column First Name at byte 4");
  EXPECT_EQ(whole[1], "3 problem empty row ");
  EXPECT_EQ(whole[2], "5 Q2|Doe, 2|1 Main St|Suite 2||||0");
  EXPECT_EQ(whole[3], "7 problem unknown label kind odd");
  EXPECT_EQ(whole[4], "8 ||||||Line 4|0");
  EXPECT_EQ(whole[5], "10 P5|Person|2 Elm Rd||says \"hi\"|||1");
  // The open row starts one line after the last whole row ends and holds one line break itself, so
  // the number of line breaks in the text equals the number of its first line.
  EXPECT_EQ(whole.back(), std::to_string(std::count(csv.begin(), csv.end(), '\n')) +
                              " problem file ends inside a quoted field ");
  for (size_t piece : {size_t{1}, size_t{2}, size_t{4093}, size_t{1} << 16}) {
    EXPECT_EQ(callsOf(csv, piece), whole) << piece;
  }
}

TEST(CsvReader, EachRowReachesTheSinkOnceItIsWhole) {
  CallLog log;
  auto reader = makeCsvReader(log);
  reader->feed("Last Name,Notes\nOne,a\nTwo,\"b\n");
  EXPECT_EQ(log.calls, std::vector<std::string>{"2 |One|||a|||0"});
  reader->feed("still b\"\nThr");
  EXPECT_EQ(log.calls.size(), 2u);
  EXPECT_EQ(log.calls.back(), "3 |Two|||b|still b||0");
  reader->feed("ee,c\n");
  EXPECT_EQ(log.calls.back(), "5 |Three|||c|||0");
}

TEST(CsvReader, AQuoteLeftOpenStopsAtTheRecordLimitAfterTheRowsBeforeIt) {
  CallLog log;
  auto reader = makeCsvReader(log);
  std::string start = "Last Name,Notes\n";
  for (int i = 0; i < 50; ++i) start += "Row" + std::to_string(i) + ",n\n";
  reader->feed(start + "Open,\"never closed\n");
  std::string lines(1 << 20, 'y');
  lines += '\n';
  try {
    // Each feed adds 1 MB and a line break, so 70 of them pass the limit. The error has to come
    // from feed itself, since the end of the file is not announced here.
    for (int i = 0; i < 70; ++i) reader->feed(lines);
    ADD_FAILURE() << "no limit";
  } catch (const ReadError& e) {
    EXPECT_EQ(e.line(), 52);
    EXPECT_STREQ(e.what(), "a row longer than 64 MB (a quote left open?)");
  }
  ASSERT_EQ(log.calls.size(), 50u);
  EXPECT_EQ(log.calls.back(), "51 |Row49|||n|||0");
}

}  // namespace
}  // namespace maildeck
