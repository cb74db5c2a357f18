#pragma once
// What a writer of the programs holds, the others leave alone: a hold is an
// open-file-description write lock (F_OFD_SETLK) over the whole file, kept
// on a descriptor of its own for as long as the hold lives. Every program
// of this system takes one on what it writes (the file writer does) and
// tests for one before it deletes, renames or writes a file (the file
// service, the device library), in this process and between processes.
// A hold's label ("a recording of ...", by default the program and its
// process) says who holds the file; where the file system keeps no label,
// the holder is "another program". A hold is used by one thread at a time;
// IsHeld and FindHeld may be called from any thread.
#include <cstddef>
#include <string>

namespace vlt {

class CFileHold {
public:
    CFileHold() = default;
    ~CFileHold();
    CFileHold(const CFileHold&) = delete;
    CFileHold& operator=(const CFileHold&) = delete;

    // Holds the file open on fd (a regular file). False when another holds
    // it: errno EBUSY and the reason naming path and holder.
    bool Take(int fd, const std::string& path, const std::string& label, std::string* error = nullptr);
    // Holds the file at path when there is one (a free name is fine). A
    // file this process may not open for writing is only tested: it cannot
    // be written over in place, and a replacement is held by its writer.
    bool Take(const std::string& path, const std::string& label, std::string* error = nullptr);
    void Release();
    bool Holds() const { return m_fd >= 0; }

    // Whether the regular file at path is held, and by whom.
    static bool IsHeld(const std::string& path, std::string* holder = nullptr);
    enum class Search { Free, Held, TooMany };
    // The file at path, or the first held file in the tree of the folder at
    // path (links not followed), looking at no more than maxEntries entries.
    static Search FindHeld(const std::string& path, std::string& heldPath, std::string& holder,
                           size_t maxEntries = kMaxSearchEntries);
    // "Cannot <what> '<path>': the file is in use by <holder>".
    static std::string InUseText(const std::string& what, const std::string& path, const std::string& holder);

    static constexpr size_t kMaxSearchEntries = 100000;

private:
    int m_fd = -1;
};

} // namespace vlt
