#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/devices.h"

namespace maildeck {

// A print queue that did not take a document: there is no such queue, the print
// service cannot be reached or did not answer in time, or the queue refused the
// job. The message is one line, fit to show the user as it is.
class PrintQueueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The wait for the print service was given up because the caller asked it to;
// the job, if there was one, is cancelled.
class PrintQueueCancelled : public PrintQueueError {
 public:
  using PrintQueueError::PrintQueueError;
};

// How long the print service is waited for: to take the connection, and for
// each answer (or each piece of the document to be taken) after that.
struct QueueTimeLimits {
  double connectSeconds = 10;
  double answerSeconds = 30;
};

// Sends a PDF document to a print queue of the local print service (CUPS) and
// gives the job number the service gave it. The job counts as sent only when
// the service has answered the document with success and then knows the job as
// pending, held, processing or completed; a job created and not sent whole is
// cancelled. The service is the one libcups finds the usual way: the
// CUPS_SERVER environment variable, then the user's and the system's
// client.conf, then the local socket. No command line is built. `stopAsked`,
// when given, is asked about every tenth of a second while the service is
// waited for; true gives up (PrintQueueCancelled).
int submitPdf(const std::string& queue, const std::string& title, std::string_view pdf,
              const std::function<bool()>& stopAsked = {}, QueueTimeLimits limits = {});

// The queues of that same print service, and its default.
PrintQueues printQueues(QueueTimeLimits limits = {});

// The print service's queues as the program reaches them.
class CupsSpooler : public PrintSpooler {
 public:
  explicit CupsSpooler(QueueTimeLimits limits = {}) : limits_(limits) {}
  int submitPdf(const std::string& queue, const std::string& title, std::string_view pdf,
                const std::function<bool()>& stopAsked) override {
    return maildeck::submitPdf(queue, title, pdf, stopAsked, limits_);
  }
  PrintQueues queues() override { return printQueues(limits_); }

 private:
  QueueTimeLimits limits_;
};

// Whether a queue name can be sent to the print service at all: printable ASCII
// of at most 127 characters, no blank, and none of / \ # ? ' " (which a queue
// name may not hold).
bool plausibleQueueName(std::string_view queue);

}  // namespace maildeck
