#pragma once
// What a writer of the programs holds, the others leave alone: a hold is an
// open-file-description write lock (F_OFD_SETLK) over the whole file, kept
// on a descriptor of its own for as long as the hold lives. Every program
// of this system takes one on what it writes (the file writer does) and
// tests for one before it deletes, renames or writes a file (the file
// service, the device library), in this process and between processes.
// A hold's label ("a recording of ...", by default the program and its
// process) says who holds the file; where the file system keeps no label,
// the holder is "another program", and so it is where the label's writer
// is gone (killed with its label left on the file) and someone else locks
// it now. A hold may also hold names in its own folder (the later files of
// a recording, the target of a save), whether or not they exist yet, for as
// long as it stands: they are listed on the held file, so that holding a
// thousand finished files costs one descriptor. A hold is used by one
// thread at a time; IsHeld and FindHeld may be called from any thread.
// Where the file system gives no locks, nothing is held.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace vlt {

class CFileHold {
public:
    CFileHold() = default;
    ~CFileHold();
    CFileHold(const CFileHold&) = delete;
    CFileHold& operator=(const CFileHold&) = delete;
    // Takes over other's hold (this one's is released first).
    void Adopt(CFileHold& other);

    // Holds the file open on fd (a regular file). False when another holds
    // it: errno EBUSY and the reason naming path and holder.
    bool Take(int fd, const std::string& path, const std::string& label, std::string* error = nullptr);
    // Holds the file at path when there is one (a free name is fine). A
    // file this process may not open for writing is only tested: it cannot
    // be written over in place, and a replacement is held by its writer.
    bool Take(const std::string& path, const std::string& label, std::string* error = nullptr);
    void Release();
    bool Holds() const { return m_fd >= 0; }
    // Holds a name beside the held file as well (in the held file's folder),
    // from now until the hold is released; false where the file system
    // cannot list it on the file.
    bool HoldName(const std::string& path);
    // Holds the names "<prefix><n><suffix>" (n from 1 to last, in any number
    // of digits) beside the held file, in place of the series' earlier last.
    bool HoldSeries(const std::string& prefix, const std::string& suffix, uint32_t last);

    // Whether the regular file at path, or the name path, is held, and by
    // whom. except: holds of the caller's own, which do not count.
    static bool IsHeld(const std::string& path, std::string* holder = nullptr,
                       std::initializer_list<const CFileHold*> except = {});
    enum class Search { Free, Held };
    // The file or name at path, or the first held file in the tree of the
    // folder at path (links not followed). The whole tree is looked at,
    // however large: a walk, as its delete would be.
    static Search FindHeld(const std::string& path, std::string& heldPath, std::string& holder);
    // "Cannot <what> '<path>': the file is in use by <holder>".
    static std::string InUseText(const std::string& what, const std::string& path, const std::string& holder);
    // The folder of a path ("." for a bare name).
    static std::string FolderOf(const std::string& path);

private:
    bool PutNames(const std::string& names);

    int m_fd = -1;
    std::string m_names; // held besides the file, one a line
};

} // namespace vlt
