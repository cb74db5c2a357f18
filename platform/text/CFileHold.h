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
// it now.
// A hold may also hold names (the target of a save, the later files of a
// recording, a file about to be made), whether or not their files exist:
// they are listed in one record on their folder (the user.veltrane.names
// attribute), which the holders keep and which counts for as long as the
// holder's process lives. Finding a name's holder reads that one record,
// however many files the folder has. Two holds never hold one name.
// A hold is used by one thread at a time; the static functions may be
// called from any thread. Where the file system gives no locks, or keeps no
// attributes on folders, nothing is held there.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace vlt {

class CFileHold {
public:
    CFileHold() = default;
    ~CFileHold();
    CFileHold(const CFileHold&) = delete;
    CFileHold& operator=(const CFileHold&) = delete;
    // Takes over other's hold (this one's is released first).
    void Adopt(CFileHold& other);

    // Holds the file open on fd (a regular file); an earlier file of this
    // hold is let go, its names stay held. False when another holds it:
    // errno EBUSY and the reason naming path and holder.
    bool Take(int fd, const std::string& path, const std::string& label, std::string* error = nullptr);
    // Holds the file at path when there is one (a free name is fine). A
    // file this process may not open for writing is only tested: it cannot
    // be written over in place, and a replacement is held by its writer.
    bool Take(const std::string& path, const std::string& label, std::string* error = nullptr);
    // The label of the names held before a file is taken.
    void SetLabel(const std::string& label) { m_label = label; }
    void Release();
    bool Holds() const { return m_fd >= 0; }
    using Except = std::initializer_list<const CFileHold*>;
    // Holds the name path, from now until the hold is released, whether its
    // file exists or not. False when another hold holds it (errno EBUSY and
    // the reason naming the holder); true, holding nothing, where the
    // folder keeps no record. except: holds of the caller's own that may
    // hold it as well.
    bool HoldName(const std::string& path, std::string* error = nullptr, Except except = {});
    // Holds every name "<prefix><n><suffix>" (n a number from 2 on), as
    // HoldName does: the numbered files of a series that may grow.
    bool HoldSeries(const std::string& prefix, const std::string& suffix, std::string* error = nullptr,
                    Except except = {});

    // Whether the regular file at path, or the name path, is held, and by
    // whom. except: holds of the caller's own, which do not count.
    static bool IsHeld(const std::string& path, std::string* holder = nullptr, Except except = {});
    // Whether a name of the series "<prefix><n><suffix>" is held as a name.
    static bool IsSeriesHeld(const std::string& prefix, const std::string& suffix, std::string* holder = nullptr,
                             Except except = {});
    enum class Search { Free, Held };
    // The file or name at path, or the first held file or name in the tree
    // of the folder at path (links not followed). The whole tree is looked
    // at, however large: a walk, as its delete would be.
    static Search FindHeld(const std::string& path, std::string& heldPath, std::string& holder);
    // Runs act while no name can be taken in folder (a delete between its
    // look for holds and its removal); act's result.
    static bool WhileNoneTaken(const std::string& folder, const std::function<bool()>& act);
    // "Cannot <what> '<path>': the file is in use by <holder>".
    static std::string InUseText(const std::string& what, const std::string& path, const std::string& holder);
    // The folder of a path ("." for a bare name).
    static std::string FolderOf(const std::string& path);

private:
    struct Items;
    bool HoldItems(const std::string& folder, const Items& items, std::string* error, Except except);
    void ReleaseFile();
    static bool Owns(Except holds, const std::string& owner);
    // Whether a live entry of the folder's record, not one of except's,
    // matches; holder: its label.
    template <class Match>
    static bool NamesHeld(const std::string& folder, std::string* holder, Except except, Match&& match);

    int m_fd = -1;
    std::string m_label;
    std::string m_owner;                // of the names held, in their folders' records
    std::vector<std::string> m_folders; // where they are held
};

} // namespace vlt
