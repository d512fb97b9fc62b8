/*
 * Makes paths written on Windows usable on a case-sensitive disk. The separators are normalised
 * first. ResolvePath then walks the path one component at a time: it keeps each part that exists
 * as written and looks up each missing one with FindNoCase, which scans the folder and compares
 * names through EqualNoCase. ListFolder resolves a pattern's folder the same way, filters its
 * entries with WildcardMatch and sorts them. The other functions are stat-based tests and plain
 * string splitting and joining.
 */
#include "platform/system/Path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <algorithm>
#include <cstdlib>
#include <cwctype>

#include "platform/system/Text.h"

namespace platform {
namespace {

// Names that are not valid UTF-8 have no case to ignore: they equal no other
// name (converted, every such name would be the same empty text).
bool EqualNoCase(std::string_view a, std::string_view b)
{
    const std::wstring wa = Utf8ToWide(a);
    const std::wstring wb = Utf8ToWide(b);
    // A non-empty name that converts to empty text did not convert, so it matches nothing, not
    // even the same bytes given as the other name.
    if (wa.empty() != a.empty() || wb.empty() != b.empty()) return false;
    if (wa.size() != wb.size()) return false;
    for (size_t i = 0; i < wa.size(); ++i)
        if (FoldCase(wa[i]) != FoldCase(wb[i])) return false;
    return true;
}

// Finds a name in a folder ignoring case; empty when none matches.
std::string FindNoCase(const std::string& folder, std::string_view name)
{
    // An empty folder means the current one, as for the first part of a relative path.
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return {};
    std::string found;
    while (dirent* e = readdir(dir)) {
        // The first entry in readdir order wins, so when two names differ only in case, which one
        // comes back is not fixed.
        if (EqualNoCase(e->d_name, name)) {
            found = e->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

}  // namespace

std::string NormalizeSeparators(std::string_view path)
{
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

bool PathExists(const std::string& path)
{
    struct stat st;
    // stat follows symbolic links, so a dangling link counts as missing here; EntryExists uses
    // lstat instead.
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EntryExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}

std::string CanonicalPath(const std::string& path)
{
    if (path.empty()) return {};
    // Called with a null buffer, realpath allocates the result, which is copied and then freed
    // with std::free.
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string out(real);
    std::free(real);
    return out;
}

std::string ResolvePath(std::string_view path)
{
    const std::string normal = NormalizeSeparators(path);
    // A path that exists as written needs no lookup and reads no folder.
    if (normal.empty() || PathExists(normal)) return normal;

    // An absolute path keeps its leading "/"; repeated slashes give empty parts, which the loop
    // skips.
    std::string resolved = normal[0] == '/' ? "/" : "";
    size_t pos = normal[0] == '/' ? 1 : 0;
    // pos ends one past the last part, so the <= still takes the last component: for "a/b" the
    // parts are "a" then "b", and pos reaches 4, which is greater than the size of 3.
    while (pos <= normal.size()) {
        size_t end = normal.find('/', pos);
        if (end == std::string::npos) end = normal.size();
        const std::string part = normal.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty()) continue;
        std::string candidate = resolved.empty() || resolved.back() == '/' ? resolved + part : resolved + "/" + part;
        // Only missing parts are looked up; "." and ".." pass through as written.
        if (part != "." && part != ".." && !PathExists(candidate)) {
            // Searches the folder resolved so far, which is the current folder while resolved is
            // empty.
            const std::string real = FindNoCase(resolved, part);
            if (real.empty()) {
                // The rest does not exist yet (a file about to be written):
                // keep the part found on disk and the rest as written.
                return pos <= normal.size() ? JoinPath(candidate, normal.substr(pos)) : candidate;
            }
            // The name as it is on disk replaces the part as written.
            candidate = resolved.empty() || resolved.back() == '/' ? resolved + real : resolved + "/" + real;
        }
        resolved = candidate;
    }
    // A trailing "/" in the input survives, e.g. "Saves/" comes back as "saves/".
    if (!normal.empty() && normal.back() == '/' && resolved.back() != '/') resolved.push_back('/');
    return resolved;
}

std::string NativePath(std::wstring_view path)
{
    return ResolvePath(WideToUtf8(path));
}

std::string ParentFolder(std::string_view path)
{
    const std::string normal = NormalizeSeparators(path);
    const size_t slash = normal.rfind('/');
    // With no slash there is no folder part: empty, which ListFolder reads as the current folder.
    if (slash == std::string::npos) return {};
    // A file in the root has "/" as its parent: "/a" gives "/".
    if (slash == 0) return "/";
    return normal.substr(0, slash);
}

std::string FileName(std::string_view path)
{
    const std::string normal = NormalizeSeparators(path);
    const size_t slash = normal.rfind('/');
    return slash == std::string::npos ? normal : normal.substr(slash + 1);
}

std::string JoinPath(std::string_view base, std::string_view part)
{
    const std::string b = NormalizeSeparators(base);
    const std::string p = NormalizeSeparators(part);
    // An empty base or an absolute part gives the part alone: JoinPath("a", "/b") is "/b".
    if (b.empty() || (!p.empty() && p[0] == '/')) return p;
    if (p.empty()) return b;
    return b.back() == '/' ? b + p : b + "/" + p;
}

bool WildcardMatch(std::wstring_view pattern, std::wstring_view name)
{
    // starP and starN remember the last "*" and the name position it began matching at, for
    // backtracking.
    size_t p = 0, n = 0, starP = std::wstring_view::npos, starN = 0;
    while (n < name.size()) {
        // A "*" in the pattern is always a wildcard, also facing a "*" in the name.
        if (p < pattern.size() && pattern[p] == L'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == L'?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::wstring_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

std::vector<DirectoryEntry> ListFolder(std::string_view pattern)
{
    const std::string normal = NormalizeSeparators(pattern);
    // Only the folder is resolved ignoring case; the mask needs no resolving because WildcardMatch
    // ignores case itself.
    const std::string folder = ResolvePath(ParentFolder(normal));
    const std::wstring mask = Utf8ToWide(FileName(normal));
    std::vector<DirectoryEntry> entries;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return entries;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (!WildcardMatch(mask, Utf8ToWide(name))) continue;
        // IsDirectory uses stat, so a link to a folder is listed as a directory.
        entries.push_back({name, IsDirectory(JoinPath(folder, name))});
    }
    closedir(dir);
    // Listed in the order Windows file systems give: names compared upper-cased.
    const auto upper = [](const std::string& name) {
        std::wstring w = Utf8ToWide(name);
        for (wchar_t& c : w) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
        return w;
    };
    // Both names are converted again on each comparison; std::sort is not stable, so names equal
    // when upper-cased have no fixed order.
    std::sort(entries.begin(), entries.end(),
              [&](const DirectoryEntry& a, const DirectoryEntry& b) { return upper(a.name) < upper(b.name); });
    return entries;
}

}  // namespace platform
