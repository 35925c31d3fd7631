#pragma once

#include <functional>
#include <string>

#include "data/file_set.h"
#include "exchange/contact.h"
#include "platform/streams.h"

namespace maildeck {

enum class ExportFormat { Csv, Vcard };

struct ExportSummary {
  int exported = 0;
  int deleted = 0;     // deleted labels, left out
  int badEntries = 0;  // index entries that lead to no label, left out
};

// Writes the live labels of the set in index order, both kinds, with their
// categories by name. The label file is read once from start to end, so the
// order of the index costs no seeking. A large set is read and written on
// up to `threads` threads (0: as many as there are processors to run on, at
// most 8); the bytes written are the same however many there are.
ExportSummary exportSet(FileSet& files, int labelCount, int indexCount, ExportFormat format,
                        ByteSink& out, size_t threads = 0);

}  // namespace maildeck
