#pragma once
// The quest model on the clip tests' application (game folder, resource
// manager, recording renderer, clip library): the committed pictures of
// data/ registered as images, and a probe object that records how it is
// drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "graphics/Renderer.h"
#include "quest/Area.h"
#include "quest/Object.h"
#include "tests/anim/ClipFixture.h"

namespace vorn::test {

// An object that writes "id matrix colour" for each draw: the transform's
// six affine elements and the colour's four channels.
class ProbeObject : public hobe::CObject {
public:
    ProbeObject(const std::wstring& id, std::vector<std::string>& log) : m_Log(log) { SetId(id); }

    misc::Vector<float> GetPos() const override { return m_Offset; }
    float GetAngle() const override { return m_Angle; }
    void SetPos(const misc::Vector<float>& pos) override { m_Offset = pos; }
    void SetAngle(float angle) override { m_Angle = angle; }
    void Draw(graphics::CRenderer& renderer) const override
    {
        const misc::Matrix<float>& m = renderer.GetMatrix();
        const graphics::Color& c = renderer.GetColor();
        char text[200];
        std::snprintf(text, sizeof text, "%s [%g %g %g %g %g %g] (%d %d %d %d)",
                      std::string(GetIdRef().begin(), GetIdRef().end()).c_str(), m.m00 + 0.0f, m.m01 + 0.0f,
                      m.m10 + 0.0f, m.m11 + 0.0f, m.m20 + 0.0f, m.m21 + 0.0f, c.Red, c.Green, c.Blue, c.Alpha);
        m_Log.push_back(text);
    }
    Ptr Clone() const override { return Ptr(new ProbeObject(*this)); }

private:
    std::vector<std::string>& m_Log;
};

// An area through the corners, in order.
inline boost::intrusive_ptr<hobe::CArea> Polygon(const std::vector<misc::Vector<float>>& corners)
{
    boost::intrusive_ptr<hobe::CArea> area(new hobe::CArea);
    const hobe::CAreaPoint* last = nullptr;
    for (const auto& corner : corners) {
        hobe::CArea::PointPtr point(new hobe::CAreaPoint(corner));
        area->InsertPoint(point, last);
        last = point.get();
    }
    return area;
}

// The vertex bounds of what a drawing routine sends to the device in one
// scene, moved by half a pixel onto the pixel grid: "x0,y0 x1,y1", or "nothing".
template <class Draw>
std::string DrawnBoundsText(graphics::CRenderer& renderer, platform::gfx::RecordingDevice& device, Draw draw)
{
    using platform::gfx::RecordingDevice;
    EXPECT_TRUE(renderer.BeginScene());
    device.ClearRecords();
    draw(renderer);
    renderer.GetStateCache().Flush();
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    size_t count = 0;
    for (const RecordingDevice::Record& record : device.RecordsOf(RecordingDevice::Call::DrawPrimitive))
        for (const auto& v : record.vertices) {
            x0 = std::min(x0, v.x + 0.5f);
            y0 = std::min(y0, v.y + 0.5f);
            x1 = std::max(x1, v.x + 0.5f);
            y1 = std::max(y1, v.y + 0.5f);
            ++count;
        }
    renderer.EndScene();
    if (!count) return "nothing";
    char text[80];
    std::snprintf(text, sizeof text, "%.0f,%.0f %.0f,%.0f", x0 + 0.0f, y0 + 0.0f, x1 + 0.0f, y1 + 0.0f);
    return text;
}

class QuestTest : public ClipTest {
protected:
    // A committed picture of data/ registered under an image id, with the
    // "image" element's further attributes.
    void AddPicture(const std::string& id, const std::string& file, const std::string& attributes = std::string())
    {
        core::CSettings settings;
        const std::string xml = "<?xml version=\"1.0\"?>\n<Resources><image id=\"" + id + "\" file=\"" +
                                VORN_TEST_DATA + "/" + file + "\" " + attributes + "/></Resources>";
        ASSERT_TRUE(settings.ParseXml(xml.data(), xml.size()));
        app.GetResourceManager()->LoadResources(settings.GetFirstChild());
        ASSERT_NE(app.GetResourceManager()->GetTexture(std::wstring(id.begin(), id.end())), nullptr) << id;
    }

    // The vertex bounds of what a drawing routine sends to the device, moved
    // by half a pixel onto the pixel grid: "x0,y0 x1,y1", or "nothing".
    template <class Draw>
    std::string DrawnBounds(Draw draw)
    {
        return DrawnBoundsText(app.Renderer(), app.Device(), draw);
    }

    std::vector<std::string> drawn;
};

}  // namespace vorn::test
