#include "graphics/ResourceManager.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/BadCast.h"
#include "core/LogClient.h"
#include "core/SubSystemLogClient.h"
#include "graphics/ImageBuffer.h"
#include "graphics/ImageLoader.h"
#include "graphics/Renderer.h"
#include "platform/system/Clock.h"
#include "platform/system/Folders.h"
#include "platform/system/Path.h"
#include "platform/system/ShutdownBound.h"
#include "platform/system/Text.h"
#include "sound/AudioManager.h"

namespace vorn::core {

using graphics::CAnimatedTexture;
using graphics::CSurface;
using graphics::CTexture;
using graphics::CTextureTile;

namespace {

constexpr uint32_t kDeviceChangePollMs = 10;

graphics::CRenderer* Renderer()
{
    CApplicationBase* app = GetApplication();
    return app ? app->GetRenderer() : nullptr;
}

bool ShuttingDown()
{
    CApplicationBase* app = GetApplication();
    return app && (app->GetState() == AppStateShuttingDown || app->IsShutDown());
}

std::wstring NormalizedPath(const std::wstring& path)
{
    return platform::Utf8ToWide(platform::NormalizeSeparators(platform::WideToUtf8(path)));
}

bool Contains(const std::wstring& text, const wchar_t* word)
{
    return text.find(word) != std::wstring::npos;
}

// Each thread decodes into a buffer of its own that it keeps between loads:
// a fresh block of several megabytes per picture costs more in page faults
// than the decoding itself. Blocks beyond kKeptDecodePixels go after use.
constexpr size_t kKeptDecodePixels = size_t(2048) * 2048;

misc::imagelib::ImageBuffer& DecodeBuffer()
{
    thread_local misc::imagelib::ImageBuffer buffer;
    return buffer;
}

void ReleaseDecodeBuffer(misc::imagelib::ImageBuffer& buffer)
{
    if (buffer.Capacity > kKeptDecodePixels) buffer.Clear();
    else buffer.Empty();
}

// The decoded pixels into the surface's device surface. A surface with a
// pixel copy keeps the picture in it; one without is written straight from
// the picture. A picture whose size differs from the surface's (the file
// changed since) is cut to the surface through a pixel copy made here.
bool CopyImageToSurface(const misc::imagelib::ImageBuffer& image, CSurface& surface)
{
    if (!surface.IsValid() || !image.Pixels) return false;
    const bool madeHere = surface.GetBuffer() == nullptr;
    if (madeHere && image.Width == surface.GetWidth() && image.Height == surface.GetHeight()) {
        surface.CommitPixels(image.Pixels.get());
        return true;
    }
    if (madeHere) surface.CreateBuffer();
    uint32_t* pixels = surface.GetBuffer();
    const int width = std::min(image.Width, surface.GetWidth());
    const int height = std::min(image.Height, surface.GetHeight());
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels + size_t(y) * size_t(surface.GetWidth()),
                    image.Pixels.get() + size_t(y) * size_t(image.Width), size_t(width) * 4);
    surface.CommitBits();
    if (madeHere) surface.DropBuffer();
    return true;
}

// A new surface as a decoder's target: once the picture's size is known the
// record and its device surface are made, and the decoder writes straight
// into the device surface's memory, locked for writing; the mip levels are
// made from it at the end. The main thread, which does not wait for a lost
// device, keeps a record without one: the picture goes into a buffer only to
// be checked, and the restore path decodes it into the device surface once
// the device is back. After a failed decode the record is the caller's to
// discard: its pixels are not a picture.
class NewSurfaceRows final : public misc::imagelib::CRowTarget {
public:
    explicit NewSurfaceRows(std::function<CSurface*(int, int)> make) : m_Make(std::move(make)) {}
    ~NewSurfaceRows() { Unlock(); }
    NewSurfaceRows(const NewSurfaceRows&) = delete;
    NewSurfaceRows& operator=(const NewSurfaceRows&) = delete;

    CSurface* Surface() const { return m_Surface; }

