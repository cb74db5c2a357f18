#pragma once
// The user's private runtime folder, where the programs meet: single-instance
// sockets and locks.
#include <cstddef>
#include <string>

namespace vlt {

// $XDG_RUNTIME_DIR when it is a folder of this user's that nobody else may
// enter and shorter than maxFolderBytes, else /tmp/vlt-runtime-<uid> made
// so. Empty (with a reason) when neither can be had.
std::string RuntimeDir(size_t maxFolderBytes, std::string* error = nullptr);

} // namespace vlt
