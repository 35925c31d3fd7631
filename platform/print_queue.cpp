/*
 * Checks the queue name first, then fetches the page module, reporting a PageError from that step
 * as PrintQueueError, and lets the module submit the document.
 */
#include "platform/print_queue.h"

#include "platform/page_back_end.h"

namespace maildeck {

bool plausibleQueueName(std::string_view queue) {
  if (queue.empty() || queue.size() > 127) return false;
  for (char c : queue) {
    // Bytes above 127 fail either way: negative where char is signed, above '~' where not.
    if (c <= ' ' || c > '~') return false;
    if (std::string_view("/\\#?'\"").find(c) != std::string_view::npos) return false;
  }
  return true;
}

int submitPdf(const std::string& queue, const std::string& title, std::string_view pdf) {
  if (!plausibleQueueName(queue)) {
    throw PrintQueueError("not a print queue name: \"" + shownInMessage(queue) + "\"");
  }
  const PageBackEnd* backEnd = nullptr;
  try {
    backEnd = &pageBackEnd();
  } catch (const PageError& e) {
    throw PrintQueueError(e.what());
  }
  return backEnd->submitPdf(queue, title, pdf);
}

}  // namespace maildeck
