#include "CFileHold.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vlt {
namespace {

using FileId = std::pair<unsigned long long, unsigned long long>; // device, inode

// The labels of this process's holds; any thread takes, releases and asks.
struct Labels {
    std::mutex mutex;
    std::map<FileId, std::string> byFile;
};

Labels& TheLabels()
{
    static Labels labels;
    return labels;
}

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

std::string HolderOf(const struct stat& st)
{
    Labels& labels = TheLabels();
    std::lock_guard lock(labels.mutex);
    const auto found = labels.byFile.find({st.st_dev, st.st_ino});
    return found == labels.byFile.end() || found->second.empty() ? kOtherProgram : found->second;
}

// Whether the regular file open on fd is held; holder says by whom.
bool HeldOn(int fd, const struct stat& st, std::string* holder)
{
    struct flock lock = WholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type == F_UNLCK)
        return false;
    if (holder)
        *holder = HolderOf(st);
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
            HeldOn(own, st, &holder);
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
    m_device = st.st_dev;
    m_inode = st.st_ino;
    Labels& labels = TheLabels();
    std::lock_guard guard(labels.mutex);
    labels.byFile[{m_device, m_inode}] = label;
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
    {
        Labels& labels = TheLabels();
        std::lock_guard guard(labels.mutex);
        labels.byFile.erase({m_device, m_inode});
    }
    const int saved = errno;
    ::close(m_fd); // the lock goes with its last descriptor
    errno = saved;
    m_fd = -1;
}

bool CFileHold::IsHeld(const std::string& path, std::string* holder)
{
    const int saved = errno;
    struct stat st {};
    const int fd = OpenToTest(path, st);
    const bool held = fd >= 0 && HeldOn(fd, st, holder);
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
