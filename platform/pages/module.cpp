#include "platform/pages/page_module.h"

// The one name the program looks up in the module.
extern "C" __attribute__((visibility("default"))) const maildeck::PageBackEnd*
maildeck_page_back_end() {
  static const maildeck::PageBackEnd backEnd{maildeck::kPageBackEndVersion,
                                             maildeck::newCairoCanvas,
                                             maildeck::submitPdfToCups};
  return &backEnd;
}
