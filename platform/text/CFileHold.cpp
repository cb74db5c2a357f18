#include "CFileHold.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace vlt {
namespace {

// The holder's label rides on the held file itself, so that every program
// of this system (and every copy of this code in one process: the host and
// its plug-ins) can tell who holds it. It counts only while the lock stands.
constexpr char kLabelName[] = "user.veltrane.holder";
constexpr size_t kMaxLabel = 256;
// The names a hold holds besides its file, one a line: a plain name, or
// "<prefix>\t<suffix>\t<last>" for the numbered names from 1 to last.
constexpr char kNamesName[] = "user.veltrane.names";
constexpr size_t kMaxNames = 4096; // one block of the file system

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

// A process, as long as it lives: its id and its start time, so that a
// label left by a killed writer names nobody once its id is used again.
std::string ProcessStamp(pid_t pid)
{
    std::string stat;
    char buf[512];
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return {};
    stat.assign(buf, static_cast<size_t>(n));
    // The start time is the 20th field after the command's closing bracket.
    size_t at = stat.rfind(')');
    for (int field = 0; field < 20 && at != std::string::npos; ++field)
        at = stat.find(' ', at + 1);
    if (at == std::string::npos)
        return {};
    return std::to_string(pid) + ":" + stat.substr(at + 1, stat.find(' ', at + 1) - at - 1);
}

// The label is "<stamp>\n<label>"; it counts while its writer lives (only
// then can the lock be that writer's: it removes the label with its hold).
std::string HolderOf(int fd)
{
    char label[kMaxLabel + 64];
    const ssize_t n = ::fgetxattr(fd, kLabelName, label, sizeof label);
    if (n <= 0)
        return kOtherProgram;
    const std::string text(label, static_cast<size_t>(n));
    const size_t line = text.find('\n');
    if (line == std::string::npos)
        return kOtherProgram;
    const std::string stamp = text.substr(0, line);
    const pid_t pid = static_cast<pid_t>(std::atoi(stamp.c_str()));
    if (pid <= 0 || ProcessStamp(pid) != stamp)
        return kOtherProgram;
    return text.substr(line + 1);
}

std::string NameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether a names list holds name.
bool ListNames(const std::string& list, const std::string& name)
{
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find('\n', at);
        if (end == std::string::npos)
            end = list.size();
        const std::string line = list.substr(at, end - at);
        at = end + 1;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            if (line == name)
                return true;
            continue;
        }
        const size_t tab2 = line.find('\t', tab + 1);
        if (tab2 == std::string::npos)
            continue;
        const std::string prefix = line.substr(0, tab);
        const std::string suffix = line.substr(tab + 1, tab2 - tab - 1);
        const unsigned long last = std::strtoul(line.c_str() + tab2 + 1, nullptr, 10);
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0
            || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const unsigned long number = std::strtoul(digits.c_str(), nullptr, 10);
        if (number >= 1 && number <= last)
            return true;
    }
    return false;
}

using Excepted = std::vector<int>; // descriptors of the caller's own holds

bool SameFile(const Excepted& fds, const struct stat& st)
{
    for (const int fd : fds) {
        struct stat own {};
        if (fd >= 0 && ::fstat(fd, &own) == 0 && own.st_dev == st.st_dev && own.st_ino == st.st_ino)
            return true;
    }
    return false;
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

// Whether the regular file at path is held itself, not counting except's.
bool FileHeld(const std::string& path, std::string* holder, const Excepted& except)
{
    struct stat st {};
    const int fd = OpenToTest(path, st);
    const bool held = fd >= 0 && !SameFile(except, st) && HeldOn(fd, holder);
    if (fd >= 0)
        ::close(fd);
    return held;
}

// Whether a hold in the folder of path holds its name: a walk of that one
// folder, in which only the files that list names are opened.
bool NameHeld(const std::string& path, std::string* holder, const Excepted& except)
{
    const std::string folder = CFileHold::FolderOf(path);
    const std::string name = NameOf(path);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    bool held = false;
    char list[kMaxNames];
    while (!held) {
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr)
            break;
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)
            continue;
        const std::string other = folder + "/" + entry->d_name;
        const ssize_t n = ::lgetxattr(other.c_str(), kNamesName, list, sizeof list);
        if (n > 0 && ListNames(std::string(list, static_cast<size_t>(n)), name))
            held = FileHeld(other, holder, except);
    }
    ::closedir(dir);
    return held;
}

} // namespace

CFileHold::~CFileHold()
{
    Release();
}

void CFileHold::Adopt(CFileHold& other)
{
    if (&other == this)
        return;
    Release();
    m_fd = other.m_fd;
    m_names = std::move(other.m_names);
    other.m_fd = -1;
    other.m_names.clear();
}

bool CFileHold::HoldName(const std::string& path)
{
    return PutNames(m_names + NameOf(path) + "\n");
}

bool CFileHold::HoldSeries(const std::string& prefix, const std::string& suffix, uint32_t last)
{
    // The series' earlier line goes: one line, however long it grows.
    const std::string head = NameOf(prefix) + "\t" + suffix + "\t";
    std::string kept;
    size_t at = 0;
    while (at < m_names.size()) {
        const size_t end = m_names.find('\n', at);
        const std::string line = m_names.substr(at, end - at);
        at = end + 1;
        if (line.compare(0, head.size(), head) != 0)
            kept += line + "\n";
    }
    return PutNames(kept + head + std::to_string(last) + "\n");
}

bool CFileHold::PutNames(const std::string& names)
{
    if (m_fd < 0 || names.size() > kMaxNames || ::fsetxattr(m_fd, kNamesName, names.data(), names.size(), 0) != 0)
        return false;
    m_names = names;
    return true;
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
    m_names.clear();
    ::fremovexattr(own, kNamesName); // left by a writer that was killed
    // Where the file system keeps no such attributes, "another program".
    const std::string text = ProcessStamp(::getpid()) + "\n" + (label.empty() ? DefaultLabel() : label).substr(0, kMaxLabel);
    ::fsetxattr(own, kLabelName, text.data(), text.size(), 0);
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
    if (!m_names.empty())
        ::fremovexattr(m_fd, kNamesName);
    ::close(m_fd); // the lock goes with its last descriptor
    errno = saved;
    m_fd = -1;
    m_names.clear();
}

std::string CFileHold::FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool CFileHold::IsHeld(const std::string& path, std::string* holder, std::initializer_list<const CFileHold*> except)
{
    const int saved = errno;
    Excepted fds;
    for (const CFileHold* hold : except)
        if (hold)
            fds.push_back(hold->m_fd);
    const bool held = FileHeld(path, holder, fds) || NameHeld(path, holder, fds);
    errno = saved;
    return held;
}

CFileHold::Search CFileHold::FindHeld(const std::string& path, std::string& heldPath, std::string& holder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto top = fs::symlink_status(path, ec);
    if (ec || !fs::is_directory(top)) {
        if ((ec || fs::is_regular_file(top)) && IsHeld(path, &holder)) {
            heldPath = path;
            return Search::Held;
        }
        return Search::Free;
    }
    // Every hold that holds names in the tree is a held file in it: only
    // the files themselves need a look.
    for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_symlink(typeError) || !it->is_regular_file(typeError))
            continue;
        if (FileHeld(it->path().string(), &holder, {})) {
            heldPath = it->path().string();
            return Search::Held;
        }
    }
    return Search::Free;
}

} // namespace vlt
