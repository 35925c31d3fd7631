#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key.h"
#include "platform/screen.h"

namespace maildeck {

// Monotonic seconds.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() = 0;
  virtual void sleepFor(double seconds) = 0;
};

// Presents a Screen to the user and delivers keys in the order they were typed.
class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual void present(const Screen& screen) = 0;
  // Waits up to timeoutSeconds for a key; a negative timeout waits for ever.
  // Keys typed while the program was busy are delivered first, in order.
  virtual std::optional<Key> readKey(double timeoutSeconds) = 0;
  // Lets `seconds` pass on clock while taking in what the keyboard sends, so
  // that keys are told apart by when they arrived; the keys wait, in order,
  // for readKey. A terminal whose keys carry no timing only lets time pass.
  virtual void pause(Clock& clock, double seconds) { clock.sleepFor(seconds); }
  // Whether a key has been typed that readKey has not delivered yet, without
  // waiting for one or taking it: what the keyboard has sent so far is taken
  // in. A terminal that cannot tell says no.
  virtual bool keyWaiting() { return false; }
};

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Two short low notes.
  virtual void errorTone() = 0;
  // One short low note.
  virtual void noticeTone() = 0;
};

class Printer {
 public:
  virtual ~Printer() = default;
  // Sends the lines in order, each followed by CR LF, in one write where the
  // printer takes them so. Returns how many of them the printer took whole:
  // all of them, or fewer when it did not take the next one, which is then to
  // be sent again with those after it.
  virtual size_t writeLines(std::span<const std::string> lines) = 0;
};

// The queues a print service has, by name, and the one it prints to when none
// is named (empty when it has no default).
struct PrintQueues {
  std::vector<std::string> names;
  std::string defaultName;
};

// The print queues of the system's print service.
class PrintSpooler {
 public:
  virtual ~PrintSpooler() = default;
  // Hands a PDF document to the queue and gives its job number once the
  // service holds all of it; throws PrintQueueError (platform/print_queue.h)
  // when the queue does not take it or the service does not answer in time.
  // While it waits for the service it asks `stopAsked` (when given) several
  // times a second; true gives the wait up, with the job cancelled
  // (PrintQueueCancelled).
  virtual int submitPdf(const std::string& queue, const std::string& title, std::string_view pdf,
                        const std::function<bool()>& stopAsked) = 0;
  // The queues the service has, names sorted; throws PrintQueueError when the
  // service cannot be reached or does not answer.
  virtual PrintQueues queues() = 0;
};

// A settings file of the user's own, kept apart from the label sets.
class SettingsFile {
 public:
  virtual ~SettingsFile() = default;
  // Where it is, for messages.
  virtual std::string path() const = 0;
  // The user's home folder, for a "~" in a setting; empty when there is none.
  virtual std::string homeFolder() const = 0;
  // Its text; nothing when there is no such file. IoError when it is there but
  // cannot be read.
  virtual std::optional<std::string> read() = 0;
  // Replaces it whole (a cut leaves the old text or the new), making its folder
  // first when there is none; IoError when that fails.
  virtual void write(std::string_view text) = 0;
};

// Thrown out of a Terminal's readKey when the program must end at once (a
// termination signal, or a test that is done with the program). Flows let it
// pass, so every file is closed on the way out.
struct Shutdown {
  int signal = 0;
};

}  // namespace maildeck
