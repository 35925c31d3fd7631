#pragma once

#include "screen/flow.h"

namespace maildeck {

// The printer setup screen, reached with P from the printing option screen:
// where labels go (the line printer LPT1, PDF files, a print queue), the queue's
// name, the folder for PDF files, and for each stock the sheet template and the
// offsets that line the labels up on it. Enter keeps the settings in the
// settings file for the next start; Esc leaves them as they were. The screen
// is left for the caller to draw over.
void runPrinterSetup(Context& ctx);

}  // namespace maildeck