    // Ends the writing of a whole picture: its mip levels, then the unlock.
    bool Finish()
    {
        const bool whole = First() != nullptr;
        if (whole && m_Locked) m_Surface->CommitMipLevels(reinterpret_cast<const uint32_t*>(First()), Stride() / 4);
        Unlock();
        m_Checked.Clear();
        return whole;
    }

protected:
    uint8_t* Place(int width, int height, size_t& stride) override
    {
        graphics::CRenderer* renderer = Renderer();
        // One picture a target.
        if (m_Surface || width < 1 || height < 1 || !renderer) return nullptr;
        m_Surface = m_Make(width, height);
        platform::gfx::SurfaceDesc desc;
        for (;;) {
            bool away = false;
            // The renderer's lock covers the creation only; the pixels go in outside it.
            if (!renderer->CreateSurface(*m_Surface, true, &away))
                return away ? m_Checked.Open(width, height, stride) : nullptr;
            const platform::gfx::DeviceSurfacePtr& device = m_Surface->GetCurrentDDSurface();
            if (!device) return nullptr;
            // The whole picture is written: what the new surface holds need not be kept, nor cleared.
            const platform::gfx::Result locked =
                device->Lock(desc, platform::gfx::DDLOCK_WAIT | platform::gfx::DDLOCK_WRITEONLY |
                                       platform::gfx::DDLOCK_DISCARDCONTENTS);
            // A device that came back and went again since the creation took
            // the new surface with it: making it again waits for the device
            // as the first loss did (the main thread keeps the picture instead).
            if (locked == platform::gfx::DDERR_SURFACELOST) continue;
            if (platform::gfx::Failed(locked)) return nullptr;
            break;
        }
        m_Locked = m_Surface->GetCurrentDDSurface();
        if (desc.pixelFormat.rgbBitCount != 32 || !desc.surface || desc.width != uint32_t(width) ||
            desc.height != uint32_t(height) || desc.pitch < width * 4 || desc.pitch % 4 != 0) {
            Unlock();
            return nullptr;
        }
        stride = size_t(desc.pitch);
        return static_cast<uint8_t*>(desc.surface);
    }
    void Drop() override
    {
        Unlock();
        m_Checked.Clear();
    }

private:
    void Unlock()
    {
        if (m_Locked) m_Locked->Unlock();
        m_Locked.reset();
    }

    std::function<CSurface*(int, int)> m_Make;
    CSurface* m_Surface = nullptr;
    platform::gfx::DeviceSurfacePtr m_Locked;
    misc::imagelib::ImageBuffer m_Checked;
};

// Whether two surface records stand for the same device surface: the very
// same record, or two that hold one device surface. Records without one
// (unloaded, or whose device surface could not be made) match only themselves.
bool SameDeviceSurface(const CSurface& a, const CSurface& b)
{
    return &a == &b || (a.GetCurrentDDSurface() && a.GetCurrentDDSurface() == b.GetCurrentDDSurface());
}

}  // namespace

CResourceManager::CResourceManager() : m_MainThread(std::this_thread::get_id()) {}

CResourceManager::~CResourceManager()
{
    // Textures and fonts first: they release the surfaces they refer to.
    m_Textures.clear();
    m_Fonts.clear();
    m_Surfaces.clear();
    m_SurfacesByPath.clear();
}

std::wstring CResourceManager::FullPath(const std::wstring& path)
{
    const std::string joined = platform::JoinPath(platform::CurrentFolder(), platform::WideToUtf8(path));
    return platform::Utf8ToWide(platform::NormalizeSeparators(joined));
}

void CResourceManager::LoadingLock::lock()
{
    if (!m_Mutex.try_lock()) {
        std::optional<platform::ShutdownWait> named;
        if (std::this_thread::get_id() == m_MainThread) named.emplace("the loader thread");
        m_Mutex.lock();
    }
    m_Owner = std::this_thread::get_id();
    ++m_Depth;
}

void CResourceManager::LoadingLock::unlock()
{
    if (--m_Depth == 0) m_Owner = std::thread::id();
    m_Mutex.unlock();
}

int CResourceManager::LoadingLock::HeldByCaller() const
{
    return m_Owner.load() == std::this_thread::get_id() ? m_Depth : 0;
}

bool CResourceManager::MustWaitForDeviceChange() const
{
    return m_DeviceChanging.load() && std::this_thread::get_id() != m_MainThread && !ShuttingDown();
}

std::unique_lock<CResourceManager::LoadingLock> CResourceManager::LockForLoading()
{
    std::unique_lock<LoadingLock> lock(m_LoadingLock);
    while (MustWaitForDeviceChange()) {
        lock.unlock();
        platform::SleepMs(kDeviceChangePollMs);
        lock.lock();
    }
    return lock;
}

