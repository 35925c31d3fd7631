#pragma once

#include <string>
#include <vector>

#include "data/file_set.h"
#include "data/record.h"
#include "platform/devices.h"

namespace maildeck::testing {

// Writes a set of these labels, in this order, with an index in the same order,
// and optionally a return address; the set is left closed.
inline void writeSet(FileSystem& fs, const std::vector<LabelRecord>& labels,
                     const std::vector<std::string>& returnAddress = {},
                     const std::string& base = "DECK") {
  FileSet files;
  RunState state;
  state.baseName = base;
  openFileSet(fs, files, state);
  int n = 2;
  for (const LabelRecord& label : labels) {
    files.writeLabel(RecordNumber(n), label);
    IndexRecord entry;
    entry.set(IndexRecord::kTitle, label.get(LabelRecord::kTitle));
    entry.set(IndexRecord::kLabelKind, label.get(LabelRecord::kLabelKind));
    entry.setRecordNumber(RecordNumber(n));
    files.writeIndex(RecordNumber(n), entry);
    ++n;
  }
  if (!returnAddress.empty()) {
    SettingsRecord settings;
    for (int i = 1; i <= 4; ++i) {
      settings.set(SettingsRecord::returnAddressLine(i),
                   i <= static_cast<int>(returnAddress.size()) ? returnAddress[i - 1] : "");
    }
    files.writeSettings(settings);
  }
  files.close();
}

// Nobody at the keyboard of a run: no key is ever waiting, and a prompt that
// waits for one (load an envelope) gets Enter.
class FeedingTerminal : public Terminal {
 public:
  void present(const Screen&) override {}
  std::optional<Key> readKey(double timeoutSeconds) override {
    if (timeoutSeconds < 0) return kEnter;
    return std::nullopt;
  }
};

}  // namespace maildeck::testing
