#pragma once

#include "data/file_set.h"
#include "platform/streams.h"

namespace maildeck {

enum class ExportFormat { Csv, Vcard };

struct ExportSummary {
  int exported = 0;
  int deleted = 0;     // deleted labels, left out
  int badEntries = 0;  // index entries that lead to no label, left out
};

// Writes the live labels of the open set in index order, both kinds, with
// their categories by name: each label read, made a contact and written as a
// row or card, streaming to `out`. An index entry that leads outside the
// label file, to the header or to a label already written counts as a bad
// entry, as does a label of no known kind.
ExportSummary exportSet(FileSet& files, int labelCount, int indexCount, ExportFormat format,
                        ByteSink& out);

}  // namespace maildeck
