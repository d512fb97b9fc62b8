/*
 * Finds the per-user folders and wraps the working-folder and folder-making calls. Each variable
 * is read through FromEnvironment, and an unset or relative value falls back to a path under
 * HomeFolder. RuntimeFolder takes only a folder owned by the calling user and closed to group and
 * others, and may create one under TMPDIR or /tmp.
 */
#include "platform/system/Folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/system/Path.h"

namespace platform {
namespace {

// Unset and relative values both come back as "", e.g. HOME=home/me, so callers use their fallback
// for either.
std::string FromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    // XDG says relative values are invalid and must be ignored.
    return value && value[0] == '/' ? std::string(value) : std::string();
}

}  // namespace

std::string HomeFolder()
{
    std::string home = FromEnvironment("HOME");
    if (!home.empty()) return home;
    // Next comes the password entry of the real user id, then "/" when there is no entry or no
    // home field.
    if (const passwd* pw = getpwuid(getuid())) return pw->pw_dir ? pw->pw_dir : "/";
    return "/";
}

std::string DataHomeFolder()
{
    const std::string xdg = FromEnvironment("XDG_DATA_HOME");
    return xdg.empty() ? JoinPath(HomeFolder(), ".local/share") : xdg;
}

std::string CacheHomeFolder()
{
    const std::string xdg = FromEnvironment("XDG_CACHE_HOME");
    return xdg.empty() ? JoinPath(HomeFolder(), ".cache") : xdg;
}

std::string RuntimeFolder()
{
    // Sockets, locks and shared objects go only into a real folder of ours
    // that nobody else can enter.
    const uid_t uid = getuid();
    struct stat st;
    const std::string xdg = FromEnvironment("XDG_RUNTIME_DIR");
    if (!xdg.empty() && stat(xdg.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
        (st.st_mode & 0077) == 0)
        return xdg;
    std::string base = FromEnvironment("TMPDIR");
    if (base.empty()) base = "/tmp";
    const std::string own = JoinPath(base, "vorn-runtime-" + std::to_string(uid));
    // EEXIST is let through so a folder left by an earlier run, e.g. /tmp/vorn-runtime-1000, is
    // reused once the checks below pass.
    if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return {};
    // lstat does not follow links, so a link or file at that name fails here instead of being
    // used.
    if (lstat(own.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) return {};
    // Group or other bits, e.g. 0755 & 0077 = 0055, are narrowed to 0700.
    if ((st.st_mode & 0077) != 0 && chmod(own.c_str(), 0700) != 0) return {};
    return own;
}

std::string CurrentFolder()
{
    // Sized by the C library, so a path of any length comes back whole.
    char* path = getcwd(nullptr, 0);
    if (!path) return {};
    std::string result(path);
    std::free(path);
    return result;
}

bool SetCurrentFolder(const std::string& path)
{
    return !path.empty() && chdir(ResolvePath(path).c_str()) == 0;
}

bool MakeFolders(const std::string& path, unsigned mode)
{
    const std::string normal = NormalizeSeparators(path);
    if (normal.empty()) return false;
    // mkdir runs on every prefix ending before a '/' and on the whole path; starting at 1 skips
    // the root of an absolute path. "a/b/" gives "a", "a/b" and "a/b/".
    for (size_t pos = 1; pos <= normal.size(); ++pos) {
        if (pos != normal.size() && normal[pos] != '/') continue;
        const std::string part = normal.substr(0, pos);
        if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
    // EEXIST above also passes a file of that name, so success depends on this check.
    return IsDirectory(normal);
}

}  // namespace platform
