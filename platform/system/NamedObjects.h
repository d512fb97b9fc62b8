#pragma once
// Names of objects shared between processes (the log service's shared memory
// and events). They live as files of mode 0600 in the runtime folder. A name
// comes from another process, so only plain names are accepted: letters,
// digits, "_", "-" and "." (not first), at most 200 bytes.
#include <string>

namespace platform {

bool IsValidObjectName(const std::string& name);
// The file behind a name, or "" for an invalid name or no runtime folder.
std::string ObjectPath(const std::string& name);
// Removes the file behind a name; false when there was none.
bool UnlinkObject(const std::string& name);

}  // namespace platform
