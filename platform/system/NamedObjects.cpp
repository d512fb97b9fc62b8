/*
 * Maps names of shared objects to files in RuntimeFolder after checking them with
 * IsValidObjectName.
 */
#include "platform/system/NamedObjects.h"

#include <unistd.h>

#include "platform/system/Folders.h"

namespace platform {

bool IsValidObjectName(const std::string& name)
{
    // With no '/' allowed and no leading '.', "." and ".." are refused and a name stays inside the
    // runtime folder.
    if (name.empty() || name.size() > 200 || name[0] == '.') return false;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '.';
        if (!plain) return false;
    }
    return true;
}

std::string ObjectPath(const std::string& name)
{
    if (!IsValidObjectName(name)) return {};
    const std::string folder = RuntimeFolder();
    return folder.empty() ? std::string() : folder + "/" + name;
}

bool UnlinkObject(const std::string& name)
{
    const std::string path = ObjectPath(name);
    return !path.empty() && unlink(path.c_str()) == 0;
}

}  // namespace platform
