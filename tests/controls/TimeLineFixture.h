#pragma once
// A time line loaded from XML: 400 x 200 at the root's origin, 10 frames a
// second for 10 seconds (100 frames), 4 pixels a frame after a 20-pixel scale
// offset. The labels panel is 60 wide; the scale 30 high; bars 20 high; a
// 16-pixel close button and 16-pixel scroll bars. Key points are 10 x 10, so
// frame f of the first bar sits at root x = 80 + 4 f, y = 30..39.
#include <climits>
#include <string>

#include "controls/TimeLineWidget.h"
#include "tests/controls/ControlsFixture.h"

namespace vorn::test {

inline const char* const kTimeLineTemplates = R"(<templates>
  <scroll_template id="v" vertical="true" thumb_image="thumb" back_image="track" top_image="arrow" bottom_image="arrow"/>
  <scroll_template id="h" vertical="false" thumb_image="thumb" back_image="track" top_image="arrow" bottom_image="arrow"/>
  <button_template id="close" image="arrow"/>
</templates>)";

// The time line element with extra attributes and the panels it lists
// (ids left out of "omit" are all there).
inline std::string TimeLineXml(const std::string& attributes, const std::string& omit = "")
{
    const auto panel = [&omit](const std::string& id, const std::string& geometry, const std::string& inner = "") {
        if (omit.find(id) != std::string::npos) return std::string();
        return "<image_widget id=\"" + id + "\" abs_pos=\"true\" " + geometry + ">" + inner + "</image_widget>";
    };
    std::string xml = "<time_line_widget id=\"tl\" width=\"400\" height=\"200\" font=\"f\" keypoint_image=\"kp\" "
                      "anim_image_normal=\"span\" anim_image_assigned=\"span_on\" anim_bar_image=\"track\" "
                      "back_image=\"track\" scale_bar_image=\"track\" thumb_image=\"check\" " +
                      attributes + ">";
    if (omit.find("button_close") == std::string::npos)
        xml += "<button_widget id=\"button_close\" button_template=\"close\" abs_pos=\"true\"/>";
    xml += panel("panel_labels", "x=\"0\" y=\"0\" width=\"60\" height=\"10\"");
    xml += panel("panel_main", "x=\"60\" y=\"0\" width=\"10\" height=\"10\"",
                 panel("panel_scale", "x=\"0\" y=\"0\" width=\"10\" height=\"30\"") +
                     panel("panel_animations", "x=\"0\" y=\"0\" width=\"10\" height=\"10\"") +
                     panel("panel_animation_bar", "x=\"0\" y=\"0\" width=\"10\" height=\"20\""));
    xml += "<vertical_scroll scroll_template=\"v\"/><horizontal_scroll scroll_template=\"h\"/></time_line_widget>";
    return xml;
}

class TimeLineTest : public ControlsTest {
protected:
    using TimeLine = gui::CTimeLineWidget;
    using Bar = TimeLine::CAnimationBarWidget;
    using KeyPoint = TimeLine::CKeyPointWidget;
    using Span = TimeLine::CAnimationWidget;

    TimeLineTest()
    {
        Strip("kp", 40, 10, {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF808080});
        Strip("span", 16, 10, {0xFF101010, 0xFF202020, 0xFF303030, 0xFF404040});
        Strip("span_on", 16, 6, {0xFF505050, 0xFF606060, 0xFF707070, 0xFF808080});
        m_TimeLineTemplates = Parse(kTimeLineTemplates);
        app.ClearLog();
    }

    // The time line made by the factory, loaded and added to the root.
    gui::TimeLineWidgetPtr MakeTimeLine(const std::string& attributes = "frames_per_second=\"10\" length=\"10\" "
                                                                        "step_line=\"4\"",
                                        const std::string& omit = "", gui::CWidget* parent = nullptr)
    {
        const core::SettingsGroupPtr element = Parse(TimeLineXml(attributes, omit));
        const gui::WidgetPtr made = gui::WidgetFactory::Instance().Create(L"time_line_widget");
        gui::TimeLineWidgetPtr timeLine(dynamic_cast<TimeLine*>(made.get()));
        EXPECT_NE(timeLine, nullptr);
        if (!timeLine) return timeLine;
        timeLine->Load(*element, *m_TimeLineTemplates);
        (parent ? parent : root.get())->AddWidget(timeLine);
        return timeLine;
    }

    // Mouse events at a root point with modifiers, hit pass then broadcast pass.
    void Press(int x, int y, int modifiers = 0)
    {
        for (bool broadcast : {false, true})
            root->OnMouseDown({x, y}, gui::CBaseWidget::LeftButton, modifiers, broadcast);
    }
    void Drag(int x, int y, int modifiers = 0)
    {
        for (bool broadcast : {false, true}) root->OnMouseMove({x, y}, modifiers, broadcast);
    }
    void Release(int x, int y, int modifiers = 0)
    {
        for (bool broadcast : {false, true})
            root->OnMouseUp({x, y}, gui::CBaseWidget::LeftButton, modifiers, broadcast);
    }

    // The root x of a frame on the scale and on the bars.
    static int FrameX(int frame) { return 80 + 4 * frame; }
    // The root y of the middle of the n-th bar's key points.
    static int BarY(int bar) { return 35 + 20 * bar; }

    // "frame,frame,..." of a bar's key points; "l-r,l-r,..." of its spans.
    static std::string Frames(const Bar& bar)
    {
        std::string text;
        for (const TimeLine::KeyPointPtr& keyPoint : bar.GetKeyPointList())
            text += (text.empty() ? "" : ",") + std::to_string(keyPoint->GetFrame());
        return text;
    }
    static std::string Spans(const Bar& bar)
    {
        std::string text;
        for (const TimeLine::AnimationPtr& span : bar.GetAnimationList())
            text += (text.empty() ? "" : ",") + std::to_string(span->GetLeft()->GetFrame()) + "-" +
                    std::to_string(span->GetRight()->GetFrame());
        return text;
    }

    const core::CSettingsGroup& TimeLineTemplates() const { return *m_TimeLineTemplates; }

private:
    core::SettingsGroupPtr m_TimeLineTemplates;
};

}  // namespace vorn::test
