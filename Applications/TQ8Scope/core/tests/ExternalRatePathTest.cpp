// A board on its sync unit's "External clock" keeps the unit's rate only if
// every external rate the application gives goes through the document's
// routine: a path added later that calls the library itself would miss it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

TEST(ExternalRatePath, OnlyTheDocumentAndItsFallbacksCallTheLibrary)
{
    namespace fs = std::filesystem;
    // The document's routine, and the device manager and the unit for a board
    // without a document or a unit without a device manager.
    const std::set<std::string> allowed{"CMainDoc.cpp", "CDeviceManagerTQ8.cpp", "CVltHub6Mgr.cpp"};
    const fs::path applications = fs::path(QT_TESTCASE_SOURCEDIR).parent_path().parent_path();
    size_t scanned = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(applications)) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || path.extension() != ".cpp" || path.parent_path().filename() == "tests")
            continue;
        ++scanned;
        std::ifstream in(path);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("SetExternalClockRateTQ8(") != std::string::npos) {
            EXPECT_TRUE(allowed.count(path.filename().string())) << path << " sets an external rate itself";
        }
    }
    EXPECT_GT(scanned, 100u);
}

} // namespace
