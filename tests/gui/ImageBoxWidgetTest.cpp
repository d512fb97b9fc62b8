/*
 * Tests CImageBoxWidget, which draws a frame picture over its children. The tests cover how its
 * size and box rect follow the picture and SetSize, how it routes mouse events to its parent and
 * to what lies behind it, its draw order, and how Load takes style from an imagebox_template and
 * content from the element. The ClipTest fixture supplies a 40 by 20 picture named frame and a
 * recording graphics device. Widget creators are registered so the factory can build
 * image_box_widget by name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/BadCast.h"
#include "graphics/AnimatedTexture.h"
#include "gui/BaseWindow.h"
#include "gui/ImageBoxWidget.h"
#include "gui/ImageWidget.h"
#include "gui/WidgetFactory.h"
#include "tests/anim/ClipFixture.h"

using namespace vorn;
using graphics::CImage;
using gui::CImageBoxWidget;
using gui::CWidget;
using gui::WidgetPtr;

namespace {

using Events = std::vector<std::wstring>;

// Logs the mouse events it gets and the child actions that reach it.
struct Recorder : CWidget {
    // Each Recorder is 100 by 100 at the origin and logs under its id before handing the event to
    // CWidget's routing, so a parent's entry comes before its children's.
    Recorder(Events& log, const std::wstring& id) : CWidget(id, 0, 0), log(log) { SetSize(100, 100); }
    bool OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast) override
    {
        log.push_back(GetId() + L":move");
        return CWidget::OnMouseMove(pos, modifiers, broadcast);
    }
    bool OnMouseDown(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override
    {
        log.push_back(GetId() + L":down");
        return CWidget::OnMouseDown(pos, button, modifiers, broadcast);
    }
    bool OnMouseUp(const misc::Vector<int>& pos, int button, int modifiers, bool broadcast) override
    {
        log.push_back(GetId() + L":up");
        return CWidget::OnMouseUp(pos, button, modifiers, broadcast);
    }
    bool OnMouseWheel(const misc::Vector<int>& pos, int delta, int modifiers, bool broadcast) override
    {
        log.push_back(GetId() + L":wheel");
        return CWidget::OnMouseWheel(pos, delta, modifiers, broadcast);
    }
    // Logs child actions rather than passing them on, which is how the box's press notice shows up
    // in the log.
    void OnChildAction(const std::wstring& action, CWidget* sender) override
    {
        log.push_back(GetId() + L":action " + action + L" from " + sender->GetId());
    }
    Events& log;
};

class ImageBoxTest : public test::ClipTest {
protected:
    ImageBoxTest()
    {
        gui::RegisterWidgetCreators();
        // Registers a 40 by 20 picture named frame filled with one colour value.
        app.AddImage("frame", 40, 20, 0xFF808080);
    }

    core::SettingsGroupPtr ParseXml(const std::string& xml)
    {
        auto settings = std::make_shared<core::CSettings>();
        // The XML declaration is prepended so callers pass just the element.
        const std::string text = "<?xml version=\"1.0\"?>" + xml;
        EXPECT_TRUE(settings->ParseXml(text.data(), text.size())) << xml;
        // The returned group is the tree's first child, so the tree is kept here for the fixture's
        // lifetime.
        m_Trees.push_back(settings);
        return settings->GetFirstChild();
    }

private:
    std::vector<std::shared_ptr<core::CSettings>> m_Trees;
};

}  // namespace

TEST_F(ImageBoxTest, ConstructedFromAnImageItTakesThePicturesSizeAsABox)
{
    const boost::intrusive_ptr<CImageBoxWidget> box(new CImageBoxWidget(L"frame", L"b", 0, 0));
    // The picture's 40 by 20 becomes the widget size, and the image is a box image whose rect
    // covers the whole widget.
    EXPECT_EQ(box->GetSize(), misc::Vector<float>(40, 20));
    EXPECT_EQ(box->GetImage().GetFlags(), CImage::FlagBoxImage);
    EXPECT_EQ(box->GetImage().GetRect(), misc::Rect<float>(0, 0, 40, 20));
    EXPECT_EQ(box->GetStretchMode(), CImageBoxWidget::StretchFit);
    box->SetSize(70, 30);
    // Resizing the widget stretches the frame rect to match.
    EXPECT_EQ(box->GetImage().GetRect(), misc::Rect<float>(0, 0, 70, 30));

    // An empty picture name gives no texture and a zero size.
    const boost::intrusive_ptr<CImageBoxWidget> empty(new CImageBoxWidget(L"", L"e", 0, 0));
    EXPECT_EQ(empty->GetImage().GetTexture(), nullptr);
    EXPECT_EQ(empty->GetSize(), misc::Vector<float>(0, 0));
}

TEST_F(ImageBoxTest, SendsOnMouseDownToItsParentAndSwallowsMovesAndWheels)
{
    Events log;
    const gui::BaseWindowPtr window(new gui::CBaseWindow(L"window"));
    window->SetSize(100, 100);
    const boost::intrusive_ptr<Recorder> parent(new Recorder(log, L"parent"));
    window->AddWidget(parent);
    const boost::intrusive_ptr<Recorder> behind(new Recorder(log, L"behind"));
    parent->AddWidget(behind);
    const boost::intrusive_ptr<CImageBoxWidget> box(new CImageBoxWidget(L"frame", L"box", 0, 0));
    // The box spans (10, 10) to (50, 30) in parent coordinates, so (20, 20) hits it while (80, 80)
    // misses it and still falls inside behind.
    box->SetOffset(10, 10);
    parent->AddWidget(box);
    // The box was added last yet comes first in the list, so it is tested before behind.
    ASSERT_EQ(parent->GetChildWidgets().front(), box);

    struct Case {
        const char* name;
        std::function<bool(const misc::Vector<int>&)> fire;
        bool consumed;
        Events expected;
    };
    // Over the box, a press is consumed and reported to the parent as the on_mouse_down child
    // action. Moves and wheels are consumed with nothing further logged, and releases go on to
    // behind unconsumed.
    const Case cases[] = {
        {"down",
         [&](const misc::Vector<int>& p) { return window->OnMouseDown(p, 0, 0, false); },
         true,
         {L"parent:down", L"parent:action on_mouse_down from box"}},
        {"move", [&](const misc::Vector<int>& p) { return window->OnMouseMove(p, 0, false); }, true, {L"parent:move"}},
        {"wheel",
         [&](const misc::Vector<int>& p) { return window->OnMouseWheel(p, 120, 0, false); },
         true,
         {L"parent:wheel"}},
        // Releases take the ordinary routing through the box to what lies behind it.
        {"up",
         [&](const misc::Vector<int>& p) { return window->OnMouseUp(p, 0, 0, false); },
         false,
         {L"parent:up", L"behind:up"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_EQ(c.fire(misc::Vector<int>(20, 20)), c.consumed);
        EXPECT_EQ(log, c.expected);
        // Beside the box the widget behind gets the event.
        log.clear();
        c.fire(misc::Vector<int>(80, 80));
        // Beside the box, the parent logs first and behind second.
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[1].rfind(L"behind:", 0), 0u);
    }
}

TEST_F(ImageBoxTest, DrawsItsChildrenFirstAndTheFrameOverThem)
{
    app.AddImage("dot", 8, 8, 0xFFFF0000);
    const boost::intrusive_ptr<CImageBoxWidget> box(new CImageBoxWidget(L"frame", L"box", 0, 0));
    const gui::WidgetPtr child(new gui::CImageWidget(L"dot", L"child", 0, 0));
    child->SetOffset(5, 5);
    box->AddWidget(child);
    box->SetSize(60, 30);

    ASSERT_TRUE(app.Renderer().BeginScene());
    // Records are cleared after BeginScene so that only the box's draws are counted.
    app.Device().ClearRecords();
    box->Draw(app.Renderer());
    // Flushed before reading so that the draws made by Draw are in the records.
    app.Renderer().GetStateCache().Flush();
    std::vector<misc::Rect<float>> draws;
    for (const auto& draw : app.Device().RecordsOf(platform::gfx::RecordingDevice::Call::DrawPrimitive)) {
        misc::Vector<float> low(1e9f, 1e9f), high(-1e9f, -1e9f);
        for (const auto& v : draw.vertices) {
            // Recorded vertex positions are half a pixel less than widget coordinates, so 0.5 is
            // added back. The running min and max give each draw's bounding rect.
            low = misc::Vector<float>(std::min(low.X, v.x + 0.5f), std::min(low.Y, v.y + 0.5f));
            high = misc::Vector<float>(std::max(high.X, v.x + 0.5f), std::max(high.Y, v.y + 0.5f));
        }
        draws.push_back(misc::Rect<float>::FromCorners(low, high));
    }
    app.Renderer().EndScene();
    ASSERT_GE(draws.size(), 2u);
    // The first draw is the child picture at its offset (5, 5) with its 8 by 8 size, so children
    // are drawn before the frame.
    EXPECT_EQ(draws.front(), misc::Rect<float>(5, 5, 8, 8));
    misc::Rect<float> frame = draws[1];
    // The remaining draws are joined into one bounding rect, which must cover the whole 60 by 30
    // widget.
    for (size_t i = 2; i < draws.size(); ++i)
        frame = misc::Rect<float>::FromCorners(
            misc::Vector<float>(std::min(frame.X, draws[i].X), std::min(frame.Y, draws[i].Y)),
            misc::Vector<float>(std::max(frame.X + frame.Width, draws[i].X + draws[i].Width),
                                std::max(frame.Y + frame.Height, draws[i].Y + draws[i].Height)));
    EXPECT_EQ(frame, misc::Rect<float>(0, 0, 60, 30));
}

TEST_F(ImageBoxTest, APressWithoutParentIsStillTaken)
{
    const boost::intrusive_ptr<CImageBoxWidget> box(new CImageBoxWidget(L"frame", L"box", 0, 0));
    // The press returns true even with no parent to notify.
    EXPECT_TRUE(box->OnMouseDown(misc::Vector<int>(1, 1), 0, 0, false));
}

TEST_F(ImageBoxTest, LoadsStyleFromTheTemplateAndContentFromTheElement)
{
    // plain holds frame_image and stretch as attributes, inset holds an insets child, and named
    // holds its insets inside a named_object.
    const core::SettingsGroupPtr templates = ParseXml(
        "<templates>"
        "<imagebox_template id=\"plain\" frame_image=\"frame\" stretch=\"no\"/>"
        "<imagebox_template id=\"inset\"><insets left=\"1\" top=\"2\" right=\"3\" bottom=\"4\"/></imagebox_template>"
        "<imagebox_template id=\"named\"><named_object name=\"insets\"><insets left=\"5\"/></named_object>"
        "</imagebox_template></templates>");
    struct Case {
        const char* element;
        misc::Vector<float> size;
        gui::Insets<float> insets;  // left, right, top, bottom
        int stretch;
        bool texture;
    };
    // Insets come from the template, while picture and stretch come only from the element. A
    // missing template is ignored, and an unknown picture leaves no texture and a zero size. Left
    // 1, top 2, right 3, bottom 4 become {1, 3, 2, 4} in left, right, top, bottom order.
    const Case cases[] = {
        {R"(<image_box_widget frame_image="frame"/>)", {40, 20}, {}, CImageBoxWidget::StretchFit, true},
        // Picture and stretch are element keys: a template holding them gives neither.
        {R"(<image_box_widget imagebox_template="plain"/>)", {0, 0}, {}, CImageBoxWidget::StretchFit, false},
        {R"(<image_box_widget imagebox_template="inset" frame_image="frame" stretch="fill"/>)",
         {40, 20},
         {1, 3, 2, 4},
         CImageBoxWidget::StretchFill,
         true},
        {R"(<image_box_widget imagebox_template="named" frame_image="frame" stretch="height"/>)",
         {40, 20},
         {5, 0, 0, 0},
         CImageBoxWidget::StretchHeight,
         true},
        {R"(<image_box_widget imagebox_template="missing" frame_image="frame" stretch="no"/>)",
         {40, 20},
         {},
         CImageBoxWidget::StretchNo,
         true},
        {R"(<image_box_widget frame_image="frame" stretch="width"/>)",
         {40, 20},
         {},
         CImageBoxWidget::StretchWidth,
         true},
        // Only the exact words count.
        {R"(<image_box_widget frame_image="frame" stretch="Fill"/>)", {40, 20}, {}, CImageBoxWidget::StretchFit, true},
        {R"(<image_box_widget frame_image="unknown"/>)", {0, 0}, {}, CImageBoxWidget::StretchFit, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        // The factory builds the widget from the element name registered in the fixture.
        const WidgetPtr widget = gui::WidgetFactory::Instance().Create(L"image_box_widget");
        auto* box = dynamic_cast<CImageBoxWidget*>(widget.get());
        ASSERT_NE(box, nullptr);
        box->Load(*ParseXml(std::string(c.element)), *templates);
        EXPECT_EQ(box->GetSize(), c.size);
        EXPECT_EQ(box->GetInsets(), c.insets);
        EXPECT_EQ(box->GetStretchMode(), c.stretch);
        EXPECT_EQ(box->GetImage().GetTexture() != nullptr, c.texture);
        EXPECT_EQ(box->GetImage().GetFlags(), CImage::FlagBoxImage);
        // Whatever is loaded, the image stays a box image whose rect is the widget's size.
        EXPECT_EQ(box->GetImage().GetRect(), misc::Rect<float>(0, 0, c.size.X, c.size.Y));
    }
}

TEST_F(ImageBoxTest, KeepsASizeItAlreadyHasAndReadsTheCommonKeys)
{
    const boost::intrusive_ptr<CImageBoxWidget> box(new CImageBoxWidget(L"", L"", 0, 0));
    // A width set before Load is kept and only the zero height is taken from the 40 by 20 picture,
    // giving 70 by 20.
    box->SetSize(70, 0);
    box->Load(*ParseXml(R"(<image_box_widget id="b" x="3" y="4" frame_image="frame"/>)"),
              *core::CSettingsGroup::Empty());
    EXPECT_EQ(box->GetId(), L"b");
    EXPECT_EQ(box->GetOffset(), misc::Vector<float>(3, 4));
    EXPECT_EQ(box->GetSize(), misc::Vector<float>(70, 20));
    EXPECT_EQ(box->GetImage().GetRect(), misc::Rect<float>(0, 0, 70, 20));
    // The box's own size keys come last and stretch the frame with the widget.
    box->Load(*ParseXml(R"(<image_box_widget frame_image="frame" width="90"/>)"), *core::CSettingsGroup::Empty());
    // width 90 overrides the kept 70, while the height stays 20.
    EXPECT_EQ(box->GetSize(), misc::Vector<float>(90, 20));
    EXPECT_EQ(box->GetImage().GetRect(), misc::Rect<float>(0, 0, 90, 20));
}

TEST_F(ImageBoxTest, BadInsetsRaiseTheConversionError)
{
    const core::SettingsGroupPtr templates =
        ParseXml(R"(<templates><imagebox_template id="t"><insets left="wide"/></imagebox_template></templates>)");
    const boost::intrusive_ptr<CImageBoxWidget> box(new CImageBoxWidget(L"", L"", 0, 0));
    // The inset value wide is not a number, so Load throws core::BadCast.
    EXPECT_THROW(box->Load(*ParseXml(R"(<image_box_widget imagebox_template="t"/>)"), *templates), core::BadCast);
}
