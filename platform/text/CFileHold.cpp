#include "CFileHold.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace vlt {
namespace {

// The holder's label rides on the held file itself, so that every program
// of this system (and every copy of this code in one process: the host and
// its plug-ins) can tell who holds it. It counts only while the lock stands.
constexpr char kLabelName[] = "user.veltrane.holder";
constexpr size_t kMaxLabel = 256;

constexpr char kOtherProgram[] = "another program";

struct flock WholeFile(short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // to the end, however far it grows
    return lock;
}

std::string HolderOf(int fd)
{
    char label[kMaxLabel];
    const ssize_t n = ::fgetxattr(fd, kLabelName, label, sizeof label);
    return n > 0 ? std::string(label, static_cast<size_t>(n)) : kOtherProgram;
}

// A writer that names nobody: its program.
std::string DefaultLabel()
{
    return std::string(program_invocation_short_name) + " (process " + std::to_string(::getpid()) + ")";
}

// Whether the regular file open on fd is held; holder says by whom.
bool HeldOn(int fd, std::string* holder)
{
    struct flock lock = WholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type == F_UNLCK)
        return false;
    if (holder)
        *holder = HolderOf(fd);
    return true;
}

int OpenToTest(const std::string& path, struct stat& st)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

CFileHold::~CFileHold()
{
    Release();
}

std::string CFileHold::InUseText(const std::string& what, const std::string& path, const std::string& holder)
{
    return "Cannot " + what + " '" + path + "': the file is in use by " + holder;
}

bool CFileHold::Take(int fd, const std::string& path, const std::string& label, std::string* error)
{
    Release();
    const int saved = errno;
    struct stat st {};
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0 || ::fstat(own, &st) != 0) {
        const int err = errno;
        if (own >= 0)
            ::close(own);
        if (error)
            *error = "Cannot hold '" + path + "': the file cannot be locked";
        errno = err;
        return false;
    }
    struct flock lock = WholeFile(F_WRLCK);
    if (::fcntl(own, F_OFD_SETLK, &lock) != 0) {
        const bool taken = errno == EAGAIN || errno == EACCES;
        std::string holder = kOtherProgram;
        if (taken)
            HeldOn(own, &holder);
        ::close(own);
        // A file system without locks holds nothing, and refuses nothing.
        if (!taken) {
            errno = saved;
            return true;
        }
        if (error)
            *error = InUseText("write", path, holder);
        errno = EBUSY;
        return false;
    }
    m_fd = own;
    // Where the file system keeps no such attributes, "another program".
    const std::string text = label.empty() ? DefaultLabel() : label;
    ::fsetxattr(own, kLabelName, text.data(), std::min(text.size(), kMaxLabel), 0);
    errno = saved;
    return true;
}

bool CFileHold::Take(const std::string& path, const std::string& label, std::string* error)
{
    Release();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        std::string holder;
        if (errno == ENOENT || !IsHeld(path, &holder))
            return true;
        if (error)
            *error = InUseText("write", path, holder);
        errno = EBUSY;
        return false;
    }
    struct stat st {};
    const bool held = ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || Take(fd, path, label, error);
    const int err = errno;
    ::close(fd);
    errno = err;
    return held;
}

void CFileHold::Release()
{
    if (m_fd < 0)
        return;
    const int saved = errno;
    ::fremovexattr(m_fd, kLabelName);
    ::close(m_fd); // the lock goes with its last descriptor
    errno = saved;
    m_fd = -1;
}

bool CFileHold::IsHeld(const std::string& path, std::string* holder)
{
    const int saved = errno;
    struct stat st {};
    const int fd = OpenToTest(path, st);
    const bool held = fd >= 0 && HeldOn(fd, holder);
    if (fd >= 0)
        ::close(fd);
    errno = saved;
    return held;
}

CFileHold::Search CFileHold::FindHeld(const std::string& path, std::string& heldPath, std::string& holder,
                                      size_t maxEntries)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto top = fs::symlink_status(path, ec);
    if (ec || !fs::is_directory(top)) {
        if (fs::is_regular_file(top) && IsHeld(path, &holder)) {
            heldPath = path;
            return Search::Held;
        }
        return Search::Free;
    }
    size_t seen = 0;
    for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (++seen > maxEntries)
            return Search::TooMany;
        std::error_code typeError;
        if (it->is_symlink(typeError) || !it->is_regular_file(typeError))
            continue;
        if (IsHeld(it->path().string(), &holder)) {
            heldPath = it->path().string();
            return Search::Held;
        }
    }
    return Search::Free;
}

} // namespace vlt
