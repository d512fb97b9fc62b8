#pragma once
// While one lives, the folder refuses hard links as a file system without
// them does (a FUSE folder: ENOSYS; FAT: EPERM; ...), and, with
// noReplaceError, a rename that only takes a free name, as SMB and NFS
// shares do (EINVAL): each call fails with its error, the rest of the file
// system works (RefusedLinks.c). 0 leaves a call alone. One folder at a time.
#include <string>

extern "C" void vorn_refuse_links(const char* folder, int linkError, int noReplaceError);

namespace vorn::test {

class RefusedLinks {
public:
    RefusedLinks(const std::string& folder, int linkError, int noReplaceError)
    {
        vorn_refuse_links(folder.c_str(), linkError, noReplaceError);
    }
    ~RefusedLinks() { vorn_refuse_links(nullptr, 0, 0); }
    RefusedLinks(const RefusedLinks&) = delete;
    RefusedLinks& operator=(const RefusedLinks&) = delete;
};

}  // namespace vorn::test
