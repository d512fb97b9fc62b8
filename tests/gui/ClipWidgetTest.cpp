/*
 * Tests that a clip widget built from an XML element takes its size and objects from the clip it
 * names, restarts that clip when it is put into a window, and draws the clip scaled over its own
 * rectangle while leaving its children out. The fixture declares an 8 x 8 white image and a 40 x
 * 20 clip "spin" holding it. Advance drives the time manager in 20 ms frames. Drawn reports the
 * screen rectangle covered by one flushed drawing of a widget.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "anim/ClipObject.h"
#include "core/TimeManager.h"
#include "gui/BaseWindow.h"
#include "gui/ClipWidget.h"
#include "gui/ImageBoxWidget.h"
#include "gui/WidgetFactory.h"
#include "tests/anim/ClipFixture.h"
#include "tests/gui/WidgetFixture.h"

using namespace vorn;
using gui::CClipWidget;
using misc::Vector;

namespace {

using ClipWidgetPtr = boost::intrusive_ptr<CClipWidget>;

class ClipWidgetTest : public test::ClipTest {
protected:
    ClipWidgetTest()
    {
        // Done before any Load, since every test builds its widget from an element named
        // clip_widget.
        gui::RegisterWidgetCreators();
        app.AddImage("box", 8, 8, 0xFFFFFFFF);
        // A 40 x 20 clip with one 8 x 8 picture in its middle, moving for a second.
        app.WriteClip("a", R"(<Clip id="spin" w="40" h="20">)"
                           R"(<image i_id="box" c="-1" p="20 10" py="-4 -4 4 -4 4 4 -4 4">)"
                           R"(<kp t="0" p="20 10"/><kp t="1000" p="20 10"/></image></Clip>)");
    }

    ClipWidgetPtr Load(const std::string& xml) { return test::LoadWidget<CClipWidget>(L"clip_widget", xml); }

    // In frames of 20 ms, as the main loop runs the time manager.
    void Advance(int ms)
    {
        // Rounds up to whole frames: 300 ms runs 15 frames, while 30 ms runs 2 frames and so
        // advances 40 ms.
        for (; ms > 0; ms -= 20) {
            clock.Advance(20);
            app.GetTimeManager().Update();
        }
    }

    // The rectangle that the widget's drawing covers on the screen, "x0,y0 x1,y1", or "nothing".
    std::string Drawn(gui::CBaseWidget& widget)
    {
        return test::DrawFlushed(app.Renderer(), app.Device(), widget).Text();
    }

    static const misc::anim::CClipObject& Object(const CClipWidget& widget)
    {
        // at(0) throws std::out_of_range when the clip has no objects, so this is only called on
        // widgets loaded with clip="spin".
        return *widget.GetClip().GetObjects().at(0);
    }
};

}  // namespace

TEST_F(ClipWidgetTest, LoadSizesTheWidgetFromItsClip)
{
    struct Case {
        const char* element;
        Vector<float> size;
        size_t objects;
    };
    // Explicit width and height override the clip's 40 x 20. An absent, empty or unknown clip id
    // leaves both the widget and its clip at zero size with no objects.
    const Case cases[] = {
        {R"(<clip_widget id="c" x="5" clip="spin"/>)", {40, 20}, 1},
        // The box's own size keys come after the clip's size.
        {R"(<clip_widget clip="spin" width="80" height="60"/>)", {80, 60}, 1},
        {R"(<clip_widget/>)", {0, 0}, 0},
        {R"(<clip_widget clip=""/>)", {0, 0}, 0},
        {R"(<clip_widget clip="missing"/>)", {0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const ClipWidgetPtr widget = Load(c.element);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->GetSize(), c.size);
        EXPECT_EQ(widget->GetClip().GetSize(), c.size);
        EXPECT_EQ(widget->GetClip().GetObjects().size(), c.objects);
        // Holds in every case, including the zero-size ones.
        EXPECT_EQ(widget->GetPreferredSize(), widget->GetClip().GetViewSize());
    }
    EXPECT_EQ(Load(R"(<clip_widget id="c" x="5" y="6" clip="spin"/>)")->GetOffset(), Vector<float>(5, 6));
    // Only the unknown id writes a record; the absent and empty clip attributes write none, so
    // exactly one record is expected.
    const std::vector<std::wstring> log = LogOf(L"misc");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(L"no clip has the id \"missing\""), std::wstring::npos);
}

TEST_F(ClipWidgetTest, RestartsItsClipWhenPutIntoATree)
{
    const ClipWidgetPtr widget = Load(R"(<clip_widget id="c" clip="spin"/>)");
    widget->GetClip().Play();
    Advance(300);
    // 15 frames of 20 ms after Play.
    EXPECT_EQ(Object(*widget).GetTime(), 300);

    const gui::BaseWindowPtr window(new gui::CBaseWindow(L"w"));
    window->AddWidget(widget);
    EXPECT_EQ(widget->GetParentWidget(), window.get());
    // Joining the tree sends the clip back to time 0 and leaves it playing.
    EXPECT_EQ(Object(*widget).GetTime(), 0);
    EXPECT_EQ(Object(*widget).GetAnimationState(), misc::anim::CClipObject::AnimationStatePlaying);
    Advance(100);
    EXPECT_EQ(Object(*widget).GetTime(), 100);

    // The parent is recorded, so the widget can be taken out again.
    EXPECT_TRUE(window->RemoveWidget(widget));
    // The emptiness of the child list is checked only after this Update.
    window->Update();
    EXPECT_TRUE(window->GetChildWidgets().empty());
    EXPECT_EQ(widget->GetParentWidget(), nullptr);
}

TEST_F(ClipWidgetTest, DrawsTheClipOverItsRectangleAndNoChildren)
{
    const ClipWidgetPtr widget = Load(R"(<clip_widget clip="spin" x="100" y="50"/>)");
    widget->AddWidget(gui::WidgetPtr(new gui::CImageBoxWidget(L"box", L"child", 0, 0)));
    // The image box child is updated but must not widen the drawn rectangle.
    widget->Update();
    // The picture sits in the middle of the clip: 16..24 across, 6..14 down.
    EXPECT_EQ(Drawn(*widget), "116,56 124,64");
    widget->SetSize(80, 40);
    // Doubling the size scales the clip by 2: across 16..24 becomes 32..48, plus x 100 gives
    // 132..148; down 6..14 becomes 12..28, plus y 50 gives 62..78.
    EXPECT_EQ(Drawn(*widget), "132,62 148,78");

    const ClipWidgetPtr empty = Load(R"(<clip_widget x="10"/>)");
    empty->SetSize(50, 50);
    // Without a clip nothing is drawn, whatever the widget's size.
    EXPECT_EQ(Drawn(*empty), "nothing");
}
