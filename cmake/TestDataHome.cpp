// Test programs keep out of the user's data, configuration and runtime
// folders, and out of the computer's folder of board holds: what the product
// or Qt writes there (the simulated board driver's event log, the file
// dialog's settings, the device library's board holds) goes to folders of
// the test run instead, also when a test binary is run by hand. Set before
// main, so before anything reads the variables.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

fs::path Base()
{
    const char* tmp = std::getenv("VLT_TEST_TMP");
    std::error_code ec;
    return tmp != nullptr && *tmp != '\0' ? fs::path(tmp) : fs::temp_directory_path(ec);
}

bool Redirect(const char* variable, const char* folder)
{
    std::error_code ec;
    const fs::path home = Base() / folder;
    fs::create_directories(home, ec);
    return setenv(variable, home.c_str(), 1) == 0;
}

std::string g_runtime;
pid_t g_runtimeOwner = 0;

void RemoveRuntime()
{
    std::error_code ec;
    if (::getpid() == g_runtimeOwner)
        fs::remove_all(g_runtime, ec);
}

// A runtime folder of this test program's own (private, as the programs
// want it), where the device library's board holds go as well (in place of
// the computer's folder of them), so that tests running side by side never
// see each other's holds of boards with the same serial; the programs it
// starts share both (its holds also when given another runtime folder).
// Removed when the program ends.
bool PrivateRuntime()
{
    const std::string prefix = (Base() / "runtime-").string();
    const char* now = std::getenv("XDG_RUNTIME_DIR");
    if (now != nullptr && std::string(now).rfind(prefix, 0) == 0)
        return true; // started by a test program: its folders
    std::error_code ec;
    fs::create_directories(Base(), ec);
    std::string folder = prefix + "XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)
        return false;
    g_runtime = folder;
    g_runtimeOwner = ::getpid();
    std::atexit(RemoveRuntime);
    return setenv("XDG_RUNTIME_DIR", g_runtime.c_str(), 1) == 0
        && setenv("VLT_BOARD_HOLD_DIR", g_runtime.c_str(), 1) == 0;
}

const bool kDataHomeRedirected = Redirect("XDG_DATA_HOME", "data-home");
const bool kConfigHomeRedirected = Redirect("XDG_CONFIG_HOME", "config-home");
const bool kRuntimeRedirected = PrivateRuntime();
} // namespace
