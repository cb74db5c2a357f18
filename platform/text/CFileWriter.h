#pragma once
// The one writer of the programs' files. By default it is atomic: the
// pieces go to a temporary file beside the target, which a commit renames
// over it, and a writer that is not committed removes its temporary file, so
// a failed write leaves the previous file intact.
// Writing in place, appending and overwriting (Options) are NOT atomic: they
// are for files that must hold their data as they are written (a recording)
// or that are continued, and a failure leaves what was written so far.
//
// Whatever the way, a target that exists and is not a regular file (a FIFO,
// a device, a folder) is refused at once ("not a regular file"): nothing
// ever blocks on it or writes into it.
//
// From Open to Commit or Discard the writer holds the target's name (taken
// before the file is made or opened), the target and its temporary file
// (CFileHold): another writer of the same target is refused ("in use",
// errno EBUSY), and so are deletes and renames of the programs that honour
// holds. A commit puts nothing over a file another writer holds. A file
// written in place that is no longer at its path when it is finished
// (removed or moved from outside) fails the write.
//
// Each step returns false on failure with errno set to the system's error
// and, when error is given, a readable reason naming the path.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "CFileHold.h"

namespace vlt {

class CFileWriter {
public:
    struct Options {
        // Written straight into the target instead of a temporary file:
        // what was written stays there, committed or not (a recording that
        // ends midway keeps what it recorded). Appending and overwriting
        // are always in place.
        bool inPlace = false;
        // A file that already has the name: replaced, refused (EEXIST, at
        // Open and again at Commit), continued after what it holds, or
        // written over from its start and cut at Commit to what was written
        // (it must exist: a rewrite that needs no new room on the disk).
        enum class Existing { Replace, Refuse, Append, Overwrite } existing = Existing::Replace;
    };

    CFileWriter() = default;
    CFileWriter(const CFileWriter&) = delete;
    CFileWriter& operator=(const CFileWriter&) = delete;
    ~CFileWriter();

    // Who writes, for those refused while the writer holds its files ("a
    // recording of ..."); see CFileHold. Taken at the next Open.
    void SetHolder(std::string holder) { m_holder = std::move(holder); }
    // The numbered names "<prefix><n><suffix>" after the target's (a series
    // that may grow) are held with its name from the next Open on.
    void HoldSeries(std::string prefix, std::string suffix) { m_series = {std::move(prefix), std::move(suffix)}; }
    // A hold of the caller's that holds the target's name already (its
    // series): the writer takes no name hold of its own, and the caller's
    // does not count against it. Taken at the next Open.
    void SetNameHold(const CFileHold* hold) { m_nameHold = hold; }

    // Creates the temporary file (or opens the target in place); the target
    // is not touched yet. Temporary files of earlier writes of the target
    // whose process has ended (killed midway) are removed first.
    bool Open(const std::string& path, std::string* error = nullptr);
    bool Open(const std::string& path, const Options& options, std::string* error = nullptr);
    bool Write(std::string_view data, std::string* error = nullptr);
    // The open file, for callers that write it themselves (direct I/O, from
    // another thread); -1 when none is open.
    int Descriptor() const { return m_fd; }
    // Flushes the data to disk and closes the file; it takes its place at
    // Commit. Lets many finished files wait without holding descriptors,
    // so they wait unheld; keep, when given, takes the hold of a file
    // written in place instead (a recording holds its finished files).
    bool Finish(std::string* error = nullptr, CFileHold* keep = nullptr);
    // Finishes the file when that is not done yet and renames it over the
    // target (with the target's permissions when it existed).
    bool Commit(std::string* error = nullptr);
    // "Cannot write '<path>': the file was removed or moved while it was
    // written".
    static std::string GoneText(const std::string& path);

    // Drops what was written: a temporary file is removed, an appended file
    // is cut back to its length at Open; a file written in place keeps what
    // it holds.
    void Discard();

private:
    bool HoldNames(std::string* error);
    bool OpenInPlace(std::string* error);
    bool OpenTemporary(std::string* error);
    bool Close(std::string* error);
    bool PutInPlace(std::string* error);
    // Written in place: the path still names the open file.
    bool StillAtPath() const;

    std::string m_path;
    std::string m_tmp;
    Options m_options;
    int m_fd = -1;
    bool m_open = false;         // between Open and Commit or Discard
    uint64_t m_appendedFrom = 0; // appending: the length at Open
    std::string m_holder;
    std::pair<std::string, std::string> m_series; // prefix and suffix; none when empty
    const CFileHold* m_nameHold = nullptr;
    CFileHold m_targetHold; // its name and file
    CFileHold m_tempHold;
};

} // namespace vlt
