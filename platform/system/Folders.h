#pragma once
// Per-user folders. "Common application data" is the XDG data home and "local
// application data" the XDG cache home; the runtime folder holds sockets,
// locks and the log service's shared objects.
#include <string>

namespace platform {

std::string HomeFolder();
std::string DataHomeFolder();   // $XDG_DATA_HOME or ~/.local/share
std::string CacheHomeFolder();  // $XDG_CACHE_HOME or ~/.cache
// $XDG_RUNTIME_DIR when it is a folder of ours closed to everyone else, or
// else "vorn-runtime-<uid>" under $TMPDIR or /tmp (made 0700, owned by us);
// "" when neither can be had.
std::string RuntimeFolder();

std::string CurrentFolder();
bool SetCurrentFolder(const std::string& path);

// Makes the folder and its missing parents; new folders get the given mode.
bool MakeFolders(const std::string& path, unsigned mode = 0700);

}  // namespace platform
