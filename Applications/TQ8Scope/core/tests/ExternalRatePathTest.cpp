// A board on its sync unit's "External clock" keeps the unit's rate only if
// every external rate the application gives goes through the document's
// routine: a path added later that calls the library itself would miss it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(ExternalRatePath, OnlyTheDocumentsRoutineCallsTheLibrary)
{
    namespace fs = std::filesystem;
    const fs::path applications = fs::path(QT_TESTCASE_SOURCEDIR).parent_path().parent_path();
    size_t scanned = 0, calls = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(applications)) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || path.extension() != ".cpp" || path.parent_path().filename() == "tests")
            continue;
        ++scanned;
        std::ifstream in(path);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t at = text.find("SetExternalClockRateTQ8("); at != std::string::npos;
             at = text.find("SetExternalClockRateTQ8(", at + 1)) {
            ++calls;
            EXPECT_EQ(path.filename(), "CMainDoc.cpp") << path << " sets an external rate itself";
        }
    }
    // The routine's one call.
    EXPECT_EQ(calls, 1u);
    EXPECT_GT(scanned, 100u);
}

} // namespace
