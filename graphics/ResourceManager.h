#pragma once
#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/SettingsGroup.h"
#include "core/StringId.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/Font.h"
#include "graphics/ImageCache.h"
#include "graphics/Surface.h"

namespace vorn::core {

// The application's resource manager: animated textures by image id, fonts
// by id and surfaces by file path, loaded from the resource groups of the
// settings at once, on demand or on the loader thread. It owns every surface, texture and
// font and hands out plain pointers, valid until the entry is removed.
//
// Two locks: the registry lock guards the maps, the surface list and nothing
// but their lookups and changes; the re-entrant loading lock serialises whole
// operations that add or walk entries. Order: loading lock, the renderer's
// lock, then the registry lock. Drawing, which holds the renderer's lock,
// takes only the registry lock (first use of an on-demand surface).
class CResourceManager {
public:
    CResourceManager();
    ~CResourceManager();
    CResourceManager(const CResourceManager&) = delete;
    CResourceManager& operator=(const CResourceManager&) = delete;

    // Every child element in order: its own children first, then the child.
    void LoadResources(const SettingsGroupPtr& group);
    // One "image", "font" or "sound" element; other elements are left alone.
    // A malformed element is logged and skipped: nothing escapes to the loader
    // thread.
    void LoadResource(const SettingsGroupPtr& element);
    // Registers the sound type of a "sound" element with the audio manager;
    // false (logged) when it does not load.
    bool LoadSound(const CSettingsGroup& element);
    // The picture of an "image" element cut into the texture's frames; the
    // surface records made for it are appended to added, when given.
    bool LoadImage(const CSettingsGroup& element, graphics::CAnimatedTexture& texture,
                   std::vector<const graphics::CSurface*>* added = nullptr);
    // The surface of an image file (a path relative to the working folder or
    // absolute), shared by path; null when the file does not load. Loaded on
    // the main thread while the device is lost, it gets its device surface
    // when the device comes back (RestoreLostSurfaces).
    graphics::CSurface* LoadSurface(const std::wstring& path, bool mipmaps, bool loadOnDemand);
    // The font a "font" element describes; its image must be loaded already.
    // A property-file integer that is not a whole number raises the settings
    // conversion error, which LoadResource catches.
    bool LoadFont(const CSettingsGroup& element, graphics::CFont& font);

    // Lookups; the id or path is not interned (the string pool never shrinks).
    graphics::CAnimatedTexture* GetTexture(const std::wstring& id);
    graphics::CFont* GetFont(const std::wstring& id);
    graphics::CSurface* GetSurface(const std::wstring& path);
    // The first path whose surface has the same device surface as this one
    // (this very record included); empty when none. Every surface compared is
    // loaded first: on-demand surfaces not drawn yet load here.
    std::wstring GetSurfacePath(graphics::CSurface* surface);

    // Removal erases the entry only: the surfaces a texture or font released
    // stay in the list until the next collection.
    void RemoveTexture(const std::wstring& id);
    void RemoveTexture(const graphics::CAnimatedTexture* texture);
    void RemoveFont(const std::wstring& id);
    void RemoveFont(const graphics::CFont* font);
    void RemoveSurface(const std::wstring& path);
    // The first path whose surface has the same device surface as this one
    // (this very record included); loads nothing, so an unloaded surface
    // matches only its own record.
    void RemoveSurface(const graphics::CSurface* surface);

    // Every tile surface of the textures of the "image" elements in the
    // group's subtree is loaded now.
    void LoadOnDemandSurfaces(const SettingsGroupPtr& group);
    // Every on-demand surface drops its device surface until its next use.
    void UnloadAllOnDemandSurfaces();
    // Frees every surface nobody refers to, unregistering its path.
    void CollectUnusedResources();

    // A new unregistered surface with the source's pixels (resampled to the
    // given size); null when the renderer cannot make it.
    graphics::CSurface* CreateSurfaceCopy(graphics::CSurface* source);
    graphics::CSurface* CreateSurfaceCopy(graphics::CSurface* source, int width, int height);
    // The target becomes a copy of the source drawing from fresh copies of
    // its surfaces; false, the target unchanged, when a copy cannot be made.
    bool CreateTextureCopy(const graphics::CAnimatedTexture* source, graphics::CAnimatedTexture* target);

    // Device loss: every device surface goes, and is made again and refilled
    // (from its pixel copy, else from its own file, registered or not) once
    // the device is back.
    void InvalidateSurfaces();
    void RestoreLostSurfaces();
    // Sleeps for that time with the loading lock given up entirely by the
    // calling thread (a loader waiting for a lost device), so that the main
    // thread may change the device meanwhile; holding the lock again, it waits
    // as LockForLoading does while a device change runs.
    void SleepOutsideLoadingLock(uint32_t ms);
    // Creates the device surface of one surface and fills it: the first use of
    // an on-demand surface.
    void RestoreSurface(graphics::CSurface& surface);
    // Redirects image reads into the image cache and mirrors the image folders.
    void CacheImages();

