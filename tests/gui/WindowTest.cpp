#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "graphics/Image.h"
#include "graphics/TextRender.h"
#include "gui/ToolTipHelperWidget.h"
#include "gui/WidgetFactory.h"
#include "platform/graphics/RecordingDevice.h"
#include "platform/system/Folders.h"
#include "platform/system/Text.h"
#include "script/Lua.h"
#include "tests/gui/LoadFixtures.h"
#include "tests/gui/WindowFixture.h"

using namespace vorn;
using gui::CBaseWidget;
using gui::CLabelWidget;
using gui::CWidget;
using gui::CWindow;
using gui::WindowPtr;
using platform::gfx::RecordingDevice;

namespace {

using Window = gui::testing::WindowFixture;

std::string Text(const misc::Vector<float>& v)
{
    return std::to_string(int(v.X)) + "," + std::to_string(int(v.Y));
}

std::string Text(const gui::Insets<float>& i)
{
    return std::to_string(int(i.Left)) + " " + std::to_string(int(i.Right)) + " " + std::to_string(int(i.Top)) + " " +
           std::to_string(int(i.Bottom));
}

std::string Text(const gui::Insets<int>& i)
{
    return std::to_string(i.Left) + " " + std::to_string(i.Right) + " " + std::to_string(i.Top) + " " +
           std::to_string(i.Bottom);
}

std::string Text(const graphics::Color& c)
{
    return std::to_string(c.Alpha) + " " + std::to_string(c.Red) + " " + std::to_string(c.Green) + " " +
           std::to_string(c.Blue);
}

}  // namespace

TEST_F(Window, StyleKeysComeFromTheTemplateOnlyAndContentKeysFromTheElementOnly)
{
    lua::CLua state(L"gui_test_state", false);
    lua::CLua other(L"gui_other_state", false);
    // The template holds content keys, the element style keys: none of them counts.
    const WindowPtr fromTemplate = LoadWindow(
        R"(<window window_template="plain" open_sound="x" close_sound="x" show_effect="x" hide_effect="x"
                   background="tip" />)");
    EXPECT_EQ(fromTemplate->GetOpenSound(), L"open");
    EXPECT_EQ(fromTemplate->GetCloseSound(), L"close");
    EXPECT_EQ(fromTemplate->GetShowEffect(), L"fade_in");
    EXPECT_EQ(fromTemplate->GetHideEffect(), L"fade_out");
    EXPECT_EQ(Text(fromTemplate->GetInsets()), "1 2 3 4");
    EXPECT_EQ(Text(fromTemplate->GetSize()), "200,150");
    EXPECT_EQ(fromTemplate->GetScriptState(), nullptr);
    EXPECT_EQ(fromTemplate->GetActionScript(), "");
    EXPECT_EQ(fromTemplate->GetOverloadTable(), "");
    EXPECT_TRUE(fromTemplate->IsCanDrag());

    const WindowPtr fromElement = LoadWindow(
        R"(<window window_template="plain" lua="gui_other_state" on_action_script="OnAction"
                   lua_overload_table="Menu" moveable="false" />)");
    EXPECT_EQ(fromElement->GetScriptState(), &other);
    EXPECT_EQ(fromElement->GetActionScript(), "OnAction");
    EXPECT_EQ(fromElement->GetOverloadTable(), "Menu");
    EXPECT_FALSE(fromElement->IsCanDrag());
}

TEST_F(Window, MoveableOtherThanTrueStopsDraggingAndAnUnknownStateStaysNull)
{
    struct Case {
        const char* attributes;
        bool canDrag;
    };
    const Case cases[] = {{"", true},
                          {R"(moveable="true")", true},
                          {R"(moveable="false")", false},
                          {R"(moveable="yes")", false},
                          {R"(moveable="")", false}};
    for (const Case& c : cases) {
        const WindowPtr window = LoadWindow(std::string(R"(<window lua="no_such_state" )") + c.attributes + " />");
        EXPECT_EQ(window->IsCanDrag(), c.canDrag) << c.attributes;
        EXPECT_EQ(window->GetScriptState(), nullptr);
    }
}

