// Test programs keep out of the user's data and configuration folders: what
// the product or Qt writes there (the simulated board driver's event log,
// the file dialog's settings) goes to folders of the test run instead, also
// when a test binary is run by hand. Set before main, so before anything
// reads the variables.
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {
bool Redirect(const char* variable, const char* folder)
{
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("VLT_TEST_TMP");
    std::error_code ec;
    const fs::path base = tmp != nullptr && *tmp != '\0' ? fs::path(tmp) : fs::temp_directory_path(ec);
    const fs::path home = base / folder;
    fs::create_directories(home, ec);
    return setenv(variable, home.c_str(), 1) == 0;
}

const bool kDataHomeRedirected = Redirect("XDG_DATA_HOME", "data-home");
const bool kConfigHomeRedirected = Redirect("XDG_CONFIG_HOME", "config-home");
} // namespace
