/*
 * Turns the header names of a CSV file into the columns the reader knows, so that many spellings
 * lead to one label field. csvColumnFor() drops a byte-order mark, reducedName() strips the rest
 * to lower-case ASCII letters and digits, and the result is looked up in one fixed table, where a
 * name without an entry gives Unknown. The match is on the whole reduced name, not on a part of
 * it, so a new spelling needs an entry of its own.
 */
#include "exchange/csv_columns.h"

#include <unordered_map>

#include "platform/ascii.h"

namespace maildeck {

namespace {

using C = CsvColumn;

// Header names as spreadsheets and mail programs write them, reduced to their
// letters and digits.
const std::unordered_map<std::string, CsvColumn>& columnNames() {
  // Built on the first call and then shared by later ones. Each key must already be in the form
  // reducedName() makes, lower-case letters and digits only: "Zip/Postal Code" is looked up as
  // "zippostalcode", and a key written with a space or a capital would never be found.
  static const std::unordered_map<std::string, CsvColumn> names = {
      {"firstname", C::FirstName},
      {"givenname", C::FirstName},
      {"first", C::FirstName},
      {"forename", C::FirstName},
      {"initial", C::Initial},
      {"middleinitial", C::Initial},
      {"middlename", C::Initial},
      {"additionalname", C::Initial},
      {"middle", C::Initial},
      {"lastname", C::LastName},
      {"familyname", C::LastName},
      {"surname", C::LastName},
      {"last", C::LastName},
      {"name", C::FullName},
      {"fullname", C::FullName},
      {"displayname", C::FullName},
      {"contactname", C::FullName},
      {"company", C::Company},
      {"companyname", C::Company},
      {"organization", C::Company},
      {"organisation", C::Company},
      {"organizationname", C::Company},
      {"organization1name", C::Company},
      {"address", C::Street},
      {"street", C::Street},
      {"streetaddress", C::Street},
      {"homeaddress", C::Street},
      {"homestreet", C::Street},
      {"workaddress", C::Street},
      {"businessaddress", C::Street},
      {"businessstreet", C::Street},
      {"mailingaddress", C::Street},
      {"address1street", C::Street},
      {"address1", C::Address1},
      {"addressline1", C::Address1},
      {"street1", C::Address1},
      {"address2", C::Address2},
      {"addressline2", C::Address2},
      {"street2", C::Address2},
      {"homeaddress2", C::Address2},
      {"homestreet2", C::Address2},
      {"workaddress2", C::Address2},
      {"businessstreet2", C::Address2},
      {"city", C::City},
      {"town", C::City},
      {"locality", C::City},
      {"homecity", C::City},
      {"workcity", C::City},
      {"businesscity", C::City},
      {"address1city", C::City},
      {"state", C::State},
      {"region", C::State},
      {"province", C::State},
      {"stateprovince", C::State},
      {"homestate", C::State},
      {"workstate", C::State},
      {"businessstate", C::State},
      {"address1region", C::State},
      {"zip", C::ZipCode},
      {"zipcode", C::ZipCode},
      {"postalcode", C::ZipCode},
      {"postcode", C::ZipCode},
      {"zippostalcode", C::ZipCode},
      {"homezipcode", C::ZipCode},
      {"homepostalcode", C::ZipCode},
      {"workzipcode", C::ZipCode},
      {"workpostalcode", C::ZipCode},
      {"businesspostalcode", C::ZipCode},
      {"address1postalcode", C::ZipCode},
      {"phone", C::Phone},
      {"telephone", C::Phone},
      {"phonenumber", C::Phone},
      {"mobile", C::Phone},
      {"mobilephone", C::Phone},
      {"mobilenumber", C::Phone},
      {"cell", C::Phone},
      {"cellphone", C::Phone},
      {"homephone", C::Phone},
      {"workphone", C::Phone},
      {"businessphone", C::Phone},
      {"primaryphone", C::Phone},
      {"otherphone", C::Phone},
      {"phone1value", C::Phone},
      {"phone2value", C::Phone},
      {"phone3value", C::Phone},
      {"phone1", C::Phone1},
      {"phone2", C::Phone2},
      {"birthday", C::Date},
      {"birthdate", C::Date},
      {"dateofbirth", C::Date},
      {"date", C::Date},
      {"anniversary", C::Date},
      {"date1", C::Date1},
      {"date2", C::Date2},
      {"associate", C::Associate},
      {"assistant", C::Associate},
      {"assistantsname", C::Associate},
      {"spouse", C::Associate},
      {"notes", C::Notes},
      {"note", C::Notes},
      {"comment", C::Notes},
      {"comments", C::Notes},
      {"comment1", C::Comment1},
      {"comment2", C::Comment2},
      {"categories", C::Categories},
      {"category", C::Categories},
      {"groups", C::Categories},
      {"group", C::Categories},
      {"groupmembership", C::Categories},
      {"labelkind", C::LabelKind},
      {"labeltitle", C::LabelTitle},
      {"addressblock", C::AddressBlock},
  };
  return names;
}

}  // namespace

// Works byte by byte, so the bytes of a non-ASCII character are dropped and not folded to a plain
// letter: a name without ASCII letters or digits comes out empty. The CSV reader also uses it on
// label kinds, where "Free-Style" becomes "freestyle".
std::string reducedName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (isAsciiAlnum(c)) out += lowerAscii(c);
  }
  return out;
}

// An empty name, or one of punctuation only, reduces to an empty string; the table has no such
// key, so the column is Unknown.
CsvColumn csvColumnFor(std::string_view headerName) {
  std::string_view name = headerName;
  // Taking the first three characters of a shorter name is fine: substr() stops at the end and the
  // comparison fails.
  if (name.substr(0, 3) == "\xEF\xBB\xBF") name.remove_prefix(3);
  auto it = columnNames().find(reducedName(name));
  // The end iterator must be ruled out before its value is read.
  return it == columnNames().end() ? C::Unknown : it->second;
}

}  // namespace maildeck
