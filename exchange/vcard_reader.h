#pragma once

#include <memory>

#include "exchange/reader.h"

namespace maildeck {

// vCard files of versions 2.1, 3.0 and 4.0, any number of cards to a file:
// folded lines, quoted-printable values (with their soft line breaks), the
// escapes \, \; \n and \\, and ISO-8859-1 or Windows-1252 values named by their
// CHARSET. N, FN, ORG, ADR, TEL, BDAY, ANNIVERSARY, NOTE and CATEGORIES are
// read into a contact; a card written by the export comes back as the label
// it was.
std::unique_ptr<ContactReader> makeVcardReader(ContactSink& sink);

// True when the bytes begin like a vCard file (after blank lines and a
// byte-order mark).
bool looksLikeVcard(std::string_view start);

}  // namespace maildeck
