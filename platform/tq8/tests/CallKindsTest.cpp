#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "CallKinds.h"

// Every call the library's header declares has its kind, so that what a
// held board takes from it is decided where the others' is.
TEST(CallKinds, EveryExportedCallHasItsKind)
{
    std::ifstream header(TQ8_HEADER);
    ASSERT_TRUE(header) << TQ8_HEADER;
    const std::regex declaration(R"(^TQ8_API\s[\w\s*]*?\b(\w+)\s*\()");
    std::string line, missing;
    int calls = 0;
    for (std::smatch m; std::getline(header, line);)
        if (std::regex_search(line, m, declaration) && ++calls && !tq8::FindCallKind(m[1].str()))
            missing += m[1].str() + " ";
    EXPECT_GT(calls, 190);
    EXPECT_EQ(missing, "");
}
