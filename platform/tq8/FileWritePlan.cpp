#include "FileWritePlan.h"

#include <cerrno>
#include <vector>

#include "CFileHold.h"
#include "CSegmentedFileWriter.h"
#include "ChannelSelection.h"
#include "RecordingContextFile.h"
#include "TextConv.h"

namespace tq8 {

std::string LocalPath(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

namespace {
std::string Text(const char* p)
{
    return p != nullptr ? std::string(p) : std::string();
}
} // namespace

int32_t Refuse(int32_t code, std::wstring* reason, std::wstring text)
{
    if (reason != nullptr)
        *reason = std::move(text);
    return code;
}

int32_t CopyFileWriteParams(const TQ8_FILE_WRITE_PARAMS* fw, FileWritePlan& out, std::wstring* reason)
{
    if (fw == nullptr || fw->Fwp_ss != sizeof(TQ8_FILE_WRITE_PARAMS))
        return Refuse(TQ8_ERR_INVALID_ARG, reason, L"The file-write record is missing or not of its size.");
    if ((fw->Fwp_flags & ~kFwpKnownFlags) != 0)
        return Refuse(TQ8_ERR_INVALID_ARG, reason,
                      L"The file options hold flags the library does not know (" + std::to_wstring(fw->Fwp_flags)
                          + L").");
    FileWritePlan plan;
    plan.path = LocalPath(Text(fw->Fwp_path1));
    plan.otherPaths = {LocalPath(Text(fw->Fwp_path2)), LocalPath(Text(fw->Fwp_path3)), LocalPath(Text(fw->Fwp_path4))};
    plan.fileFlags = FileWriteFlagsInEffectTQ8(fw->Fwp_flags);
    plan.headerBytes = fw->Fwp_hdrskp;
    plan.maxSegmentBytes = fw->Fwp_maxseg;
    plan.chanSel = fw->Fwp_chanSel;
    plan.notes = Text(fw->Fwp_opNotes);
    plan.timestampPath = LocalPath(Text(fw->Fwp_tsPath));
    plan.callback = reinterpret_cast<TQ8_FILE_PROGRESS_CALLBACK>(fw->Fwp_progressCb);
    plan.callbackContext = fw->Fwp_progressCtx;
    if (plan.Has(TQ8_FWP_ASSUME_FORMAT) && (plan.chanSel < 0 || plan.chanSel > 8))
        return Refuse(TQ8_ERR_INVALID_ARG, reason,
                      L"The data format's channel selection " + std::to_wstring(plan.chanSel) + L" is not one of 0 to 8.");
    if (plan.IsText() && plan.maxSegmentBytes != 0)
        return Refuse(TQ8_ERR_INVALID_ARG, reason,
                      L"Spanning data over multiple files (a static file size) takes binary files only, and the data "
                      L"is to be saved as text.");
    bool anyPath = !plan.path.empty();
    if (plan.Has(TQ8_FWP_DEINTERLEAVE))
        for (const std::string& p : plan.otherPaths)
            anyPath = anyPath || !p.empty();
    if (!anyPath)
        return Refuse(TQ8_ERR_INVALID_ARG, reason, L"No destination file is given.");
    out = std::move(plan);
    return TQ8_OK;
}

namespace {
int32_t RefuseHeld(const std::string& path, const std::string& holder, std::wstring* reason)
{
    const int32_t rc = Refuse(TQ8_ERR_FILE_WRITE, reason, vlt::Utf8ToWide(vlt::CFileHold::InUseText("write", path, holder)));
    errno = EBUSY;
    return rc;
}

// A data file's numbered names: held by another writer, or there already
// where the file would be replaced.
int32_t RefuseTakenSeries(const FileWritePlan& plan, const std::string& path, std::wstring* reason,
                          const vlt::CFileHold* own)
{
    const auto [prefix, ext] = CSegmentedFileWriter::SegmentParts(path);
    std::string holder;
    if (plan.maxSegmentBytes != 0 && vlt::CFileHold::IsSeriesHeld(prefix, ext, &holder, {own}))
        return RefuseHeld(prefix + "*" + ext, holder, reason);
    const std::vector<std::string> there = CSegmentedFileWriter::ExistingSegments(path);
    for (const std::string& file : there)
        if (vlt::CFileHold::IsHeld(file, &holder, {own}))
            return RefuseHeld(file, holder, reason);
    if (there.empty() || plan.Has(TQ8_FWP_APPEND))
        return TQ8_OK;
    const std::string files = there.size() == 1 ? "'" + there.front() + "'"
                                                : "'" + there.front() + "' to '" + there.back() + "', "
                                                      + std::to_string(there.size()) + " files";
    const int32_t rc = Refuse(TQ8_ERR_FILE_WRITE, reason,
                              vlt::Utf8ToWide("Cannot write '" + path + "': the numbered files of that name are there ("
                                              + files + "); remove them or choose another name"));
    errno = EEXIST;
    return rc;
}
} // namespace

std::vector<std::string> FileWritePlan::DataPaths() const
{
    std::vector<std::string> paths{path};
    if (Has(TQ8_FWP_DEINTERLEAVE))
        paths.insert(paths.end(), otherPaths.begin(), otherPaths.end());
    std::erase(paths, std::string());
    return paths;
}

int32_t RefuseTakenFiles(const FileWritePlan& plan, std::wstring* reason, const vlt::CFileHold* own)
{
    const std::vector<std::string> paths = plan.DataPaths();
    std::string holder;
    for (const std::string& path : paths)
        if (vlt::CFileHold::IsHeld(path, &holder, {own}))
            return RefuseHeld(path, holder, reason);
    if (plan.WantsContextFile() && !plan.path.empty() && vlt::CFileHold::IsHeld(ContextFilePath(plan.path), &holder))
        return RefuseHeld(ContextFilePath(plan.path), holder, reason);
    for (const std::string& path : paths)
        if (const int32_t rc = RefuseTakenSeries(plan, path, reason, own); rc != TQ8_OK)
            return rc;
    return TQ8_OK;
}

} // namespace tq8
