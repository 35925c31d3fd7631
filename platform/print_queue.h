#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/devices.h"

namespace maildeck {

// A print queue that did not take a document: there is no such queue, the print
// service cannot be reached, or the queue refused the job. The message is one
// line, fit to show the user as it is.
class PrintQueueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Sends a PDF document to a print queue of the local print service (CUPS) and
// gives the job number the service gave it. The service is the one libcups
// finds the usual way: the CUPS_SERVER environment variable, then the user's and
// the system's client.conf, then the local socket. No command line is built.
int submitPdf(const std::string& queue, const std::string& title, std::string_view pdf);

// The queues of that same print service, and its default.
PrintQueues printQueues();

// The print service's queues as the program reaches them.
class CupsSpooler : public PrintSpooler {
 public:
  int submitPdf(const std::string& queue, const std::string& title, std::string_view pdf) override {
    return maildeck::submitPdf(queue, title, pdf);
  }
  PrintQueues queues() override { return printQueues(); }
};

// Whether a queue name can be sent to the print service at all: printable ASCII
// of at most 127 characters, no blank, and none of / \ # ? ' " (which a queue
// name may not hold).
bool plausibleQueueName(std::string_view queue);

}  // namespace maildeck
