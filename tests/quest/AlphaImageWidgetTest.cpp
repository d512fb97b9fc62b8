/*
 * Checks CAlphaImageWidget, a widget that takes mouse presses and moves only where its picture's
 * pixel is opaque. The pictures come from test files: a ring with a transparent hole and corners,
 * and a two-frame strip whose opaque half depends on the animation time. Other tests cover the
 * pixel copy made when the widget loads and then read for hit tests, the move notices sent to the
 * parent, a click that falls through the ring's hole to a button behind it in a CGuiRoot, and the
 * quest widget names being registered for GUI XML. ActionLog records each action that reaches the
 * parent window as "action senderId".
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Settings.h"
#include "core/SettingsGroup.h"
#include "graphics/AnimatedTexture.h"
#include "graphics/Image.h"
#include "graphics/Texture.h"
#include "gui/BaseWindow.h"
#include "gui/ButtonWidget.h"
#include "gui/GuiRoot.h"
#include "platform/window/WinTypes.h"
#include "quest/AlphaImageWidget.h"
#include "quest/MiniGameWidget.h"
#include "quest/ObjectsBoxWidget.h"
#include "quest/QuestWidgetCreators.h"
#include "quest/SceneWidget.h"
#include "tests/quest/QuestFixture.h"

namespace vorn::test {
namespace {

using hobe::AlphaImageWidgetPtr;
using hobe::CAlphaImageWidget;
using misc::Vector;

// A window that records the actions reaching it.
struct ActionLog : gui::CBaseWindow {
    // The window's own id is "window", the root element name the XML loader wraps around its
    // children.
    ActionLog() : CBaseWindow(L"window") {}
    void OnChildAction(const std::wstring& action, gui::CWidget* sender) override
    {
        // The sender's id is appended so that a test can tell which child acted.
        actions.push_back(action + L" " + sender->GetId());
    }
    std::vector<std::wstring> actions;
};

// ring.png: a 16 x 16 ring, transparent in its hole (radius 4) and corners.
// strip.png: two 8 x 8 frames, the first opaque on its left half, the second
// on its right half.
class AlphaImageTest : public QuestTest {
protected:
    AlphaImageTest()
    {
        AddPicture("ring", "ring.png");
        // Two columns of one row with 100 ms per frame: times 0 to 99 show the first frame, and
        // 100 onwards the second.
        AddPicture("strip", "strip.png", R"(cols="2" rows="1" frame_delay="100")");
        // Registration lets the XML loader build the quest widget element names used below.
        hobe::RegisterQuestWidgetCreators();
    }

    // The widgets made from GUI XML children of a plain root widget.
    boost::intrusive_ptr<ActionLog> LoadXml(const std::string& children)
    {
        // The children are wrapped in a <window> root and parsed. An empty settings object stands
        // in for the templates.
        core::CSettings settings;
        const std::string xml = "<?xml version=\"1.0\"?>\n<window>" + children + "</window>";
        EXPECT_TRUE(settings.ParseXml(xml.data(), xml.size()));
        core::CSettings templates;
        boost::intrusive_ptr<ActionLog> root(new ActionLog);
        root->Load(*settings.GetFirstChild(), *templates.GetFirstChild());
        return root;
    }

    // The ring has a single frame, and its texture holds the pixel copy the hit test reads.
    graphics::CTexture* RingFrame() { return app.GetResourceManager()->GetTexture(L"ring")->GetTexture(0); }
    // A broadcast press is the pass that is not a hit test. These tests expect it never to be
    // taken.
    bool Press(CAlphaImageWidget& w, int x, int y, bool broadcast = false)
    {
        return w.OnMouseDown(Vector<int>(x, y), 0, 0, broadcast);
    }
};

TEST_F(AlphaImageTest, PressesAreTakenOnlyOverOpaquePixels)
{
    AlphaImageWidgetPtr ring(new CAlphaImageWidget(L"ring", L"ring", 0, 0));
    EXPECT_FALSE(ring->HasFlags(gui::CBaseWidget::FlagDisabled));
    EXPECT_EQ(ring->GetSize(), Vector<float>(16, 16));
    struct Point {
        int x, y;
        bool taken;
    };
    // Points on the ring band are opaque. The hole (e.g. (4,8), (8,8), (11,8)), the four corners
    // and anything outside 0..15 are transparent. (3,8) lies just outside the hole's radius of 4
    // and is taken.
    const Point points[] = {
        {0, 8, true},   {15, 8, true},  {8, 0, true},   {8, 15, true},   {3, 8, true},  {-1, 8, false},
        {16, 8, false}, {8, -1, false}, {8, 16, false}, {4, 8, false},   {8, 8, false}, {11, 8, false},
        {0, 0, false},  {15, 0, false}, {0, 15, false}, {15, 15, false}, {1, 4, true},
    };
    for (const Point& p : points) {
        EXPECT_EQ(Press(*ring, p.x, p.y), p.taken) << "down " << p.x << "," << p.y;
        EXPECT_EQ(ring->OnMouseUp(Vector<int>(p.x, p.y), 0, 0, false), p.taken) << "up " << p.x << "," << p.y;
        EXPECT_FALSE(Press(*ring, p.x, p.y, true)) << "broadcast " << p.x << "," << p.y;
    }
    // Stretched to twice its size the widget still tests the picture's own pixels.
    ring->SetSize(32, 32);
    // (3,8) is still a ring pixel. (20,8) and (30,16) fall inside the 32 x 32 widget but beyond
    // the 16 x 16 picture, so neither is taken.
    EXPECT_TRUE(Press(*ring, 3, 8));
    EXPECT_FALSE(Press(*ring, 20, 8));
    EXPECT_FALSE(Press(*ring, 30, 16));
}

TEST_F(AlphaImageTest, TheFrameShownAtTheAnimationTimeDecides)
{
    AlphaImageWidgetPtr strip(new CAlphaImageWidget(L"strip", L"strip", 0, 0));
    ASSERT_TRUE(strip->GetImage().IsAnimated());
    // At time 0 the first frame shows, so its left half is opaque and its right half is not.
    EXPECT_TRUE(Press(*strip, 1, 4));
    EXPECT_FALSE(Press(*strip, 6, 4));
    // 150 ms falls in the second frame, which flips the halves. 50 ms goes back to the first.
    strip->GetImage().SetTime(150);
    EXPECT_FALSE(Press(*strip, 1, 4));
    EXPECT_TRUE(Press(*strip, 6, 4));
    strip->GetImage().SetTime(50);
    EXPECT_TRUE(Press(*strip, 1, 4));
    // Without a texture nothing is opaque.
    AlphaImageWidgetPtr none(new CAlphaImageWidget(L"no_such_picture", L"none", 0, 0));
    none->SetSize(10, 10);
    EXPECT_FALSE(Press(*none, 1, 1));
}

TEST_F(AlphaImageTest, LoadMakesThePixelCopyOnceAndItIsNeverReadBackAgain)
{
    // The copy is dropped first so that the check below shows Load made it again.
    RingFrame()->DropBuffer();
    const auto window = LoadXml(R"(<alpha_image_widget id="ring" image="ring"/>)");
    auto ring = boost::dynamic_pointer_cast<CAlphaImageWidget>(window->GetWidget(L"ring", false));
    ASSERT_NE(ring, nullptr);
    ASSERT_TRUE(RingFrame()->RectSurfaceIsBuffer(0));
    // The hit test reads the copy as it is: a pixel changed in it counts.
    *RingFrame()->FindPixel(8, 8) = 0xFF000000u;
    *RingFrame()->FindPixel(0, 8) = 0x00FFFFFFu;
    // Writing an opaque black pixel into the hole makes a press there count. Writing a zero-alpha
    // pixel onto the band makes a press there miss. So the test reads the altered copy and does
    // not reload the picture.
    EXPECT_TRUE(Press(*ring, 8, 8));
    EXPECT_FALSE(Press(*ring, 0, 8));
    EXPECT_FALSE(Press(*ring, 16, 8));
    // The altered pixel survives the presses, so nothing rewrote the copy.
    EXPECT_EQ(*RingFrame()->FindPixel(0, 8), 0x00FFFFFFu);

    // A copy dropped later is made again by the first test under the picture.
    RingFrame()->DropBuffer();
    // A press outside the picture does not remake the copy.
    EXPECT_FALSE(Press(*ring, 16, 8));
    EXPECT_FALSE(RingFrame()->RectSurfaceIsBuffer(0));
    // This press remakes the copy from the picture, so (0,8) is opaque again.
    EXPECT_TRUE(Press(*ring, 0, 8));
    EXPECT_TRUE(RingFrame()->RectSurfaceIsBuffer(0));
}

TEST_F(AlphaImageTest, MovesTellTheParentOnlyOverOpaquePixelsInTheHitPass)
{
    boost::intrusive_ptr<ActionLog> window(new ActionLog);
    AlphaImageWidgetPtr ring(new CAlphaImageWidget(L"ring", L"ring", 0, 0));
    window->AddWidget(ring);
    // Only a hit-pass move over an opaque pixel is taken and reported. The hole, the corner and
    // the broadcast pass log nothing, which leaves exactly one entry.
    EXPECT_TRUE(ring->OnMouseMove(Vector<int>(0, 8), 0, false));
    EXPECT_FALSE(ring->OnMouseMove(Vector<int>(8, 8), 0, false));
    EXPECT_FALSE(ring->OnMouseMove(Vector<int>(0, 0), 0, false));
    EXPECT_FALSE(ring->OnMouseMove(Vector<int>(0, 8), 0, true));
    EXPECT_EQ(window->actions, std::vector<std::wstring>{L"mouse_move ring"});
    AlphaImageWidgetPtr alone(new CAlphaImageWidget(L"ring", L"alone", 0, 0));
    // Without a parent the move is still taken.
    EXPECT_TRUE(alone->OnMouseMove(Vector<int>(0, 8), 0, false));
}

// A button behind the ring, both children of the GUI root's window: a click
// in the ring's hole presses the button, a click on the ring does not.
TEST_F(AlphaImageTest, AClickInTheHolePassesToTheButtonBehind)
{
    // The button's plain 100 x 100 grey picture covers every click point below.
    app.AddImage("plain", 100, 100, 0xFF808080u);
    boost::intrusive_ptr<ActionLog> window(new ActionLog);
    window->SetSize(400, 300);
    boost::intrusive_ptr<gui::CButtonWidget> button(
        new gui::CButtonWidget(graphics::CImage(L"plain"), nullptr, L"button", 1, 0));
    window->AddWidget(button);
    AlphaImageWidgetPtr ring(new CAlphaImageWidget(L"ring", L"ring", 5, 0));
    // At offset (10,10) the ring covers window pixels 10..25, so a window point maps to ring pixel
    // (x - 10, y - 10).
    ring->SetOffset(10, 10);
    window->AddWidget(ring);

    CGuiRoot root;
    root.SetRootWidget(window);
    root.Update();
    root.SetScreenArea(misc::Rect<float>(0, 0, 400, 300), Vector<float>(1, 1));
    const auto click = [&](int x, int y) {
        // As in Windows mouse messages, x goes in the low 16 bits of the LPARAM and y in the high
        // 16 bits.
        const platform::LPARAM point = static_cast<platform::LPARAM>(x | (y << 16));
        root.HandleMessage(nullptr, platform::WM_LBUTTONDOWN, 0, point);
        root.HandleMessage(nullptr, platform::WM_LBUTTONUP, 0, point);
    };
    // (18,18) is ring pixel (8,8), the centre of the hole, so the button gets the press.
    click(18, 18);
    EXPECT_EQ(window->actions, std::vector<std::wstring>{L"pressed button"});
    window->actions.clear();
    // The widget's outline excludes its edges: (11, 18) is the ring's pixel (1, 8).
    click(11, 18);
    // (24,18) and (18,11) are ring pixels (14,8) and (8,1), both on the band, so the ring takes
    // them.
    click(24, 18);
    click(18, 11);
    EXPECT_TRUE(window->actions.empty());
    // The ring's transparent corner passes too.
    click(11, 11);
    EXPECT_EQ(window->actions, std::vector<std::wstring>{L"pressed button"});
    // The root releases its widgets, and the update after that lets the release take effect before
    // the fixture ends.
    root.Release();
    root.Update();
}

TEST_F(AlphaImageTest, TheQuestWidgetNamesLoadFromGuiXml)
{
    const auto window = LoadXml(R"(<alpha_image_widget id="frame" image="ring" x="5" y="6"/>)"
                                R"(<minigame_widget id="lock" width="40" height="30"/>)"
                                R"(<objects_box_widget id="box"/><scene_widget id="scene"/>)");
    EXPECT_NE(boost::dynamic_pointer_cast<hobe::CObjectsBoxWidget>(window->GetWidget(L"box", false)), nullptr);
    EXPECT_NE(boost::dynamic_pointer_cast<hobe::CSceneWidget>(window->GetWidget(L"scene", false)), nullptr);
    auto frame = boost::dynamic_pointer_cast<CAlphaImageWidget>(window->GetWidget(L"frame", false));
    ASSERT_NE(frame, nullptr);
    // x and y set the offset. The size comes from the 16 x 16 ring picture.
    EXPECT_EQ(frame->GetOffset(), Vector<float>(5, 6));
    EXPECT_EQ(frame->GetSize(), Vector<float>(16, 16));
    EXPECT_FALSE(frame->HasFlags(gui::CBaseWidget::FlagDisabled));
    auto lock = boost::dynamic_pointer_cast<vornminigames::CMiniGameWidget>(window->GetWidget(L"lock", false));
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->GetSize(), Vector<float>(40, 30));
    // A minigame widget loaded from XML alone has no script state.
    EXPECT_EQ(lock->GetScriptState(), nullptr);
}

}  // namespace
}  // namespace vorn::test