void CResourceManager::SleepOutsideLoadingLock(uint32_t ms)
{
    const int held = m_LoadingLock.HeldByCaller();
    for (int i = 0; i < held; ++i) m_LoadingLock.unlock();
    platform::SleepMs(ms);
    for (;;) {
        for (int i = 0; i < held; ++i) m_LoadingLock.lock();
        if (held == 0 || !MustWaitForDeviceChange()) return;
        for (int i = 0; i < held; ++i) m_LoadingLock.unlock();
        platform::SleepMs(kDeviceChangePollMs);
    }
}

void CResourceManager::LoadResources(const SettingsGroupPtr& group)
{
    if (!group) return;
    auto loading = LockForLoading();
    for (const SettingsGroupPtr& child : group->GetChildrenSnapshot()) {
        if (child->GetFirstChildRef()) LoadResources(child);
        LoadResource(child);
    }
}

void CResourceManager::LoadResource(const SettingsGroupPtr& element)
{
    if (!element) return;
    if (element->GetId() == L"sound") {
        LoadSoundResource(*element);
        return;
    }
    const std::wstring id = element->GetValueCopy(L"id");
    if (id.empty()) return;
    const std::wstring& kind = element->GetId();
    if (kind == L"image") LoadImageElement(id, *element);
    else if (kind == L"font") LoadFontElement(id, *element);
}

void CResourceManager::LoadImageElement(const std::wstring& id, const CSettingsGroup& element)
{
    auto loading = LockForLoading();
    ++m_LoadedCount;
    if (GetTexture(id)) {
        GetCoreLog().LogFormat(CLogClient::Warning, L"Texture \"%s\" already loaded.", id);
        return;
    }
    // A loader waiting for a lost device gives up the loading lock, and the
    // main thread may add and collect records meanwhile: the element keeps
    // the list of its own.
    std::vector<const CSurface*> added;
    auto texture = std::make_unique<CAnimatedTexture>();
    try {
        if (!LoadImage(element, *texture, &added)) return;
    } catch (const boost::bad_lexical_cast& e) {
        GetCoreLog().LogFormat(CLogClient::Error, L"Image \"%s\" skipped: %s", id, BadCast::Describe(e));
        DropUnusedSurfaces(added);
        return;
    }
    std::lock_guard<std::mutex> registry(m_RegistryLock);
    m_Textures.emplace(std::wstring_view(CStringId(id).GetString()), std::move(texture));
}

void CResourceManager::DropUnusedSurfaces(const std::vector<const CSurface*>& records)
{
    std::list<CSurface> dropped;
    {
        std::lock_guard<std::mutex> registry(m_RegistryLock);
        for (auto it = m_Surfaces.begin(); it != m_Surfaces.end();) {
            const auto next = std::next(it);
            if (it->GetRefCount() == 0 && std::find(records.begin(), records.end(), &*it) != records.end())
                dropped.splice(dropped.end(), m_Surfaces, it);
            it = next;
        }
        for (auto it = m_SurfacesByPath.begin(); it != m_SurfacesByPath.end();) {
            const bool mine = std::any_of(dropped.begin(), dropped.end(),
                                          [&](const CSurface& surface) { return &surface == it->second; });
            it = mine ? m_SurfacesByPath.erase(it) : std::next(it);
        }
    }
    // The records, their device surfaces and pixels go here, outside the registry lock.
}

void CResourceManager::LoadFontElement(const std::wstring& id, const CSettingsGroup& element)
{
    auto loading = LockForLoading();
    ++m_LoadedCount;
    if (GetFont(id)) {
        GetCoreLog().LogFormat(CLogClient::Warning, L"Font \"%s\" already loaded.", id);
        return;
    }
    auto font = std::make_unique<graphics::CFont>();
    try {
        if (!LoadFont(element, *font)) return;
    } catch (const boost::bad_lexical_cast& e) {
        GetCoreLog().LogFormat(CLogClient::Error, L"Font \"%s\" skipped: %s", id, BadCast::Describe(e));
        return;
    }
    std::lock_guard<std::mutex> registry(m_RegistryLock);
    m_Fonts.emplace(std::wstring_view(CStringId(id).GetString()), std::move(font));
}

bool CResourceManager::LoadFont(const CSettingsGroup& element, graphics::CFont& font)
{
    return font.Load(element, *this);
}

