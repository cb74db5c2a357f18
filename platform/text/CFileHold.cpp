#include "CFileHold.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vlt {
namespace {

// The holder's label rides on the held file itself, so that every program
// of this system (and every copy of this code in one process: the host and
// its plug-ins) can tell who holds it. It counts only while the lock stands.
constexpr char kLabelName[] = "user.veltrane.holder";
constexpr size_t kMaxLabel = 256;
// The names held in a folder, kept on the folder: entries, each ended by a
// NUL, of fields separated by '/' (which no name holds): the owner, the
// label, then items "N<name>" or "S<prefix>" followed by its suffix.
constexpr char kNamesName[] = "user.veltrane.names";
constexpr size_t kMaxNames = 4096; // one block of the file system
constexpr unsigned long kFirstNumbered = 2;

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

// This boot of this computer: a process id and start time name one process
// only within it.
const std::string& BootId()
{
    static const std::string id = [] {
        char buf[64] = {};
        const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
        const ssize_t n = fd >= 0 ? ::read(fd, buf, sizeof buf - 1) : -1;
        if (fd >= 0)
            ::close(fd);
        std::string text(buf, n > 0 ? static_cast<size_t>(n) : 0);
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }();
    return id;
}

// An owner of names: "<boot>:<pid>:<start>#<n>", one n per hold.
std::string NewOwner()
{
    static std::atomic<uint64_t> next{0};
    return BootId() + ":" + ProcessStamp(::getpid()) + "#" + std::to_string(++next);
}

// Whether the owner's process still lives (a killed holder's names are free).
bool Alive(const std::string& owner)
{
    const size_t colon = owner.find(':');
    const size_t hash = owner.rfind('#');
    if (colon == std::string::npos || hash == std::string::npos || hash < colon
        || owner.compare(0, colon, BootId()) != 0)
        return false;
    const std::string stamp = owner.substr(colon + 1, hash - colon - 1);
    const pid_t pid = static_cast<pid_t>(std::atoi(stamp.c_str()));
    return pid > 0 && ProcessStamp(pid) == stamp;
}

struct Series {
    std::string prefix;
    std::string suffix;
    bool operator==(const Series&) const = default;
};

struct Entry {
    std::string owner;
    std::string label;
    std::vector<std::string> names;
    std::vector<Series> series;
};

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t at = 0;
    for (size_t end; (end = text.find(separator, at)) != std::string::npos; at = end + 1)
        parts.push_back(text.substr(at, end - at));
    parts.push_back(text.substr(at));
    return parts;
}

