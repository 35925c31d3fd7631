#include "platform/imb.h"

#include <gtest/gtest.h>

namespace maildeck {
namespace {

// The postal service's published worked example of the barcode: barcode ID
// 01, service type 234, Mailer ID 567094, serial 987654321, and the routing
// code as 11, 9, 5 digits and none, with the bars it gives for each.
TEST(ImbBars, ThePostalServiceExample) {
  const std::string tracking = "01234567094987654321";
  struct Case {
    const char* routing;
    const char* bars;
  } cases[] = {
      {"01234567891", "AADTFFDFTDADTAADAATFDTDDAAADDTDTTDAFADADDDTFFFDDTTTADFAAADFTDAADA"},
      {"012345678", "ADFTTAFDTTTTFATTADTAAATFTFTATDAAAFDDADATATDTDTTDFDTDATADADTDFFTFA"},
      {"01234", "DTTAFADDTTFTDTFTFDTDDADADAFADFATDDFTAAAFDTTADFAAATDFDTDFADDDTDFFT"},
      {"", "ATTFATTDTTADTAATTDTDTATTDAFDDFADFDFTFFFFFTATFAAAATDFFTDAADFTFDTDT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(imbBars(tracking, c.routing), std::optional<std::string>(c.bars)) << c.routing;
  }
}

TEST(ImbBars, RefusesWhatIsNoTrackingOrRoutingCode) {
  const char* const refused[][2] = {
      {"0123456709498765432", "01234"},   // 19 digits
      {"01234567094987654321", "0123"},   // a 4-digit routing code
      {"01234567094987654321", "0123A"},  // a letter
      {"05234567094987654321", "01234"},  // the barcode ID's second digit over 4
  };
  for (const auto& [tracking, routing] : refused) {
    EXPECT_EQ(imbBars(tracking, routing), std::nullopt) << tracking << " " << routing;
  }
}

}  // namespace
}  // namespace maildeck
