#pragma once
// The user's Trash as the freedesktop.org desktops keep it: the item moves to
// $XDG_DATA_HOME/Trash/files and a ".trashinfo" record beside it in
// Trash/info tells the desktop where it came from and when it was deleted.
#include <string>

namespace platform {

// Moves a file or folder (an absolute path) to the Trash. False when that is
// not possible, for instance when the item lies on another file system than
// the Trash; the item is then left where it was.
bool MoveToTrash(const std::string& path);

}  // namespace platform