void CResourceManager::LoadSoundResource(const CSettingsGroup& element)
{
    if (element.GetValue(L"id").empty()) return;
    ++m_LoadedCount;
    try {
        LoadSound(element);
    } catch (const boost::bad_lexical_cast& e) {
        GetCoreLog().LogFormat(CLogClient::Error, L"Sound \"%s\" skipped: %s", element.GetValueCopy(L"id"),
                               BadCast::Describe(e));
    }
}

bool CResourceManager::LoadSound(const CSettingsGroup& element)
{
    CApplicationBase* application = GetApplication();
    sound::CAudioManager* audio = application ? application->GetAudioManager() : nullptr;
    const std::wstring name = element.GetValueCopy(L"id");
    const CSettingsGroup* parent = element.GetParent();
    const bool onDemand =
        parent && parent->GetId() == L"sound_group" && Contains(parent->GetValueCopy(L"flags"), L"load_on_demand");
    // Every number is read before the sound is added: a malformed one leaves nothing registered.
    int maxConcurrent = 0;
    float balance = 0, volume = 0, delay = 0, speed = 0;
    int priority = 0, repeat = 0;
    element.GetInt(L"max_concurrent_sound_play", maxConcurrent);
    element.GetFloat(L"balance", balance);
    element.GetFloat(L"volume", volume);
    element.GetInt(L"priority", priority);
    element.GetInt(L"repeat", repeat);
    element.GetFloat(L"concurrent_sound_play_delay", delay);
    element.GetFloat(L"speed", speed);
    if (!audio || !audio->AddSound(name, element.GetValueCopy(L"group_template"), element.GetValueCopy(L"file"),
                                   maxConcurrent, onDemand)) {
        GetCoreLog().LogFormat(CLogClient::Error, L"Cannot load sound '%s'", name);
        return false;
    }
    audio->SetBalance(name, balance, 0, 0);
    audio->SetVolume(name, volume, 0, 0);
    audio->SetPriority(name, priority);
    audio->SetRepeatCount(name, repeat);
    audio->SetPlayDelay(name, delay);
    audio->SetSpeed(name, speed);
    return true;
}

bool CResourceManager::LoadImage(const CSettingsGroup& element, CAnimatedTexture& texture,
                                 std::vector<const CSurface*>* added)
{
    bool mipmaps = false, onDemand = false;
    const CSettingsGroup* parent = element.GetParent();
    if (parent && parent->GetId() == L"group") {
        const std::wstring flags = parent->GetValueCopy(L"flags");
        mipmaps = Contains(flags, L"mipmaps");
        onDemand = Contains(flags, L"load_on_demand");
    }

    CTexture picture;
    const std::wstring file = element.GetValueCopy(L"file");
    if (!file.empty()) {
        CSurface* surface = FindOrLoadSurface(file, mipmaps, onDemand, added);
        if (!surface) return false;
        picture.AddTile(CTextureTile(surface, 0, 0, surface->GetWidth(), surface->GetHeight(), 0, 0));
        picture.SetRect(misc::Rect<int>(0, 0, surface->GetWidth(), surface->GetHeight()));
    } else {
        int right = 0, bottom = 0;
        for (const SettingsGroupPtr& child : element.GetChildrenSnapshot()) {
            if (child->GetId() != L"file") continue;
            CSurface* surface = FindOrLoadSurface(child->GetValueCopy(L"path"), mipmaps, onDemand, added);
            if (!surface) continue;
            CTextureTile tile(surface, 0, 0, surface->GetWidth(), surface->GetHeight(), 0, 0);
            if (child->IsValue(L"rect")) {
                const misc::Rect<int> source = ParseRect(child->GetValueCopy(L"rect"));
                tile.SourceX = source.X;
                tile.SourceY = source.Y;
                tile.Width = source.Width;
                tile.Height = source.Height;
            }
            if (child->IsValue(L"src_offset")) {
                const misc::Vector<int> offset = child->GetPoint(L"src_offset");
                tile.DestX = offset.X;
                tile.DestY = offset.Y;
            }
            tile.UpdateTexCoords();
            right = std::max(right, misc::SaturatingAdd(tile.Width, tile.DestX));
            bottom = std::max(bottom, misc::SaturatingAdd(tile.Height, tile.DestY));
            picture.AddTile(tile);
        }
        picture.SetRect(misc::Rect<int>(0, 0, right, bottom));
    }
    texture.CreateFromPicture(picture, element);
    return true;
}

