/*
 * Mirrors the image folders of the working folder into a cache folder on the local disk and
 * redirects image paths there. The constructor builds and creates the cache folder. SwitchOn
 * copies every new or changed file through a recursive Mirror walk, records each mirrored folder's
 * absolute prefix, and only then turns the cache on. GetPath then maps a path under one of those
 * prefixes to its copy. A path whose copy is missing falls back to itself.
 */
#include "graphics/ImageCache.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/LogClient.h"
#include "core/SubSystemLogClient.h"
#include "platform/system/FileCopy.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Folders.h"
#include "platform/system/Path.h"
#include "platform/system/Text.h"

namespace vorn::misc::imagelib {

namespace {

const char* const kCacheFolderName = "KELVORY_IMAGE_CACHE";
const char* const kMirroredFolders[] = {"images", "out_img_files"};

bool IsSkippedEntry(const std::string& name)
{
    // Only names of exactly four characters, a dot followed by "svn" in any case, are skipped:
    // ".SVN" is skipped, while ".svnx" is not.
    if (name.size() != 4 || name[0] != '.') return false;
    for (size_t i = 1; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != "svn"[i - 1]) return false;
    return true;
}

// The absolute, lexically normal form of a path, as the cache lays it out below its folder.
std::string AbsolutePath(const std::string& path)
{
    std::string normal = platform::NormalizeSeparators(path);
    // A relative path is joined to the current folder. For example, "images/a.png" under "/home/g"
    // becomes "/home/g/images/a.png". lexically_normal then folds "./" and "x/../" without
    // touching the disk.
    if (normal.empty() || normal[0] != '/') normal = platform::JoinPath(platform::CurrentFolder(), normal);
    return std::filesystem::path(normal).lexically_normal().string();
}

// The cache's copy of an absolute path.
std::string CachedPath(const std::string& folder, const std::string& absolute)
{
    // Leading slashes are dropped so the folder, which ends with "/", is followed directly by the
    // rest. For example, "/c/cache/" and "/home/g/a.png" give "/c/cache/home/g/a.png".
    size_t start = 0;
    while (start < absolute.size() && absolute[start] == '/') ++start;
    return folder + absolute.substr(start);
}

}  // namespace

CImageCache::CImageCache() : CImageCache(platform::Utf8ToWide(platform::CacheHomeFolder())) {}

CImageCache::CImageCache(const std::wstring& localDataFolder)
{
    // Without a folder m_Folder stays empty, and SwitchOn then does nothing.
    if (localDataFolder.empty()) return;
    std::string folder = platform::NativePath(localDataFolder);
    if (folder.back() != '/') folder += '/';
    folder += kCacheFolderName;
    // If the folder cannot be made, m_Folder stays empty, so the cache can never switch on.
    if (!platform::MakeFolders(folder)) {
        core::GetMiscLog().LogFormat(core::CLogClient::Error, L"Cannot create the image cache folder '%s'",
                                     platform::Utf8ToWide(folder));
        return;
    }
    // The trailing "/" is what CachedPath relies on when it appends the absolute path.
    m_Folder = platform::Utf8ToWide(folder + "/");
}

std::wstring CImageCache::GetPath(const std::wstring& path) const
{
    if (!IsOn()) return path;
    const std::string absolute = AbsolutePath(platform::WideToUtf8(path));
    // Each prefix ends with "/", so "/g/images2/a.png" does not count as inside "/g/images/".
    const bool mirrored = std::any_of(m_Mirrored.begin(), m_Mirrored.end(), [&](const std::string& folder) {
        return absolute.compare(0, folder.size(), folder) == 0;
    });
    if (!mirrored) return path;
    const std::string cached = CachedPath(platform::WideToUtf8(m_Folder), absolute);
    // A file added after the mirror, or a name that is a folder in the cache, still loads from its
    // own path.
    return platform::PathExists(cached) && !platform::IsDirectory(cached) ? platform::Utf8ToWide(cached) : path;
}

void CImageCache::SwitchOn()
{
    SwitchOn(platform::Utf8ToWide(platform::CurrentFolder()));
}

void CImageCache::SwitchOn(const std::wstring& workingFolder)
{
    // A second call returns here, so the prefixes are never recorded twice.
    if (m_Folder.empty() || IsOn()) return;
    const std::string folder = platform::WideToUtf8(m_Folder);
    const std::string working = AbsolutePath(platform::NativePath(workingFolder));
    for (const char* name : kMirroredFolders) {
        const std::string source = platform::ResolvePath(platform::JoinPath(working, name));
        const std::string target = CachedPath(folder, AbsolutePath(source));
        platform::MakeFolders(target);
        std::set<std::string> visited;
        Mirror(source, target, visited);
        // The prefix is recorded only after its folder has been mirrored.
        m_Mirrored.push_back(AbsolutePath(source) + "/");
    }
    // This is set last: GetPath reads m_Mirrored without a lock once IsOn is true, so the list
    // must be complete by then.
    m_On = true;
}

void CImageCache::Mirror(const std::string& source, const std::string& target, std::set<std::string>& visited) const
{
    // A link back up the tree would otherwise mirror for ever.
    if (!visited.insert(platform::CanonicalPath(source)).second) return;
    // Subfolders are mirrored depth first with the same visited set.
    for (const platform::DirectoryEntry& entry : platform::ListFolder(platform::JoinPath(source, "*"))) {
        if (IsSkippedEntry(entry.name)) continue;
        const std::string from = platform::JoinPath(source, entry.name);
        const std::string to = platform::JoinPath(target, entry.name);
        if (entry.isDirectory) {
            if (!platform::IsDirectory(to)) platform::MakeFolders(to);
            Mirror(from, to, visited);
            continue;
        }
        platform::FileStamp original, copy;
        // A file whose copy has the same modification time and size (compared in their low 32
        // bits) is not copied again, so a second start copies only what changed.
        if (platform::GetFileStamp(from, original) && platform::GetFileStamp(to, copy) &&
            original.modificationNs == copy.modificationNs &&
            static_cast<uint32_t>(original.size) == static_cast<uint32_t>(copy.size))
            continue;
        std::string error;
        // A failed copy is logged and the walk goes on, and GetPath then falls back to the
        // original for that file.
        if (!platform::CopyFileKeepingTime(from, to, error))
            core::GetMiscLog().LogFormat(core::CLogClient::Error, L"Cannot cache image file '%s', error: %s",
                                         platform::Utf8ToWide(from), platform::Utf8ToWide(error));
    }
}

}  // namespace vorn::misc::imagelib