std::vector<Entry> ParseRecord(const std::string& record)
{
    std::vector<Entry> entries;
    for (const std::string& text : Split(record, '\0')) {
        const std::vector<std::string> fields = Split(text, '/');
        if (fields.size() < 3)
            continue;
        Entry e{fields[0], fields[1], {}, {}};
        for (size_t i = 2; i < fields.size(); ++i) {
            if (fields[i].starts_with('N'))
                e.names.push_back(fields[i].substr(1));
            else if (fields[i].starts_with('S') && i + 1 < fields.size())
                e.series.push_back({fields[i].substr(1), fields[i + 1]}), ++i;
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

std::string FormatRecord(const std::vector<Entry>& entries)
{
    std::string record;
    for (const Entry& e : entries) {
        if (!record.empty())
            record += '\0';
        record += e.owner + "/" + e.label;
        for (const std::string& name : e.names)
            record += "/N" + name;
        for (const Series& s : e.series)
            record += "/S" + s.prefix + "/" + s.suffix;
    }
    return record;
}

bool InSeries(const std::string& name, const Series& s)
{
    if (name.size() <= s.prefix.size() + s.suffix.size() || !name.starts_with(s.prefix) || !name.ends_with(s.suffix))
        return false;
    const std::string digits = name.substr(s.prefix.size(), name.size() - s.prefix.size() - s.suffix.size());
    return digits.size() <= 9 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })
        && std::strtoul(digits.c_str(), nullptr, 10) >= kFirstNumbered;
}

bool HoldsName(const Entry& e, const std::string& name)
{
    return std::find(e.names.begin(), e.names.end(), name) != e.names.end()
        || std::any_of(e.series.begin(), e.series.end(), [&](const Series& s) { return InSeries(name, s); });
}

// Whether an entry holds a name of the other's: series of one prefix and
// suffix are one.
bool Overlaps(const Entry& e, const Entry& other)
{
    return std::any_of(other.names.begin(), other.names.end(), [&](const std::string& n) { return HoldsName(e, n); })
        || std::any_of(other.series.begin(), other.series.end(), [&](const Series& s) {
               return std::find(e.series.begin(), e.series.end(), s) != e.series.end()
                   || std::any_of(e.names.begin(), e.names.end(), [&](const std::string& n) { return InSeries(n, s); });
           });
}

std::string ReadRecord(const std::string& folder)
{
    char record[kMaxNames];
    const ssize_t n = ::getxattr(folder.c_str(), kNamesName, record, sizeof record);
    return n > 0 ? std::string(record, static_cast<size_t>(n)) : std::string();
}

// The first entry of the folder's record that counts and whose holder lives.
std::optional<Entry> HeldBy(const std::string& folder, const std::function<bool(const Entry&)>& counts)
{
    for (Entry& e : ParseRecord(ReadRecord(folder)))
        if (counts(e) && Alive(e.owner))
            return std::move(e);
    return std::nullopt;
}

// A locked file's holder: its label, or, in the moment between a writer's
// lock and its label, whoever holds the file's name (a writer of these
// programs holds its name before it makes or locks the file).
std::string NamedHolder(const std::string& path, const std::string& holder)
{
    if (holder != kOtherProgram)
        return holder;
    const std::string name = NameOf(path);
    const std::optional<Entry> by = HeldBy(CFileHold::FolderOf(path), [&](const Entry& e) { return HoldsName(e, name); });
    return by ? by->label : holder;
}

// The folder opened and locked against other changes of its record; -1
// where it cannot be.
int LockFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void UnlockFolder(int fd)
{
    if (fd >= 0)
        ::close(fd); // the lock goes with it
}

enum class Update { Done, Refused, NoRecord };

// Changes the record of the folder under its lock; change returns false to
// leave it as it was. Entries of holders that are gone are dropped.
template <class F>
Update UpdateRecord(const std::string& folder, F&& change)
{
    const int fd = LockFolder(folder);
    if (fd < 0)
        return Update::NoRecord;
    char record[kMaxNames];
    const ssize_t n = ::fgetxattr(fd, kNamesName, record, sizeof record);
    std::vector<Entry> entries = ParseRecord(n > 0 ? std::string(record, static_cast<size_t>(n)) : std::string());
    std::erase_if(entries, [](const Entry& e) { return !Alive(e.owner); });
    Update result = Update::Refused;
    if (change(entries)) {
        const std::string text = FormatRecord(entries);
        const bool put = text.empty() ? ::fremovexattr(fd, kNamesName) == 0 || errno == ENODATA
                                      : text.size() <= kMaxNames && ::fsetxattr(fd, kNamesName, text.data(), text.size(), 0) == 0;
        result = put ? Update::Done : Update::NoRecord;
    }
    UnlockFolder(fd);
    return result;
}

// The name a listing shows for an entry's first item.
std::string FirstName(const Entry& e)
{
    if (!e.names.empty())
        return e.names.front();
    return e.series.empty() ? std::string() : e.series.front().prefix + "2" + e.series.front().suffix;
}

} // namespace

struct CFileHold::Items {
    std::vector<std::string> names;
    std::vector<Series> series;
};

// Whether one of the holds owns the entry.
bool CFileHold::Owns(Except holds, const std::string& owner)
{
    return std::any_of(holds.begin(), holds.end(), [&](const CFileHold* h) { return h && h->m_owner == owner; });
}

CFileHold::~CFileHold()
{
    Release();
}

void CFileHold::Adopt(CFileHold& other)
{
    if (&other == this)
        return;
    Release();
    std::swap(m_fd, other.m_fd);
    std::swap(m_label, other.m_label);
    std::swap(m_owner, other.m_owner);
    std::swap(m_folders, other.m_folders);
}

bool CFileHold::HoldName(const std::string& path, std::string* error, Except except)
{
    return HoldItems(FolderOf(path), Items{{NameOf(path)}, {}}, error, except);
}

bool CFileHold::HoldSeries(const std::string& prefix, const std::string& suffix, std::string* error, Except except)
{
    return HoldItems(FolderOf(prefix), Items{{}, {Series{NameOf(prefix), suffix}}}, error, except);
}

bool CFileHold::HoldItems(const std::string& folder, const Items& items, std::string* error, Except except)
{
    const int saved = errno;
    if (m_owner.empty())
        m_owner = NewOwner();
    const std::string label = m_label.empty() ? DefaultLabel() : m_label.substr(0, kMaxLabel);
    Entry wanted{m_owner, {}, items.names, items.series};
    std::string holder;
    const Update result = UpdateRecord(folder, [&](std::vector<Entry>& entries) {
        for (const Entry& e : entries)
            if (e.owner != m_owner && !Owns(except, e.owner) && Overlaps(e, wanted)) {
                holder = e.label;
                return false;
            }
        auto own = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.owner == m_owner; });
        if (own == entries.end())
            own = entries.insert(entries.end(), Entry{m_owner, label, {}, {}});
        for (const std::string& name : items.names)
            if (std::find(own->names.begin(), own->names.end(), name) == own->names.end())
                own->names.push_back(name);
        for (const Series& s : items.series)
            if (std::find(own->series.begin(), own->series.end(), s) == own->series.end())
                own->series.push_back(s);
        return true;
    });
    if (result == Update::Refused) {
        if (error)
            *error = InUseText("write", folder + "/" + FirstName(wanted), holder);
        errno = EBUSY;
        return false;
    }
    // A folder that keeps no record (no attributes, or no room) holds nothing.
    if (result == Update::Done && std::find(m_folders.begin(), m_folders.end(), folder) == m_folders.end())
        m_folders.push_back(folder);
    errno = saved;
    return true;
}

