// What the benchmarks with a main of their own share: a device that can drop
// its draws, an application with a headless renderer, and thread-time medians.
#pragma once

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "platform/graphics/Device3D.h"
#include "platform/system/Folders.h"

namespace vorn::bench {

// Passes every call on but the drawing of primitives, which it drops while
// drop is set.
class DroppingDevice : public platform::gfx::Device3D {
public:
    explicit DroppingDevice(platform::gfx::Device3DPtr inner) : m_Inner(std::move(inner)) {}
    platform::gfx::Result GetCaps(platform::gfx::DeviceCaps& caps) override { return m_Inner->GetCaps(caps); }
    platform::gfx::Result BeginScene() override { return m_Inner->BeginScene(); }
    platform::gfx::Result EndScene() override { return m_Inner->EndScene(); }
    platform::gfx::Result Clear(uint32_t count, const platform::gfx::Rect* rects, uint32_t flags, uint32_t color,
                                float z, uint32_t stencil) override
    {
        return m_Inner->Clear(count, rects, flags, color, z, stencil);
    }
    platform::gfx::Result SetRenderTarget(const platform::gfx::DeviceSurfacePtr& target, uint32_t flags) override
    {
        return m_Inner->SetRenderTarget(target, flags);
    }
    platform::gfx::Result SetRenderState(uint32_t state, uint32_t value) override
    {
        return m_Inner->SetRenderState(state, value);
    }
    platform::gfx::Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override
    {
        return m_Inner->SetTextureStageState(stage, type, value);
    }
    platform::gfx::Result SetTexture(uint32_t stage, const platform::gfx::DeviceSurfacePtr& texture) override
    {
        return m_Inner->SetTexture(stage, texture);
    }
    platform::gfx::Result DrawPrimitive(uint32_t primitiveType, uint32_t vertexFormat, const void* vertices,
                                        uint32_t vertexCount, uint32_t flags) override
    {
        if (drop) {
            benchmark::DoNotOptimize(vertices);
            return platform::gfx::DD_OK;
        }
        return m_Inner->DrawPrimitive(primitiveType, vertexFormat, vertices, vertexCount, flags);
    }

    bool drop = false;

private:
    platform::gfx::Device3DPtr m_Inner;
};

// The process's application for a benchmark: a fresh temporary folder that
// also takes the image cache, and, once started, a resource manager and a
// headless 1024 x 768 renderer. The folder is removed at the end.
class BenchApp : public core::CApplicationBase {
public:
    graphics::CRenderer& Renderer() { return *m_Renderer; }
    core::CResourceManager& Resources() { return *m_ResourceManager; }
    DroppingDevice& Device() { return *m_Device; }
    const std::string& Folder() const { return m_Folder; }

protected:
    explicit BenchApp(const char* folderPrefix)
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (folderPrefix + std::string("XXXXXX"))).string();
        if (mkdtemp(pattern.data())) m_Folder = pattern;
        setenv("XDG_CACHE_HOME", m_Folder.c_str(), 1);
        // Frames are timed in the drawing thread's processor time: the device
        // draws them on that thread alone (a benchmark wanting bands asks).
        setenv("VORN_DRAW_THREADS", "1", 1);
    }
    ~BenchApp()
    {
        delete m_Renderer;
        m_Renderer = nullptr;
        delete m_ResourceManager;
        m_ResourceManager = nullptr;
        core::SetApplication(nullptr);
        platform::SetCurrentFolder(m_OldCwd);
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    // Runs in workFolder from here on. A renderer for drawing gets a device
    // that can drop its draws and a 1024 x 768 source resolution.
    void Start(const std::string& workFolder, bool forDrawing)
    {
        m_OldCwd = platform::CurrentFolder();
        platform::SetCurrentFolder(workFolder);
        core::SetApplication(this);
        m_ResourceManager = new core::CResourceManager;
        m_Renderer = new graphics::CRenderer(this);
        if (forDrawing)
            m_Renderer->SetDeviceWrapper([this](const platform::gfx::Device3DPtr& inner) {
                m_Device = std::make_shared<DroppingDevice>(inner);
                return m_Device;
            });
        m_Renderer->InitWindow(false, true, 1024, 768);
        if (forDrawing) m_Renderer->SetSourceResolution(1024, 768);
    }

private:
    std::string m_Folder, m_OldCwd;
    std::shared_ptr<DroppingDevice> m_Device;
};

inline double ThreadMicroseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

inline double ThreadMilliseconds()
{
    return ThreadMicroseconds() / 1e3;
}

inline double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

}  // namespace vorn::bench