CSurface* CResourceManager::AddSurface(int width, int height, int flags)
{
    std::lock_guard<std::mutex> registry(m_RegistryLock);
    return &m_Surfaces.emplace_back(width, height, graphics::PF_A8R8G8B8, flags);
}

CSurface* CResourceManager::LoadSurface(const std::wstring& file, bool mipmaps, bool loadOnDemand)
{
    return FindOrLoadSurface(file, mipmaps, loadOnDemand, nullptr);
}

CSurface* CResourceManager::FindOrLoadSurface(const std::wstring& file, bool mipmaps, bool loadOnDemand,
                                              std::vector<const CSurface*>* added)
{
    const std::wstring path = FullPath(file);
    auto loading = LockForLoading();
    if (CSurface* known = GetSurface(path)) {
        if (mipmaps && !(known->GetFlags() & CSurface::FlagMipmaps))
            GetCoreLog().LogFormat(CLogClient::Warning,
                                   L"Surface '%s' was load without mipmaps first, asked to load with them next", path);
        else if (loadOnDemand && !(known->GetFlags() & CSurface::FlagLoadOnDemand))
            GetCoreLog().LogFormat(CLogClient::Warning,
                                   L"Surface '%s' was load without 'load_on_demand' first, asked to load with it next",
                                   path);
        return known;
    }

    const int flags = (mipmaps ? CSurface::FlagMipmaps : 0) |
                      (loadOnDemand ? CSurface::FlagLoadOnDemand | CSurface::FlagUnloaded : 0);
    // The record stays this call's own until it is whole: a loader waiting for
    // a lost device lets go of the loading lock, and nothing may collect,
    // remove or replace what it is making meanwhile.
    std::list<CSurface> made;
    const std::wstring source = m_ImageCache.GetPath(path);
    if (loadOnDemand) {
        int width = 0, height = 0;
        if (!misc::imagelib::GetImageSize(source, width, height) || width <= 0 || height <= 0) {
            GetCoreLog().LogFormat(CLogClient::Error, L"Cannot load surface '%s'", path);
            return nullptr;
        }
        made.emplace_back(width, height, graphics::PF_A8R8G8B8, flags);
        GetCoreLog().LogFormat(CLogClient::Trace, L"Load surface '%s' on demand, size %ix%i.", path, width, height);
    } else {
        NewSurfaceRows rows([&made, flags](int width, int height) {
            return &made.emplace_back(width, height, graphics::PF_A8R8G8B8, flags);
        });
        if (!(misc::imagelib::LoadImageInto(source, rows) && rows.Finish())) {
            // Half a picture is never registered: the record goes with its device surface.
            rows.Abandon();
            GetCoreLog().LogFormat(CLogClient::Error, L"Cannot load surface '%s'", path);
            return nullptr;
        }
    }
    made.back().SetSource(path);
    std::lock_guard<std::mutex> registry(m_RegistryLock);
    // The main thread may have loaded the same file while the loader waited:
    // the path keeps its one record, which both then draw.
    const auto known = m_SurfacesByPath.find(path);
    if (known != m_SurfacesByPath.end()) return known->second;
    m_Surfaces.splice(m_Surfaces.end(), made);
    CSurface* surface = &m_Surfaces.back();
    m_SurfacesByPath[CStringId(path)] = surface;
    if (added) added->push_back(surface);
    return surface;
}

CAnimatedTexture* CResourceManager::GetTexture(const std::wstring& id)
{
    std::lock_guard<std::mutex> registry(m_RegistryLock);
    const auto found = m_Textures.find(id);
    return found == m_Textures.end() ? nullptr : found->second.get();
}

graphics::CFont* CResourceManager::GetFont(const std::wstring& id)
{
    std::lock_guard<std::mutex> registry(m_RegistryLock);
    const auto found = m_Fonts.find(id);
    return found == m_Fonts.end() ? nullptr : found->second.get();
}

CSurface* CResourceManager::GetSurface(const std::wstring& path)
{
    const std::wstring key = NormalizedPath(path);
    std::lock_guard<std::mutex> registry(m_RegistryLock);
    const auto found = m_SurfacesByPath.find(key);
    return found == m_SurfacesByPath.end() ? nullptr : found->second;
}

