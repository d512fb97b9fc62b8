#pragma once
// A mirror of the image folders on the local disk. Once switched on, every
// image path is redirected into the cache folder (under "local application
// data"), which holds the same absolute paths below it.
#include <atomic>
#include <set>
#include <string>
#include <vector>

namespace vorn::misc::imagelib {

class CImageCache {
public:
    // The cache folder "KELVORY_IMAGE_CACHE" under local application data.
    CImageCache();
    // The same under another folder; an empty one leaves the cache without a folder.
    explicit CImageCache(const std::wstring& localDataFolder);
    CImageCache(const CImageCache&) = delete;
    CImageCache& operator=(const CImageCache&) = delete;

    // Off: the path itself. On: for a file of a mirrored folder that has its
    // copy in the cache, the cache folder followed by the path made absolute
    // (against the current folder) without its leading "/"; every other path
    // (another folder's file, one with no copy yet) as it is.
    std::wstring GetPath(const std::wstring& path) const;

    // Switches on and mirrors "images" and "out_img_files" of the working
    // folder into the cache; nothing happens without a cache folder. Called
    // once at start-up, before the loader thread reads images.
    void SwitchOn();
    void SwitchOn(const std::wstring& workingFolder);

    bool IsOn() const { return m_On.load(); }
    // Ends with "/" when set.
    const std::wstring& GetFolder() const { return m_Folder; }

private:
    void Mirror(const std::string& source, const std::string& target, std::set<std::string>& visited) const;

    std::atomic<bool> m_On{false};
    std::wstring m_Folder;
    // The absolute paths of the mirrored folders, each ending with "/"; set
    // before the cache goes on and not changed after.
    std::vector<std::string> m_Mirrored;
};

}  // namespace vorn::misc::imagelib
