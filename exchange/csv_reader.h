#pragma once

#include <memory>

#include "exchange/csv_columns.h"
#include "exchange/reader.h"

namespace maildeck {

// A CSV file (RFC 4180: quoted fields with commas, quotes and line breaks, CR
// LF or LF line ends, a UTF-8 byte-order mark) whose first row names the
// columns. Commas, semicolons or tabs separate the fields, whichever the
// header row matches best. Each row is handed to the sink as soon as it is
// whole.
std::unique_ptr<ContactReader> makeCsvReader(ContactSink& sink);

}  // namespace maildeck
