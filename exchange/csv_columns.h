#pragma once

#include <string>
#include <string_view>

namespace maildeck {

// What a CSV column holds, found from its name in the header row.
enum class CsvColumn {
  Unknown,
  FirstName,
  Initial,  // an initial or a middle name: its first letter is taken
  LastName,
  FullName,  // split into first name, initial and last name when those are missing
  Company,
  Street,  // one or two lines, into address 1 and 2
  Address1,
  Address2,
  City,
  State,
  ZipCode,
  Phone,  // the next free phone field
  Phone1,
  Phone2,
  Date,  // the next free date field
  Date1,
  Date2,
  Associate,
  Notes,  // the two comment lines
  Comment1,
  Comment2,
  Categories,
  LabelKind,
  LabelTitle,
  CategoryNumbers,  // the export's own: the label's category numbers
  CategoryNames,    // the export's own: the set's names, in the first row
  AddressBlock,  // the lines of a free-style label
};

// The column a header names, matched without regard to case, spaces or
// punctuation ("First Name", "first_name" and "FIRSTNAME" are one name). A
// byte-order mark in front is no part of the name.
CsvColumn csvColumnFor(std::string_view headerName);

// A name as the column table knows it: its ASCII letters and digits only, in
// lower case.
std::string reducedName(std::string_view name);

}  // namespace maildeck
