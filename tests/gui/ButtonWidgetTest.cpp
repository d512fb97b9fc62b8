/*
 * Tests CButtonWidget on the WidgetTest fixture: state pictures cut from a four-frame strip, the
 * actions sent for scripted mouse input, sounds, the disabled state, fade timing, which attributes
 * come from the template or the element, the cursor, load cycles, timer ownership and the widget
 * factory. The fixture builds the strip texture and sounds once. Load parses a template group and
 * an element and loads a fresh button from them, and Place puts the button at (10, 20) in the
 * root. Run replays mouse events, while Shown and Actions read back the visible pictures and the
 * actions sent since the last read.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/SettingsGroup.h"
#include "core/Timer.h"
#include "graphics/Image.h"
#include "gui/ButtonWidget.h"
#include "gui/Cursor.h"
#include "gui/ImageWidget.h"
#include "gui/LabelWidget.h"
#include "gui/WidgetFactory.h"
#include "tests/gui/WidgetFixture.h"

using namespace vorn;
using graphics::Color;
using gui::ButtonWidgetPtr;
using gui::CButtonWidget;
using gui::CCursor;
using gui::CImageWidget;
using test::WidgetTest;

namespace {

// Buttons on a 400 x 50 strip (normal, over, pressed, disabled from the
// left), inside the root at (10, 20).
class ButtonWidget : public WidgetTest {
protected:
    ButtonWidget()
    {
        // One colour per quarter; a 400 pixel wide strip gives each of the four states a 100 x 50
        // picture.
        Strip("strip", 400, 50, {0xFF000011, 0xFF000022, 0xFF000033, 0xFF000044});
        AddSound("click");
        AddSound("over");
        AddSound("nope");
        // Registers the widget creators used by the factory test and by templates that hold nested
        // widget elements.
        gui::RegisterWidgetCreators();
    }

    // A button loaded from an element (attributes as written) with the
    // template "t" (attributes as written) and a label template "l".
    ButtonWidgetPtr Load(const std::string& attributes, const std::string& templateAttributes)
    {
        const core::SettingsGroupPtr templates = Parse("<GUITemplates><button_template id=\"t\" " + templateAttributes +
                                                       "/><label_template id=\"l\" font=\"f\"/></GUITemplates>");
        const core::SettingsGroupPtr element =
            Parse("<button_widget id=\"b\" button_template=\"t\" " + attributes + "/>");
        // The button starts with no image or id, so everything it ends up with comes from Load.
        ButtonWidgetPtr button(new CButtonWidget(graphics::CImage(), nullptr, L"", 0, 0));
        button->Load(*element, *templates);
        return button;
    }
    ButtonWidgetPtr Place(const ButtonWidgetPtr& button)
    {
        button->SetOffset(10, 20);
        root->AddWidget(button);
        return button;
    }

    // Runs a script of mouse events at root points: "mx,y" move, "dx,y"
    // press, "ux,y" release, "cx,y" double click.
    void Run(const std::string& script)
    {
        std::istringstream in(script);
        std::string step;
        while (in >> step) {
            int x = 0, y = 0;
            // Parsing starts after the letter; a step without two comma-separated numbers fails
            // the test.
            ASSERT_EQ(std::sscanf(step.c_str() + 1, "%d,%d", &x, &y), 2) << step;
            switch (step[0]) {
                case 'm': Move(x, y); break;
                case 'd': Down(x, y); break;
                case 'u': Up(x, y); break;
                case 'c': DoubleClick(x, y); break;
                default: FAIL() << step;
            }
        }
    }

    // The state pictures drawn now, front first, each with its alpha:
    // "N255 O0" ("-" for none).
    static std::string Shown(const CButtonWidget& button)
    {
        // The state number 0 to 3 indexes this string, giving N, O, P or D.
        static const char names[] = "NOPD";
        std::string shown;
        // Children are walked front to back and hidden ones are skipped, so a replaced picture
        // left in the list never shows up.
        for (const gui::WidgetPtr& child : button.GetChildWidgets()) {
            if (child->HasFlags(gui::CBaseWidget::FlagHidden)) continue;
            for (int state = 0; state < 4; ++state) {
                if (child.get() != button.GetStateImage(state).get()) continue;
                if (!shown.empty()) shown += " ";
                shown += names[state] + std::to_string(child->GetColor().Alpha);
            }
        }
        return shown.empty() ? "-" : shown;
    }

    std::string Actions()
    {
        std::string text;
        for (const std::wstring& action : root->actions)
            text += (text.empty() ? "" : " ") + platform::WideToUtf8(action);
        // Clearing here makes each call report only the actions sent since the previous call.
        root->actions.clear();
        return text.empty() ? "-" : text;
    }
};

}  // namespace

TEST_F(ButtonWidget, StripGivesFourStatePicturesOfAQuarterEachAndTheButtonSize)
{
    ButtonWidgetPtr button(new CButtonWidget(graphics::CImage(L"strip"), nullptr, L"b", 0, 0));
    // The button takes one quarter of the strip: 400 / 4 = 100 wide, by the full 50 high.
    EXPECT_EQ(button->GetSize(), misc::Vector<float>(100, 50));
    for (int state = 0; state < 4; ++state) {
        const gui::ImageWidgetPtr& picture = button->GetStateImage(state);
        ASSERT_TRUE(picture) << state;
        EXPECT_EQ(picture->GetSize(), misc::Vector<float>(100, 50)) << state;
        // State s reads from x = s * 100, so the pressed picture (2) is cut from 200..299.
        EXPECT_EQ(picture->GetImage().GetSourceRect(), misc::Rect<int>(state * 100, 0, 100, 50)) << state;
        EXPECT_EQ(picture->GetImage().GetRect(), misc::Rect<float>(0, 0, 100, 50)) << state;
        EXPECT_EQ(picture->GetImage().GetFlags(), graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
        EXPECT_EQ(picture->GetAnchors(), 15) << state;
        EXPECT_TRUE(picture->HasFlags(gui::CBaseWidget::FlagDisabled)) << state;
    }
    // Front first: normal, over, pressed, disabled; a new button shows its normal picture.
    ASSERT_EQ(button->GetChildWidgets().size(), 4u);
    for (int state = 0; state < 4; ++state)
        EXPECT_EQ(button->GetChildWidgets()[size_t(state)], button->GetStateImage(state));
    button->Update();
    // Only the normal and over pictures are visible, with over at alpha 0 behind normal.
    EXPECT_EQ(Shown(*button), "N255 O0");
    // Stretched with the button, each quarter still fills it.
    button->SetSize(300, 60);
    // Each picture's rect follows the button's size rather than keeping the 100 x 50 quarter.
    EXPECT_EQ(button->GetStateImage(2)->GetImage().GetRect(), misc::Rect<float>(0, 0, 300, 60));
}

TEST_F(ButtonWidget, PressedIsSentForAReleaseInsideAfterAPressOnly)
{
    // The button covers root x 10..109, y 20..69.
    struct Case {
        const char* script;
        const char* actions;
    } cases[] = {
        {"m20,30 d20,30 m300,30 m20,30 u20,30", "b:overed b:pressed"},
        {"m20,30 d20,30 m300,30 u300,30", "b:overed"},
        {"m20,30 u20,30", "b:overed"},
        {"m300,30 d300,30 m20,30 u20,30", "b:overed"},
        {"m20,30 d20,30 u20,30 c20,30 u20,30", "b:overed b:pressed b:pressed"},
        {"m20,30 m300,30 m20,30", "b:overed b:lost_over b:overed"},
        {"m20,30 d20,30 m300,30 m20,30 m300,30", "b:overed"},
    };
    // Pressed needs both the press and the release inside; leaving and coming back before release
    // still counts, and a double click acts as a new press. While the button is held, leaving
    // sends no lost_over.
    for (const Case& c : cases) {
        Place(Load("", "image=\"strip\""));
        Run(c.script);
        EXPECT_EQ(Actions(), c.actions) << c.script;
        // Clearing the root lets each case start with a freshly loaded button.
        root->RemoveAllWidgets();
    }
}

TEST_F(ButtonWidget, PressAndOverSoundsPlayWithTheSoundTypesDefaults)
{
    ButtonWidgetPtr button = Place(
        Load("", "image=\"strip\" sound_on_press=\"click\" sound_on_over=\"over\" sound_on_disabled_press=\"nope\""));
    Run("m20,30");
    EXPECT_EQ(TakeStarted(), std::vector<std::string>{"over"});
    Run("m30,30 d30,30 u30,30");
    EXPECT_EQ(TakeStarted(), std::vector<std::string>{"click"});
    Run("m300,30 m20,30");
    EXPECT_EQ(TakeStarted(), std::vector<std::string>{"over"});
    // A type's own volume applies: every number passed is -2.
    ASSERT_TRUE(app.Audio().SetVolume(L"click", 40, 0, 0));
    app.AudioRecorder().ClearRecords();
    Run("d30,30 u30,30");
    int volume = -1;
    // Only the last SetAttributes record is kept, which belongs to the click played by this press.
    for (const auto& record : app.AudioRecorder().RecordsOf(platform::audio::RecordingAudio::Call::SetAttributes))
        volume = record.volume;
    EXPECT_EQ(volume, 40);
}

TEST_F(ButtonWidget, DisabledStateShowsItsPictureOnlyAndPlaysTheDisabledPressSound)
{
    ButtonWidgetPtr button = Place(Load("disabled=\"true\"",
                                        "image=\"strip\" sound_on_press=\"click\" sound_on_over=\"over\" "
                                        "sound_on_disabled_press=\"nope\""));
    EXPECT_EQ(button->GetButtonState(), CButtonWidget::StateDisabled);
    // The state, not the flag: the button still gets its events.
    EXPECT_FALSE(button->HasFlags(gui::CBaseWidget::FlagDisabled));
    // After a frame the disabled picture alone is visible, fully opaque.
    Frame(20);
    EXPECT_EQ(Shown(*button), "D255");
    // A release reaches the button in both passes; the sound plays once.
    Run("m20,30 d20,30 u20,30 m300,30 d300,30 u300,30");
    // A disabled button sends no actions, plays only the disabled-press sound, and leaves the
    // cursor as the pointer.
    EXPECT_EQ(Actions(), "-");
    EXPECT_EQ(TakeStarted(), std::vector<std::string>{"nope"});
    EXPECT_EQ(CCursor::Instance().GetCursor(), CCursor::CursorPointer);
    Frame(20);
    EXPECT_EQ(Shown(*button), "D255");

    // Re-enabling returns the button to the normal state with the normal picture in front again.
    button->DisableButton(false);
    Frame(20);
    EXPECT_EQ(button->GetButtonState(), CButtonWidget::StateNormal);
    EXPECT_EQ(Shown(*button), "N255 O0");
    Run("m20,30 d20,30 u20,30");
    EXPECT_EQ(Actions(), "b:overed b:pressed");
    EXPECT_EQ(TakeStarted(), (std::vector<std::string>{"over", "click"}));
}

TEST_F(ButtonWidget, FadeTimeZeroSwitchesPicturesAtOnce)
{
    ButtonWidgetPtr button = Place(Load("", "image=\"strip\" image_fade_time=\"0\""));
    struct Step {
        const char* script;
        const char* shown;
    } steps[] = {
        {"", "N255 O0"},       {"m20,30", "N0 O255"}, {"d20,30", "O0 P255"},  {"m300,30", "O255 P0"},
        {"m20,30", "O0 P255"}, {"u20,30", "N0 O255"}, {"m300,30", "N255 O0"},
    };
    // With no fade, each step fully swaps which of the front pair is opaque after one 1 ms frame.
    for (const Step& s : steps) {
        Run(s.script);
        Frame(1);
        EXPECT_EQ(Shown(*button), s.shown) << s.script;
    }
}

TEST_F(ButtonWidget, FadeOf200FadesTheNormalPictureOutAndBackInByTheTimer)
{
    ButtonWidgetPtr button = Place(Load("", "image=\"strip\" image_fade_time=\"200\""));
    // Away long enough: the timer stands at the fade's end.
    for (int i = 0; i < 5; ++i) Frame(50);
    EXPECT_EQ(Shown(*button), "N255 O0");
    struct Step {
        const char* script;
        double ms;
        const char* shown;
    } steps[] = {
        {"m20,30", 50, "N191 O255"}, {"", 50, "N127 O255"},  {"", 100, "N0 O255"}, {"", 100, "N0 O255"},
        {"m300,30", 50, "N63 O255"}, {"", 100, "N191 O255"}, {"", 50, "N255 O0"},
    };
    // Alpha follows elapsed time over 200 ms and is truncated: 50 ms gives 255 * 0.75 = 191, 100
    // ms gives 127, and 200 ms gives 0. Leaving fades back: 50 ms gives 63, 150 ms gives 191, and
    // at 200 ms over is hidden again.
    for (const Step& s : steps) {
        Run(s.script);
        Frame(s.ms);
        EXPECT_EQ(Shown(*button), s.shown) << s.script << " +" << s.ms;
    }
}

TEST_F(ButtonWidget, LabelColourFadesWithThePictures)
{
    ButtonWidgetPtr button = Place(Load("text=\"play\"",
                                        "image=\"strip\" image_fade_time=\"200\" label_template=\"l\" "
                                        "color_normal=\"#255 200 0 0\" color_over=\"#255 0 200 100\""));
    for (int i = 0; i < 5; ++i) Frame(50);
    EXPECT_EQ(button->GetLabel()->GetColor(), Color(200, 0, 0, 255));
    Run("m20,30");
    Frame(50);
    // f = 0.75: 200 + (0 - 200) * 0.25 = 150.
    EXPECT_EQ(button->GetLabel()->GetColor(), Color(150, 50, 25, 255));
    Frame(100);
    Frame(100);
    // After 250 ms in all the fade is complete and the label holds the full over colour.
    EXPECT_EQ(button->GetLabel()->GetColor(), Color(0, 200, 100, 255));
}

TEST_F(ButtonWidget, TemplateGivesStyleAndTheElementGivesContent)
{
    // Keys given in the wrong place are not read.
    ButtonWidgetPtr button =
        Place(Load("text=\"play\" image=\"glyphs\" image_fade_time=\"200\" sound_on_over=\"click\" "
                   "label_template=\"none\" color_over=\"#255 1 2 3\"",
                   "image=\"strip\" sound_on_over=\"over\" label_template=\"l\" color_over=\"#255 9 8 7\" "
                   "text=\"quit\" disabled=\"true\""));
    // The 400 x 50 texture shows the template's strip was used, not the element's "glyphs".
    EXPECT_EQ(button->GetStateImage(0)->GetImage().GetTextureSize(), misc::Vector<int>(400, 50));
    // The element's fade time is ignored, and the template gives none, so it stays 0.
    EXPECT_EQ(button->GetFadeTime(), 0);
    ASSERT_TRUE(button->GetLabel());
    EXPECT_EQ(button->GetLabel()->GetFont(), Font());
    // Text is content, so the element's "play" wins over the template's "quit".
    EXPECT_EQ(button->GetText(), L"play");
    // The template's disabled attribute is not read, so the button stays normal.
    EXPECT_EQ(button->GetButtonState(), CButtonWidget::StateNormal);
    Run("m20,30");
    EXPECT_EQ(TakeStarted(), std::vector<std::string>{"over"});
    Frame(1);
    // The over colour comes from the template, not the element's #255 1 2 3.
    EXPECT_EQ(button->GetLabel()->GetColor(), Color(9, 8, 7, 255));
    // The label is in front of the pictures and stretches with the button.
    EXPECT_EQ(button->GetChildWidgets().front(), gui::WidgetPtr(button->GetLabel()));
    // The label's 100 x 50 matches the button's size.
    EXPECT_EQ(button->GetLabel()->GetSize(), misc::Vector<float>(100, 50));
}

TEST_F(ButtonWidget, ImageNamingNoTextureSizesTheButtonFromItsLabelAlone)
{
    ButtonWidgetPtr button = Load("text=\"play\"", "image=\"missing\" label_template=\"l\"");
    for (int state = 0; state < 4; ++state) EXPECT_FALSE(button->GetStateImage(state)) << state;
    // With no texture, the size comes only from the label showing "play" in font f.
    EXPECT_EQ(button->GetSize(), misc::Vector<float>(40, 20));
    // No state pictures were made, so the label is the only child.
    EXPECT_EQ(button->GetChildWidgets().size(), 1u);
}

TEST_F(ButtonWidget, HandCursorInsideAndThePointerAfterLeaving)
{
    Place(Load("", "image=\"strip\""));
    Run("m20,30");
    EXPECT_EQ(CCursor::Instance().GetCursor(), CCursor::CursorHand);
    // Point (109, 69) is the last pixel inside the button (10 + 100 - 1, 20 + 50 - 1), and x 110
    // is just outside.
    Run("m109,69");
    EXPECT_EQ(CCursor::Instance().GetCursor(), CCursor::CursorHand);
    Run("m110,30");
    EXPECT_EQ(CCursor::Instance().GetCursor(), CCursor::CursorPointer);
}

TEST_F(ButtonWidget, ReplacedStatePicturesStayHiddenInTheChildList)
{
    ButtonWidgetPtr button(new CButtonWidget(graphics::CImage(L"strip"), nullptr, L"b", 0, 0));
    std::vector<gui::ImageWidgetPtr> old;
    for (int state = 0; state < 4; ++state) old.push_back(button->GetStateImage(state));
    const core::SettingsGroupPtr templates =
        Parse(R"(<GUITemplates><button_template id="t" image="strip"/></GUITemplates>)");
    button->Load(*Parse(R"(<button_widget button_template="t"/>)"), *templates);
    Place(button);
    // Loading again adds four new pictures while the four old ones stay in the list, giving eight.
    EXPECT_EQ(button->GetChildWidgets().size(), 8u);
    // A press, a leave and a release push the button through its states; the old pictures must
    // stay hidden all the same.
    Run("m20,30 d20,30 m300,30 u300,30 m301,30");
    Frame(20);
    for (const gui::ImageWidgetPtr& picture : old) {
        EXPECT_NE(picture, button->GetStateImage(0));
        EXPECT_TRUE(picture->HasFlags(gui::CBaseWidget::FlagHidden));
    }
    EXPECT_EQ(Shown(*button), "N255 O0");
}

TEST_F(ButtonWidget, TemplateHoldingAButtonOfTheSameTemplateIsRefusedAsALoadCycle)
{
    const core::SettingsGroupPtr templates =
        Parse(R"(<GUITemplates><button_template id="t" image="strip" label_template="l">)"
              R"(<button_widget id="inner" button_template="t"/></button_template>)"
              R"(<label_template id="l" font="f"/></GUITemplates>)");
    ButtonWidgetPtr button(new CButtonWidget(graphics::CImage(), nullptr, L"", 0, 0));
    button->Load(*Parse(R"(<button_widget id="outer" button_template="t" text="ab"/>)"), *templates);
    // Exactly one message is logged: the template skipped when it is met again inside itself.
    const std::vector<std::wstring> log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], L"gui/30: Element \"button_template\" (id \"t\") skipped while loading widget \"\": it is already "
                      L"being loaded");
    // The inner button loaded once, into the outer label; its own label stayed empty.
    const gui::WidgetPtr inner = button->GetWidget(L"inner", true);
    ASSERT_TRUE(inner);
    // The inner button was loaded under the outer button's label, and its own label was given no
    // font.
    EXPECT_EQ(inner->GetParentWidget(), button->GetLabel().get());
    EXPECT_EQ(static_cast<CButtonWidget&>(*inner).GetLabel()->GetFont(), nullptr);
}

TEST_F(ButtonWidget, FadeTimerIsRemovedWithTheButton)
{
    core::CTimer* timer = nullptr;
    {
        ButtonWidgetPtr button = Load("", "image=\"strip\"");
        // The pointer is only compared after the button goes, never dereferenced.
        timer = button->GetFadeTimer();
        ASSERT_TRUE(timer);
        EXPECT_TRUE(app.GetTimeManager().IsOwnedWithin(timer));
    }
    // Destroying the button when the scope ends must also remove its fade timer from the time
    // manager.
    EXPECT_FALSE(app.GetTimeManager().IsOwnedWithin(timer));
}

TEST_F(ButtonWidget, FactoryMakesEmptyButtonsLabelsAndImages)
{
    for (const wchar_t* name : {L"label_widget", L"image_widget", L"button_widget"}) {
        const gui::WidgetPtr made = gui::WidgetFactory::Instance().Create(name);
        ASSERT_TRUE(made) << platform::WideToUtf8(name);
        EXPECT_EQ(made->GetSize(), misc::Vector<float>(0, 0));
        EXPECT_EQ(made->GetId(), L"");
    }
    // Registering a name that already has a creator is refused and returns false.
    EXPECT_FALSE(gui::WidgetFactory::Instance().Register(L"label_widget", [] { return (gui::CWidget*)nullptr; }));
}