std::wstring CResourceManager::GetSurfacePath(CSurface* surface)
{
    if (!surface) return std::wstring();
    auto loading = LockForLoading();
    std::vector<std::pair<std::wstring, CSurface*>> registered;
    {
        std::lock_guard<std::mutex> registry(m_RegistryLock);
        for (const auto& [path, known] : m_SurfacesByPath) registered.emplace_back(path.GetString(), known);
    }
    // Compared by device surface, so each surface is loaded first (an
    // on-demand one that has not been drawn yet included), outside the
    // registry lock: loading takes it.
    surface->GetDDSurface();
    for (const auto& [path, known] : registered) {
        known->GetDDSurface();
        if (SameDeviceSurface(*known, *surface)) return path;
    }
    return std::wstring();
}

void CResourceManager::RemoveTexture(const std::wstring& id)
{
    auto loading = LockForLoading();
    decltype(m_Textures)::node_type removed;
    std::lock_guard<std::mutex> registry(m_RegistryLock);
    const auto found = m_Textures.find(id);
    if (found != m_Textures.end()) removed = m_Textures.extract(found);
}

void CResourceManager::RemoveTexture(const CAnimatedTexture* texture)
{
    auto loading = LockForLoading();
    decltype(m_Textures)::node_type removed;
    std::lock_guard<std::mutex> registry(m_RegistryLock);
    for (auto it = m_Textures.begin(); it != m_Textures.end(); ++it)
        if (it->second.get() == texture) {
            removed = m_Textures.extract(it);
            break;
        }
}

void CResourceManager::RemoveFont(const std::wstring& id)
{
    auto loading = LockForLoading();
    decltype(m_Fonts)::node_type removed;
    std::lock_guard<std::mutex> registry(m_RegistryLock);
    const auto found = m_Fonts.find(id);
    if (found != m_Fonts.end()) removed = m_Fonts.extract(found);
}

void CResourceManager::RemoveFont(const graphics::CFont* font)
{
    auto loading = LockForLoading();
    decltype(m_Fonts)::node_type removed;
    std::lock_guard<std::mutex> registry(m_RegistryLock);
    for (auto it = m_Fonts.begin(); it != m_Fonts.end(); ++it)
        if (it->second.get() == font) {
            removed = m_Fonts.extract(it);
            break;
        }
}

void CResourceManager::RemoveSurface(const std::wstring& path)
{
    const std::wstring key = NormalizedPath(path);
    auto loading = LockForLoading();
    std::lock_guard<std::mutex> registry(m_RegistryLock);
    const auto found = m_SurfacesByPath.find(key);
    if (found != m_SurfacesByPath.end()) m_SurfacesByPath.erase(found);
}

void CResourceManager::RemoveSurface(const CSurface* surface)
{
    if (!surface) return;
    auto loading = LockForLoading();
    std::lock_guard<std::mutex> registry(m_RegistryLock);
    for (auto it = m_SurfacesByPath.begin(); it != m_SurfacesByPath.end(); ++it)
        if (SameDeviceSurface(*it->second, *surface)) {
            m_SurfacesByPath.erase(it);
            return;
        }
}

void CResourceManager::LoadOnDemandSurfaces(const SettingsGroupPtr& group)
{
    if (!group) return;
    auto loading = LockForLoading();
    for (const SettingsGroupPtr& child : group->GetChildrenSnapshot()) LoadOnDemandSurfaces(child);
    if (group->GetId() != L"image") return;
    // Removal takes the loading lock, so the texture stays while it is held.
    CAnimatedTexture* texture = GetTexture(group->GetValueCopy(L"id"));
    if (!texture) return;
    for (CAnimatedTexture::Frame& frame : texture->GetFrames())
        for (CTextureTile& tile : frame.Texture.GetTiles())
            if (CSurface* surface = tile.GetSurface()) surface->GetDDSurface();
}

void CResourceManager::UnloadAllOnDemandSurfaces()
{
    // Every change of the list holds the loading lock.
    auto loading = LockForLoading();
    for (CSurface& surface : m_Surfaces)
        if (surface.GetFlags() & CSurface::FlagLoadOnDemand) surface.Unload();
}