TEST_F(Window, TakesItsSizeFromTheBackgroundWhichThenFollowsIt)
{
    const WindowPtr window = LoadWindow(R"(<window window_template="plain" x="7" y="9" />)");
    ASSERT_TRUE(window->GetBackground());
    gui::CImageWidget& background = *window->GetBackground();
    EXPECT_EQ(Text(window->GetOffset()), "7,9");
    EXPECT_EQ(Text(window->GetSize()), "200,150");
    EXPECT_EQ(Text(window->GetPreferredSize()), "200,150");
    EXPECT_EQ(Text(background.GetSize()), "200,150");
    EXPECT_EQ(background.GetParentWidget(), window.get());
    EXPECT_EQ(background.GetAnchors(),
              CWidget::AnchorLeft | CWidget::AnchorRight | CWidget::AnchorTop | CWidget::AnchorBottom);
    EXPECT_EQ(background.GetImage().GetFlags(), graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);

    window->SetSize(300, 220);
    EXPECT_EQ(Text(background.GetSize()), "300,220");
    EXPECT_EQ(Text(window->GetPreferredSize()), "200,150");

    // Without a template the background has no picture and no size.
    const WindowPtr bare = LoadWindow(R"(<window window_template="none" />)");
    ASSERT_TRUE(bare->GetBackground());
    EXPECT_EQ(Text(bare->GetSize()), "0,0");
    EXPECT_EQ(Text(bare->GetPreferredSize()), "0,0");
}

TEST_F(Window, LaidOutChildrenGrowItBeyondItsBackground)
{
    gui::testing::RegisterTestWidgets();
    const WindowPtr window =
        LoadWindow(R"(<window window_template="plain"><test_widget width="300" height="20" /></window>)");
    window->UpdateLayout();
    EXPECT_EQ(Text(window->GetSize()), "303,150");
    EXPECT_EQ(Text(window->GetBackground()->GetSize()), "303,150");
}

TEST_F(Window, ConstructedFromASpriteTakesItsSize)
{
    const graphics::CImage sprite(L"tip");
    const WindowPtr window(new CWindow(sprite, L"dialog"));
    EXPECT_EQ(window->GetId(), L"dialog");
    EXPECT_EQ(Text(window->GetSize()), "12,12");
    ASSERT_TRUE(window->GetBackground());
    EXPECT_EQ(window->GetBackground()->GetImage().GetTexture(), sprite.GetTexture());
    EXPECT_FALSE(window->GetToolTipLabel());

    const WindowPtr empty(new CWindow);
    EXPECT_EQ(empty->GetId(), L"");
    EXPECT_FALSE(empty->GetBackground());
    EXPECT_EQ(Text(empty->GetPreferredSize()), "0,0");
    empty->ShowToolTip(misc::Vector<float>(5, 5), L"abc");
    empty->HideToolTip();
}

TEST_F(Window, TemplateVariantsOfTheToolTip)
{
    using Flags = graphics::CTextRender::Flags;
    // No label template: no tool tip at all.
    const WindowPtr none = LoadWindow(R"(<window window_template="plain" />)");
    EXPECT_FALSE(none->GetToolTipLabel());
    EXPECT_FALSE(none->GetToolTipBackground());

    // A label only: centred at the top whatever the template says, no width,
    // no insets; its own load still reads the word break from the template.
    const WindowPtr labelOnly = LoadWindow(R"(<window window_template="label_only" />)");
    ASSERT_TRUE(labelOnly->GetToolTipLabel());
    CLabelWidget& label = *labelOnly->GetToolTipLabel();
    EXPECT_FALSE(labelOnly->GetToolTipBackground());
    EXPECT_EQ(label.GetFlags(), CBaseWidget::FlagHidden);
    EXPECT_EQ(label.GetJustificationFlags(), unsigned(Flags::TextRenderHCenter | Flags::TextRenderTop));
    EXPECT_NE(label.GetFont(), nullptr);
    EXPECT_EQ(Text(label.GetSize()), "0,0");
    EXPECT_EQ(Text(labelOnly->GetToolTipInsets()), "0 0 0 0");
    EXPECT_EQ(Text(label.GetColor()), "255 10 20 30");
    EXPECT_EQ(Text(label.GetBkColor()), "128 1 2 3");
    EXPECT_TRUE(label.GetWordBreak());
    EXPECT_EQ(label.GetParentWidget(), nullptr);

    // With a background: the insets (truncated, empty as 0), the
    // justification, the word break and the width.
    const WindowPtr wrapping = LoadWindow(R"(<window window_template="wrapping" />)");
    ASSERT_TRUE(wrapping->GetToolTipLabel());
    ASSERT_TRUE(wrapping->GetToolTipBackground());
    const CLabelWidget& wrapped = *wrapping->GetToolTipLabel();
    EXPECT_EQ(Text(wrapping->GetToolTipInsets()), "-6 2 0 0");
    EXPECT_EQ(wrapped.GetJustificationFlags(), unsigned(Flags::TextRenderLeft | Flags::TextRenderBottom));
    EXPECT_TRUE(wrapped.GetWordBreak());
    EXPECT_EQ(int(wrapped.GetSize().X), 50);
    EXPECT_EQ(wrapping->GetToolTipBackground()->GetImage().GetFlags(), graphics::CImage::FlagBoxImage);
    EXPECT_EQ(wrapping->GetToolTipBackground()->GetParentWidget(), nullptr);
    EXPECT_EQ(Text(wrapped.GetColor()), "255 10 20 30");

    const WindowPtr plainBackground = LoadWindow(R"(<window window_template="with_background" />)");
    const CLabelWidget& centred = *plainBackground->GetToolTipLabel();
    EXPECT_EQ(Text(plainBackground->GetToolTipInsets()), "-5 -5 -5 -5");
    EXPECT_EQ(centred.GetJustificationFlags(), unsigned(Flags::TextRenderHCenter | Flags::TextRenderVCenter));
    EXPECT_FALSE(centred.GetWordBreak());
    EXPECT_EQ(Text(centred.GetColor()), "255 255 255 255");
}

