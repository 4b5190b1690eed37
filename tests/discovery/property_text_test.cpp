#include "discovery/property_text.h"

#include <gtest/gtest.h>

namespace quenlor {
namespace {

struct Case {
    const char* output;
    const char* windowsClient;  // every "\r\r\n" removed
    const char* posixClient;    // ... and one final "\r\n" or "\n"
};

TEST(CleanPropertyText, RemovesTheBoxLineEndTheWayEachClientDeliversIt) {
    const Case cases[] = {
        {"", "", ""},
        {"\r\r\n", "", ""},  // a property that is not set
        {"\n", "\n", ""},
        {"\r\n", "\r\n", ""},
        {"MAG322\r\r\n", "MAG322", "MAG322"},
        {"MAG322\r\n", "MAG322\r\n", "MAG322"},
        {"MAG322\n", "MAG322\n", "MAG322"},
        {"MAG322", "MAG322", "MAG322"},
        {"a\r\r\nb\r\r\n", "ab", "ab"},          // every occurrence, not just the last
        {"a\r\nb\r\n", "a\r\nb\r\n", "a\r\nb"},  // only the final line end
        {"a\n\n", "a\n\n", "a\n"},               // only one of them
        {"a\r", "a\r", "a\r"},                   // a lone "\r" is no line end
        {"a\r\r\r\n", "a\r", "a\r"},
        {"a\n\r\r\n", "a\n", "a"},
        {"error: device offline\n", "error: device offline\n", "error: device offline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.output)));
        EXPECT_EQ(CleanPropertyText(c.output, false), c.windowsClient);
        EXPECT_EQ(CleanPropertyText(c.output, true), c.posixClient);
    }
}

}  // namespace
}  // namespace quenlor
