#pragma once

#include <functional>
#include <string>

#include "screen/flow.h"

namespace maildeck {

// What the disk-error recovery decided for a failed file operation.
enum class Recovery {
  Retry,      // drive not ready, answered R: the operation is repeated
  ReopenSet,  // disk full: every file is closed and the set opened again
  NewName,    // bad name or path: the name prompt is shown again
  Quit,       // the user chose to quit
  GiveUp,     // an error the recovery does not know: the program ends
};

// Shows the error at rows 23 and 24 and waits as the error asks: a key, the
// Retry/Quit answer, or one second for an error it does not know.
Recovery diskErrorRecovery(Context& ctx, int errorNumber);

// Says, where the recovery shows its errors, why a set was not opened (held by
// another program, files that are one file), and waits for a key.
void showSetRefused(Context& ctx, const std::string& why);

// Thrown out of a guarded operation that the recovery did not repeat.
struct RecoveryEnded {
  Recovery how;
};

// Runs op with the disk-error recovery in force: a failed operation is shown
// and repeated while the user answers R. Throws RecoveryEnded when the recovery
// ends otherwise, and the IoError itself when the error is not one it knows.
void underRecovery(Context& ctx, const std::function<void()>& op);

// How opening the set of ctx.state.baseName ended.
enum class Opening { Opened, NewName, Quit };

// openFileSet with the recovery in force over its opening steps. A full disk
// closes every file and starts the opening again, as often as the user presses
// a key. Throws IoError for an error the recovery does not know, and
// FileSetInUse (no disk error) when another program holds the set.
Opening openSetUnderRecovery(Context& ctx);
// The same into other files and run state than the context's, so that the set
// in use stays open meanwhile; the recovery draws with the context's colours.
Opening openSetUnderRecovery(Context& ctx, FileSet& files, RunState& state);

}  // namespace maildeck
