#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>

#include "CallKinds.h"

// Every call the library's header declares has its kind, so that what a
// held board takes from it is decided where the others' is.
TEST(CallKinds, EveryExportedCallHasItsKind)
{
    std::ifstream header(TQ8_HEADER);
    ASSERT_TRUE(header) << TQ8_HEADER;
    std::string missing;
    int calls = 0;
    for (std::string line; std::getline(header, line);) {
        // "TQ8_API <type> <name>(": the name is the word before the bracket.
        size_t end = line.find('(');
        if (line.rfind("TQ8_API ", 0) != 0 || end == std::string::npos)
            continue;
        size_t begin = end;
        while (begin > 0 && (std::isalnum(static_cast<unsigned char>(line[begin - 1])) || line[begin - 1] == '_'))
            --begin;
        ++calls;
        if (!tq8::FindCallKind(line.substr(begin, end - begin)))
            missing += line.substr(begin, end - begin) + " ";
    }
    EXPECT_GT(calls, 190);
    EXPECT_EQ(missing, "");
}
