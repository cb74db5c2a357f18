#pragma once
// What a file-write record asks for, copied out of the caller's record and
// the texts it points to, so the caller may free them once the call that
// took it has returned.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "TQ8_64.h"

namespace vlt {
class CFileHold;
}

namespace tq8 {

constexpr uint32_t kFwpKnownFlags = 0x3FFDu; // every option the applications name

// A destination path of this computer: a backslash is a folder separator
// (applications join folders and names with one).
std::string LocalPath(std::string path);

struct FileWritePlan {
    std::string path;                      // UTF-8, Fwp_path1
    std::array<std::string, 3> otherPaths; // Fwp_path2..4
    uint32_t fileFlags = 0; // as in effect (FileWriteFlagsInEffectTQ8)
    uint32_t headerBytes = 0;
    uint64_t maxSegmentBytes = 0; // whole file, header included; 0: one file
    int32_t chanSel = 0;
    std::string notes;
    std::string timestampPath;
    TQ8_FILE_PROGRESS_CALLBACK callback = nullptr;
    void* callbackContext = nullptr;

    bool Has(uint32_t flag) const { return (fileFlags & flag) != 0; }
    bool IsText() const { return Has(TQ8_FWP_TEXT); }
    bool WantsContextFile() const { return Has(TQ8_FWP_FLAG_DEFAULT | TQ8_FWP_FLAG_NAMED_STREAMS); }
    bool WantsTimestamps() const { return Has(TQ8_FWP_TS_BINARY); }
    // The destination of channel k (0..3) of the format.
    const std::string& PathOf(size_t k) const { return k == 0 ? path : otherPaths[k - 1]; }
    // The data files' destinations given.
    std::vector<std::string> DataPaths() const;
};

// TQ8_ERR_INVALID_ARG for a malformed record: wrong size, unknown flags,
// no destination, spanning with text, a format outside 0..8; reason, when
// given, then says which setting it is.
int32_t CopyFileWriteParams(const TQ8_FILE_WRITE_PARAMS* fw, FileWritePlan& out, std::wstring* reason = nullptr);

// TQ8_ERR_FILE_WRITE, before anything is written, when the plan would
// write into a file or name another writer holds (its data files, the
// numbered names spanning may reach, their context file; see CFileHold):
// errno EBUSY, the reason naming the file and who holds it. And so, errno
// EEXIST, when numbered files of a data file's name are there and the plan
// does not append: the data file would be replaced without them (an
// earlier recording's series is never replaced in part).
// own: a hold of the caller's, which does not count.
int32_t RefuseTakenFiles(const FileWritePlan& plan, std::wstring* reason = nullptr, const vlt::CFileHold* own = nullptr);

// The code, with the reason when one is asked for.
int32_t Refuse(int32_t code, std::wstring* reason, std::wstring text);

} // namespace tq8