    // The "image", "font" and "sound" elements handed to LoadResource,
    // duplicates and elements met again included; the loading window shows
    // progress with it and resets it.
    unsigned GetLoadedCount() const { return m_LoadedCount.load(); }
    void SetLoadedCount(unsigned count) { m_LoadedCount = count; }

    // The full path under which an image file is registered.
    static std::wstring FullPath(const std::wstring& path);

private:
    // Re-entrant, and it knows how often its owner holds it, so that the
    // owner can give it up entirely for a while. The main thread's wait for
    // it is a wait for the loader thread, named as a wait of the way out: a
    // loader may hold it for good, stuck reading a file on a hung mount.
    class LoadingLock {
    public:
        explicit LoadingLock(std::thread::id mainThread) : m_MainThread(mainThread) {}
        void lock();
        void unlock();
        // How often the calling thread holds it; 0 when it does not.
        int HeldByCaller() const;

    private:
        const std::thread::id m_MainThread;
        std::recursive_mutex m_Mutex;
        std::atomic<std::thread::id> m_Owner{};
        int m_Depth = 0;  // the owner's alone
    };

    // The loading lock, taken once no device change is under way: a surface
    // made between InvalidateSurfaces and RestoreLostSurfaces would belong to
    // the device that goes. The thread that made the manager (the main thread,
    // which changes the device itself) and a shut-down do not wait.
    std::unique_lock<LoadingLock> LockForLoading();
    // Whether the calling thread must let a device change run first.
    bool MustWaitForDeviceChange() const;
    void LoadImageElement(const std::wstring& id, const CSettingsGroup& element);
    void LoadFontElement(const std::wstring& id, const CSettingsGroup& element);
    // LoadSurface, appending the record to added when this call made it.
    graphics::CSurface* FindOrLoadSurface(const std::wstring& file, bool mipmaps, bool loadOnDemand,
                                          std::vector<const graphics::CSurface*>* added);
    // A skipped element takes back the records it made that nothing refers
    // to: their paths are unregistered and the records freed. Records of
    // others are left alone.
    void DropUnusedSurfaces(const std::vector<const graphics::CSurface*>& records);
    graphics::CSurface* AddSurface(int width, int height, int flags);
    // A record added for a copy; the renderer gives it the source's format.
    graphics::CSurface* CopySurface(graphics::CSurface& source, int width, int height, bool resample);
    // The "sound" step of LoadResource: counted, and a malformed number logged.
    void LoadSoundResource(const CSettingsGroup& element);
    bool DecodeInto(const std::wstring& path, graphics::CSurface& surface);

    // Ordered by text, and searchable by a plain string without interning it.
    struct ByText {
        using is_transparent = void;
        bool operator()(const CStringId& a, const CStringId& b) const { return a < b; }
        bool operator()(const CStringId& a, const std::wstring& b) const { return a.GetString() < b; }
        bool operator()(const std::wstring& a, const CStringId& b) const { return a < b.GetString(); }
    };

    std::map<CStringId, graphics::CSurface*, ByText> m_SurfacesByPath;
    // Hashed by id: the key views the interned text, which the string pool
    // keeps for good, so that a plain string finds the entry as it is. A
    // lookup walks a few nodes, so they are small and side by side: the
    // entries are held apart (in a node holding a font, over 2 KB, the cached
    // hash the walk compares first lay 2 KB past the link and the key, often
    // on another page), and the nodes come from a pool of their own rather
    // than from among the glyphs and frames loading allocates between them.
    std::pmr::synchronized_pool_resource m_Nodes;
    std::pmr::unordered_map<std::wstring_view, std::unique_ptr<graphics::CAnimatedTexture>> m_Textures{&m_Nodes};
    std::pmr::unordered_map<std::wstring_view, std::unique_ptr<graphics::CFont>> m_Fonts{&m_Nodes};
    std::atomic<unsigned> m_LoadedCount{0};
    misc::imagelib::CImageCache m_ImageCache;
    std::list<graphics::CSurface> m_Surfaces;

    std::mutex m_RegistryLock;
    LoadingLock m_LoadingLock{std::this_thread::get_id()};
    // Set by InvalidateSurfaces, cleared by RestoreLostSurfaces, both under the loading lock.
    std::atomic<bool> m_DeviceChanging{false};
    std::thread::id m_MainThread;
};

}  // namespace vorn::core