TEST_F(Window, ToolTipIsCentredBelowThePointAndKeptInsideTheWindow)
{
    struct Case {
        const char* window;
        float x, y;
        const char* label;
    };
    // "abc" is 30 x 20; the window is 200 x 150; the background reaches 5
    // beyond the label on every side.
    const Case cases[] = {
        {"tip_only", 100, 40, "85,40"},          {"tip_only", 195, 40, "170,40"},
        {"tip_only", 5, 140, "0,130"},           {"with_background", 100, 40, "85,40"},
        {"with_background", 195, 40, "165,40"},  {"with_background", 5, -3, "5,5"},
        {"with_background", 100, 140, "85,125"},
    };
    for (const Case& c : cases) {
        const WindowPtr window = LoadWindow(std::string(R"(<window window_template=")") + c.window + R"(" />)");
        window->ShowToolTip(misc::Vector<float>(c.x, c.y), L"abc");
        const CLabelWidget& label = *window->GetToolTipLabel();
        EXPECT_EQ(label.GetFlags(), 0);
        EXPECT_EQ(label.GetText(), L"abc");
        EXPECT_EQ(Text(label.GetSize()), "30,20");
        EXPECT_EQ(Text(label.GetOffset()), c.label) << c.window << " " << c.x << "," << c.y;
        window->HideToolTip();
        EXPECT_EQ(label.GetFlags(), CBaseWidget::FlagHidden);
    }
}

TEST_F(Window, NegativeInsetsPutTheLabelInsideItsBackground)
{
    const WindowPtr window = LoadWindow(R"(<window window_template="with_background" />)");
    window->ShowToolTip(misc::Vector<float>(100, 40), L"abc");
    window->Update();
    const gui::CImageWidget& background = *window->GetToolTipBackground();
    EXPECT_EQ(Text(window->GetToolTipLabel()->GetOffset()), "85,40");
    EXPECT_EQ(Text(background.GetOffset()), "80,35");
    EXPECT_EQ(Text(background.GetSize()), "40,30");
}

TEST_F(Window, UpdatesTheToolTipLabelSoItsScaleShapesTheBackground)
{
    const WindowPtr window = LoadWindow(R"(<window window_template="scaled" />)");
    const CLabelWidget& label = *window->GetToolTipLabel();
    EXPECT_FLOAT_EQ(label.GetFontScale(), 2.0f);
    window->ShowToolTip(misc::Vector<float>(100, 40), L"abc");
    window->Update();
    EXPECT_FLOAT_EQ(label.GetRotation().m00, 2.0f);
    EXPECT_EQ(Text(window->GetToolTipBackground()->GetSize()), "60,40");
}

TEST_F(Window, DrawsTheToolTipOverItsContentOnlyWhileShown)
{
    const WindowPtr window = LoadWindow(R"(<window window_template="with_background" />)");
    graphics::CRenderer& renderer = app.Renderer();
    const auto draws = [&] {
        EXPECT_TRUE(renderer.BeginScene());
        app.Recorder().ClearRecords();
        window->Draw(renderer);
        EXPECT_TRUE(renderer.EndScene());
        std::vector<std::string> boxes;
        for (const RecordingDevice::Record& draw : app.Recorder().RecordsOf(RecordingDevice::Call::DrawPrimitive)) {
            float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
            for (const auto& v : draw.vertices) {
                x0 = std::min(x0, v.x + 0.5f);
                y0 = std::min(y0, v.y + 0.5f);
                x1 = std::max(x1, v.x + 0.5f);
                y1 = std::max(y1, v.y + 0.5f);
            }
            boxes.push_back(Text(misc::Vector<float>(x0, y0)) + " " + Text(misc::Vector<float>(x1, y1)));
        }
        return boxes;
    };
    const std::vector<std::string> hidden = draws();
    ASSERT_FALSE(hidden.empty());
    EXPECT_EQ(hidden.back(), "0,0 200,150");

    window->ShowToolTip(misc::Vector<float>(100, 40), L"abc");
    window->Update();
    const std::vector<std::string> shown = draws();
    ASSERT_EQ(shown.size(), hidden.size() + 2);
    EXPECT_EQ(shown[shown.size() - 2], "80,35 120,65");
    EXPECT_EQ(shown.back(), "85,40 115,60");
}

TEST_F(Window, LoadsTheDemoMenuAsItsFilesIntend)
{
    platform::SetCurrentFolder(std::string(VORN_SOURCE_DIR) + "/demo");
    gui::RegisterWidgetCreators();
    const auto load = [](const wchar_t* name) {
        auto settings = std::make_shared<core::CSettings>();
        EXPECT_TRUE(settings->LoadXml(name)) << platform::WideToUtf8(name);
        return settings;
    };
    app.Resources().LoadResources(load(L"properties/resources.xml"));
    app.Resources().LoadResources(load(L"properties/fonts.xml"));
    const auto templatesFile = load(L"properties/guitemplates.xml");
    const auto guiFile = load(L"properties/gui.xml");
    const core::SettingsGroupPtr element = guiFile->GetChildByAttribute(L"window", L"id", L"main_menu", true);

    const WindowPtr window(new CWindow);
    window->Load(*element, *templatesFile->GetFirstChild());
    EXPECT_EQ(window->GetId(), L"main_menu");
    EXPECT_EQ(Text(window->GetOffset()), "166,140");
    EXPECT_FALSE(window->IsCanDrag());
    EXPECT_EQ(Text(window->GetInsets()), "18 18 18 18");
    ASSERT_TRUE(window->GetBackground());
    EXPECT_EQ(window->GetBackground()->GetImage().GetTexture(), app.Resources().GetTexture(L"gui_window"));
    EXPECT_EQ(Text(window->GetPreferredSize()), "240,180");

    ASSERT_TRUE(window->GetToolTipLabel());
    ASSERT_TRUE(window->GetToolTipBackground());
    const CLabelWidget& tip = *window->GetToolTipLabel();
    EXPECT_EQ(window->GetToolTipBackground()->GetImage().GetTexture(), app.Resources().GetTexture(L"gui_tool_tip"));
    EXPECT_EQ(tip.GetFont(), app.Resources().GetFont(L"white_font_16"));
    EXPECT_NE(tip.GetFont(), nullptr);
    EXPECT_EQ(Text(window->GetToolTipInsets()), "-8 -8 -3 -3");
    using Flags = graphics::CTextRender::Flags;
    EXPECT_EQ(tip.GetJustificationFlags(), unsigned(Flags::TextRenderHCenter | Flags::TextRenderVCenter));
    EXPECT_FALSE(tip.GetWordBreak());
    EXPECT_EQ(Text(tip.GetColor()), "255 255 236 190");

    const gui::WidgetPtr play = window->GetWidget(L"play", true);
    ASSERT_TRUE(play);
    const gui::WidgetPtr helper = play->GetWidget(L"ToolTipHelperWidget", false);
    ASSERT_TRUE(helper);
    EXPECT_EQ(static_cast<gui::CToolTipHelperWidget&>(*helper).GetText(), L"A new game from the first level");
    EXPECT_FALSE(window->GetWidget(L"quit", true)->GetWidget(L"ToolTipHelperWidget", false));

    // The tip for the play button sits in its background 8 from the sides and 3 from the top.
    window->UpdateLayout();
    EXPECT_EQ(Text(helper->GetSize()), Text(play->GetSize()));
    EXPECT_GT(play->GetSize().X, 0);
    window->ShowToolTip(misc::Vector<float>(200, 100), L"A new game from the first level");
    window->Update();
    const misc::Vector<float> label = tip.GetOffset();
    const misc::Vector<float> back = window->GetToolTipBackground()->GetOffset();
    EXPECT_EQ(int(label.X - back.X), 8);
    EXPECT_EQ(int(label.Y - back.Y), 3);
    EXPECT_EQ(int(window->GetToolTipBackground()->GetSize().X - tip.GetSize().X), 16);
}
