#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/reader.h"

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
  AddressBlock,  // the lines of a free-style label
};

// The column a header names, matched without regard to case, spaces or
// punctuation ("First Name", "first_name" and "FIRSTNAME" are one name).
CsvColumn csvColumnFor(std::string_view headerName);

// A CSV file (RFC 4180: quoted fields with commas, quotes and line breaks, CR
// LF or LF line ends, a UTF-8 byte-order mark) whose first row names the
// columns. Commas, semicolons or tabs separate the fields, whichever the
// header row matches best.
//
// Where the program may run on more than one processor, the rows are looked
// at and handed to the sink on a second thread while the parser reads on;
// the sink is then called on that thread, one call at a time and in row
// order, and never after feed() or finish() returned or threw.
enum class CsvPipeline {
  Auto,      // a second thread where there is a processor for it
  Inline,    // everything on the caller's thread
  Threaded,  // a second thread even on one processor
};
std::unique_ptr<ContactReader> makeCsvReader(ContactSink& sink,
                                             CsvPipeline pipeline = CsvPipeline::Auto);

}  // namespace maildeck