void CResourceManager::CollectUnusedResources()
{
    auto loading = LockForLoading();
    std::vector<std::wstring> collected;
    std::list<CSurface> unused;
    {
        std::lock_guard<std::mutex> registry(m_RegistryLock);
        for (auto it = m_SurfacesByPath.begin(); it != m_SurfacesByPath.end();) {
            if (it->second->GetRefCount() == 0) {
                collected.push_back(it->first.GetString());
                it = m_SurfacesByPath.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = m_Surfaces.begin(); it != m_Surfaces.end();) {
            const auto next = std::next(it);
            if (it->GetRefCount() == 0) unused.splice(unused.end(), m_Surfaces, it);
            it = next;
        }
    }
    for (const std::wstring& path : collected)
        GetCoreLog().LogFormat(CLogClient::Trace, L"Collecting unused surface \"%s\"", path);
    // The records, their device surfaces and pixel copies go here, outside the registry lock.
}

CSurface* CResourceManager::CopySurface(CSurface& source, int width, int height, bool resample)
{
    graphics::CRenderer* renderer = Renderer();
    if (!renderer) return nullptr;
    CSurface* copy = AddSurface(width, height, 0);
    // A failed copy stays in the list, unreferenced, until it is collected.
    const bool made = resample ? renderer->CreateSurfaceCopy(source, *copy, width, height)
                               : renderer->CreateSurfaceCopy(source, *copy);
    return made ? copy : nullptr;
}

CSurface* CResourceManager::CreateSurfaceCopy(CSurface* source)
{
    if (!source) return nullptr;
    auto loading = LockForLoading();
    return CopySurface(*source, source->GetWidth(), source->GetHeight(), false);
}

CSurface* CResourceManager::CreateSurfaceCopy(CSurface* source, int width, int height)
{
    if (!source) return nullptr;
    auto loading = LockForLoading();
    return CopySurface(*source, width, height, true);
}

bool CResourceManager::CreateTextureCopy(const CAnimatedTexture* source, CAnimatedTexture* target)
{
    if (!source || !target) return false;
    auto loading = LockForLoading();
    CAnimatedTexture copy = *source;
    std::map<CSurface*, CSurface*> copies;
    for (CAnimatedTexture::Frame& frame : copy.GetFrames())
        for (CTextureTile& tile : frame.Texture.GetTiles()) {
            CSurface* original = tile.GetSurface();
            if (!original) continue;
            CSurface*& fresh = copies[original];
            if (!fresh) fresh = CopySurface(*original, original->GetWidth(), original->GetHeight(), false);
            if (!fresh) return false;
            tile.SetSurface(fresh);
        }
    *target = std::move(copy);
    return true;
}

bool CResourceManager::DecodeInto(const std::wstring& path, CSurface& surface)
{
    misc::imagelib::ImageBuffer& image = DecodeBuffer();
    const bool written =
        misc::imagelib::LoadImageFile(m_ImageCache.GetPath(path), image, true) && CopyImageToSurface(image, surface);
    ReleaseDecodeBuffer(image);
    if (written) return true;
    GetCoreLog().LogFormat(CLogClient::Error, L"Cannot load surface '%s'", path);
    return false;
}

void CResourceManager::InvalidateSurfaces()
{
    std::lock_guard<LoadingLock> loading(m_LoadingLock);
    for (CSurface& surface : m_Surfaces) surface.Invalidate();
    m_DeviceChanging = true;
}

void CResourceManager::RestoreLostSurfaces()
{
    std::lock_guard<LoadingLock> loading(m_LoadingLock);
    graphics::CRenderer* renderer = Renderer();
    // Every record refills itself, from its pixel copy or else its own file:
    // a texture may still draw one whose path a script removed.
    for (CSurface& surface : m_Surfaces) {
        if (surface.GetFlags() & CSurface::FlagUnloaded) continue;
        if (!surface.IsValid() && renderer) renderer->CreateSurface(surface, false);
        if (surface.GetBuffer()) {
            if (surface.IsValid()) surface.CommitBits();
        } else if (!surface.GetSource().empty()) {
            DecodeInto(surface.GetSource(), surface);
        }
    }
    m_DeviceChanging = false;
}

void CResourceManager::RestoreSurface(CSurface& surface)
{
    graphics::CRenderer* renderer = Renderer();
    const bool valid = surface.IsValid() || (renderer && renderer->CreateSurface(surface, false));
    if (surface.GetBuffer()) {
        if (valid) surface.CommitBits();
        return;
    }
    const std::wstring& path = surface.GetSource();
    if (path.empty()) return;
    GetCoreLog().LogFormat(CLogClient::Trace, L"Restoring surface \"%s\"", path);
    DecodeInto(path, surface);
}

void CResourceManager::CacheImages()
{
    m_ImageCache.SwitchOn();
}

}  // namespace vorn::core
