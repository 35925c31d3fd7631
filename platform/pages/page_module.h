#pragma once

// What the page module's files give one another. They are linked into the
// module alone, never into the program.

#include <memory>
#include <string>
#include <string_view>

#include "platform/page_back_end.h"

namespace maildeck {

std::unique_ptr<PdfCanvas> newCairoCanvas(double widthPt, double heightPt,
                                          const std::string& fontFamily,
                                          const std::string& creator);

// Through libcups; throws PrintQueueError.
int submitPdfToCups(const std::string& queue, const std::string& title, std::string_view pdf);

}  // namespace maildeck
