#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/LifeToken.h"
#include "platform/graphics/DeviceSurface.h"

namespace vorn::graphics {

enum PixelFormats { PF_R5G6B5 = 0, PF_A1R5G5B5 = 1, PF_A4R4G4B4 = 2, PF_A8R8G8B8 = 3, PF_X8R8G8B8 = 4 };

// One texture surface of the device with an optional system-memory copy of
// its pixels (always 0xAARRGGBB words, rows without padding). The resources
// free one nobody counts at a collection: a script's value watches its life token.
class CSurface : public misc::CLifeToken {
public:
    enum Flags { FlagMipmaps = 1, FlagLoadOnDemand = 2, FlagUnloaded = 4 };

    CSurface() = default;
    CSurface(int width, int height, int pixelFormat, int flags);
    ~CSurface();
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetPixelFormat() const { return m_PixelFormat; }
    int GetFlags() const { return m_Flags.load(); }
    int GetMipLevels() const { return m_MipLevels.load(); }
    bool IsValid() const { return m_DeviceSurface != nullptr; }

    // The device surface; an on-demand surface loads itself on first use.
    const platform::gfx::DeviceSurfacePtr& GetDDSurface();
    // The device surface as it is now, loading nothing: null while unloaded.
    const platform::gfx::DeviceSurfacePtr& GetCurrentDDSurface() const { return m_DeviceSurface; }
    uint32_t* GetBuffer() const { return m_Pixels.get(); }
    // The full path of the image file the record was loaded from, empty for
    // one made from pixels; set before the record is shared. The record
    // refills itself from it, whether its path is still registered or not.
    const std::wstring& GetSource() const { return m_Source; }
    void SetSource(const std::wstring& path) { m_Source = path; }

    void CreateBuffer();
    void DropBuffer() { m_Pixels.reset(); }
    void CommitBits();
    // Writes width x height pixels from outside the surface into the device
    // surface and its mip chain, as CommitBits writes the pixel copy.
    void CommitPixels(const uint32_t* pixels);
    // Makes the mip levels below the device surface from its picture, rows
    // stride words apart (the device surface's own memory, while locked, included).
    void CommitMipLevels(const uint32_t* pixels, size_t stride);
    void LoadBuffer();
    void Invalidate() { m_DeviceSurface.reset(); }
    void Unload();

    // Used by the renderer when it (re)creates the device surface.
    void SetDeviceSurface(const platform::gfx::DeviceSurfacePtr& surface, int mipLevels);
    void ReleaseDeviceSurface() { m_DeviceSurface.reset(); }
    void PrepareAsCopyOf(const CSurface& source, int width, int height);

    int AddRef() { return ++m_RefCount; }
    int Release() { return --m_RefCount; }
    int GetRefCount() const { return m_RefCount.load(); }

private:
    void LoadOnFirstUse();

    platform::gfx::DeviceSurfacePtr m_DeviceSurface;
    std::unique_ptr<uint32_t[]> m_Pixels;
    std::wstring m_Source;
    int m_PixelFormat = 0;
    int m_Width = 0;
    int m_Height = 0;
    std::atomic<int> m_RefCount{0};
    // Read by the loader thread when it meets a registered path while the
    // main thread loads the same surface on first use.
    std::atomic<int> m_MipLevels{0};
    std::atomic<int> m_Flags{0};
};

// Pixel conversions between 0xAARRGGBB words and a device surface's format.
void WritePixels(const platform::gfx::DeviceSurfacePtr& surface, int pixelFormat, const uint32_t* source, int width,
                 int height, size_t sourceStride);
void ReadPixels(const platform::gfx::DeviceSurfacePtr& surface, int pixelFormat, uint32_t* target, int width,
                int height);

}  // namespace vorn::graphics
