#pragma once

#include "data/file_set.h"
#include "data/run_state.h"
#include "platform/files.h"

namespace maildeck {

// Opens the set named by state.baseName for a command that only reads it
// (export, a dry-run import): as openFileSet opens it, lock and refusals
// included, so the labels, index and category names are those the program
// would show, but nothing is created or written. What opening a set repairs
// (the header's fixed bytes and category names, labels the index lacks, a
// missing index) is repaired in memory only, for as long as the set stays
// open; a set with no label file reads as a new, empty one. Files the user may
// not write open too. Throws as openFileSet does.
void openFileSetForReading(FileSystem& fs, FileSet& files, RunState& state);

}  // namespace maildeck
