#include "RuntimeDir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vlt {

namespace {
// A real folder (not a link) of this user's that nobody else may enter.
bool IsPrivateFolder(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 077) == 0;
}
} // namespace

std::string RuntimeDir(size_t maxFolderBytes, std::string* error)
{
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/' && std::strlen(xdg) < maxFolderBytes && IsPrivateFolder(xdg))
        return xdg;
    const std::string fallback = "/tmp/vlt-runtime-" + std::to_string(::getuid());
    if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = "Cannot create '" + fallback + "': " + std::strerror(errno);
        return {};
    }
    struct stat info {};
    if (::lstat(fallback.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        if (error)
            *error = "'" + fallback + "' is not a folder of this user's";
        return {};
    }
    // Ours, so nobody else can swap it under /tmp's sticky bit.
    if ((info.st_mode & 077) != 0 && ::chmod(fallback.c_str(), 0700) != 0) {
        if (error)
            *error = "Cannot make '" + fallback + "' private: " + std::strerror(errno);
        return {};
    }
    return fallback;
}

} // namespace vlt
