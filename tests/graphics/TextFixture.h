#pragma once
// A game folder with a headless renderer whose device calls are recorded and
// a resource manager, both reached through the process's application, fonts
// loaded from property files the test writes, and every log record of the
// process at level 20 and above captured.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/LogClient.h"
#include "core/Settings.h"
#include "graphics/Font.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "platform/graphics/RecordingDevice.h"
#include "platform/system/Folders.h"
#include "platform/system/Text.h"
#include "tests/graphics/GameFolder.h"
#include "tests/graphics/ImageFixtures.h"
#include "tests/support/TempFolder.h"

namespace vorn::test {

// A renderer of the application whose device records every call into
// recorder once the window opens, at width x height.
inline graphics::CRenderer* NewRecordingRenderer(core::CApplicationBase* application, unsigned width, unsigned height,
                                                 std::shared_ptr<platform::gfx::RecordingDevice>& recorder)
{
    auto* renderer = new graphics::CRenderer(application);
    renderer->SetDeviceWrapper([&recorder](const platform::gfx::Device3DPtr& inner) {
        recorder = std::make_shared<platform::gfx::RecordingDevice>(inner);
        return recorder;
    });
    renderer->InitWindow(false, true, width, height);
    return renderer;
}

// The body of a font file whose characters are all 10 wide and 19 high,
// cut from the top left of the glyph image, after the given header.
inline std::string FixedFontBody(
    const std::string& chars,
    const std::string& header = R"(<Font PixHeight="20" LineGap="4" Space="10" Baseline="16"/>)")
{
    std::string body = header;
    for (char c : chars) {
        body += "<Char Code=\"";
        body += c;
        body += R"(" Rect="0 0 10 19" Width="10"/>)";
    }
    return body;
}

// The bounding box of a recorded draw's vertices and its distinct vertex
// colours in first-seen order, as " %08X" each.
struct VertexBox {
    explicit VertexBox(const platform::gfx::RecordingDevice::Record& record)
    {
        std::vector<uint32_t> seen;
        for (const auto& v : record.vertices) {
            x0 = std::min(x0, v.x);
            y0 = std::min(y0, v.y);
            x1 = std::max(x1, v.x);
            y1 = std::max(y1, v.y);
            if (std::find(seen.begin(), seen.end(), v.diffuse) != seen.end()) continue;
            seen.push_back(v.diffuse);
            char text[16];
            std::snprintf(text, sizeof text, " %08X", v.diffuse);
            colours += text;
        }
    }
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    std::string colours;
};

class TextApp : public core::CApplicationBase {
public:
    explicit TextApp(unsigned width = 64, unsigned height = 48)
    {
        core::CLogClient::Instance().SetObserver(
            [this](const std::wstring& channel, int level, const std::wstring& text) {
                if (level < core::CLogClient::Warning) return;
                std::lock_guard<std::mutex> lock(m_LogMutex);
                m_Log.push_back(channel + L"/" + std::to_wstring(level) + L": " + text);
            });
        core::SetApplication(this);
        m_ResourceManager = new core::CResourceManager;
        m_Renderer = NewRecordingRenderer(this, width, height, m_Recorder);
    }
    ~TextApp()
    {
        delete m_Renderer;
        m_Renderer = nullptr;
        delete m_ResourceManager;
        m_ResourceManager = nullptr;
        core::SetApplication(nullptr);
        core::CLogClient::Instance().SetObserver(nullptr);
    }

    core::CResourceManager& Resources() { return *m_ResourceManager; }
    graphics::CRenderer& Renderer() { return *m_Renderer; }
    platform::gfx::RecordingDevice& Recorder() { return *m_Recorder; }

    // A picture of 0xAARRGGBB pixels with its alpha, written under the game folder.
    void WritePng(const std::string& name, int width, int height, const std::vector<uint32_t>& pixels) const
    {
        PngSpec spec;
        spec.width = width;
        spec.height = height;
        spec.colorType = 6;  // PNG_COLOR_TYPE_RGB_ALPHA
        for (int y = 0; y < height; ++y) {
            std::vector<uint8_t> row;
            for (int x = 0; x < width; ++x) {
                const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
                row.insert(row.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
            }
            spec.rows.push_back(row);
        }
        m_Folder.Game().Write(name, EncodePng(spec));
    }
    void WriteFile(const std::string& name, const std::string& text) const { m_Folder.Game().Write(name, text); }
    // Writes "fonts/font.xml" holding "<data>" + body + "</data>".
    void WriteFontFile(const std::string& body) const
    {
        WriteFile("fonts/font.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>" + body + "</data>");
    }

    // Loads the elements of an XML text into the resources.
    void LoadResources(const std::string& xml)
    {
        const core::SettingsGroupPtr root = Parse(xml);
        m_ResourceManager->LoadResources(root);
    }
    // The first element of an XML text, kept alive with its tree.
    core::SettingsGroupPtr Parse(const std::string& xml)
    {
        const std::string name = "properties/tree" + std::to_string(m_Trees.size()) + ".xml";
        m_Folder.Game().Write(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml);
        auto settings = std::make_shared<core::CSettings>();
        settings->LoadXml(platform::Utf8ToWide(m_Folder.Game().File(name)));
        m_Trees.push_back(settings);
        return settings->GetFirstChild();
    }
    // Writes a font property file ("<data>" + body + "</data>") and loads the
    // font of a "font" element naming it and an image id.
    bool LoadFont(graphics::CFont& font, const std::string& body, const std::string& image,
                  const std::string& extra = std::string())
    {
        WriteFontFile(body);
        const core::SettingsGroupPtr element =
            Parse("<Fonts><font id=\"f\" file=\"fonts/font.xml\" image=\"" + image + "\" " + extra + "/></Fonts>")
                ->GetFirstChild();
        return font.Load(*element, *m_ResourceManager);
    }

    std::vector<std::wstring> Log() const
    {
        std::lock_guard<std::mutex> lock(m_LogMutex);
        return m_Log;
    }
    void ClearLog()
    {
        std::lock_guard<std::mutex> lock(m_LogMutex);
        m_Log.clear();
    }

private:
    GameFolder m_Folder;
    mutable std::mutex m_LogMutex;
    std::vector<std::wstring> m_Log;
    std::vector<core::SettingsGroupPtr> m_Trees;
    std::shared_ptr<platform::gfx::RecordingDevice> m_Recorder;
};

}  // namespace vorn::test