std::string CFileHold::InUseText(const std::string& what, const std::string& path, const std::string& holder)
{
    return "Cannot " + what + " '" + path + "': the file is in use by " + holder;
}

bool CFileHold::Take(int fd, const std::string& path, const std::string& label, std::string* error)
{
    ReleaseFile();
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
        if (taken && HeldOn(own, &holder))
            holder = NamedHolder(path, holder);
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
    if (!label.empty())
        m_label = label;
    // Where the file system keeps no such attributes, "another program".
    const std::string text = ProcessStamp(::getpid()) + "\n" + (label.empty() ? DefaultLabel() : label).substr(0, kMaxLabel);
    ::fsetxattr(own, kLabelName, text.data(), text.size(), 0);
    errno = saved;
    return true;
}

bool CFileHold::Take(const std::string& path, const std::string& label, std::string* error)
{
    ReleaseFile();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        std::string holder;
        if (errno == ENOENT || !IsHeld(path, &holder, {this}))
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

void CFileHold::ReleaseFile()
{
    if (m_fd < 0)
        return;
    const int saved = errno;
    ::fremovexattr(m_fd, kLabelName);
    ::close(m_fd); // the lock goes with its last descriptor
    errno = saved;
    m_fd = -1;
}

void CFileHold::Release()
{
    ReleaseFile();
    const int saved = errno;
    for (const std::string& folder : m_folders)
        UpdateRecord(folder, [&](std::vector<Entry>& entries) {
            std::erase_if(entries, [&](const Entry& e) { return e.owner == m_owner; });
            return true;
        });
    errno = saved;
    m_folders.clear();
}

std::string CFileHold::FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

template <class Match>
bool CFileHold::NamesHeld(const std::string& folder, std::string* holder, Except except, Match&& match)
{
    const std::optional<Entry> by = HeldBy(folder, [&](const Entry& e) { return !Owns(except, e.owner) && match(e); });
    if (by && holder)
        *holder = by->label;
    return by.has_value();
}

bool CFileHold::IsHeld(const std::string& path, std::string* holder, Except except)
{
    const int saved = errno;
    Excepted fds;
    for (const CFileHold* hold : except)
        if (hold)
            fds.push_back(hold->m_fd);
    const std::string name = NameOf(path);
    bool held = FileHeld(path, holder, fds);
    if (held && holder)
        *holder = NamedHolder(path, *holder);
    if (!held)
        held = NamesHeld(FolderOf(path), holder, except, [&](const Entry& e) { return HoldsName(e, name); });
    errno = saved;
    return held;
}

bool CFileHold::IsSeriesHeld(const std::string& prefix, const std::string& suffix, std::string* holder, Except except)
{
    const int saved = errno;
    const Entry series{{}, {}, {}, {Series{NameOf(prefix), suffix}}};
    const bool held = NamesHeld(FolderOf(prefix), holder, except, [&](const Entry& e) { return Overlaps(e, series); });
    errno = saved;
    return held;
}

bool CFileHold::WhileNoneTaken(const std::string& folder, const std::function<bool()>& act)
{
    const int fd = LockFolder(folder);
    const bool done = act();
    const int saved = errno;
    UnlockFolder(fd);
    errno = saved;
    return done;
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
    // Names are held in their folder's record; files by their own locks.
    const auto namesHeld = [&](const std::string& folder) {
        const std::optional<Entry> by = HeldBy(folder, [](const Entry&) { return true; });
        if (by) {
            heldPath = folder + "/" + FirstName(*by);
            holder = by->label;
        }
        return by.has_value();
    };
    if (namesHeld(path))
        return Search::Held;
    for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_symlink(typeError))
            continue;
        if (it->is_directory(typeError)) {
            if (namesHeld(it->path().string()))
                return Search::Held;
        } else if (it->is_regular_file(typeError) && FileHeld(it->path().string(), &holder, {})) {
            heldPath = it->path().string();
            return Search::Held;
        }
    }
    return Search::Free;
}

} // namespace vlt
