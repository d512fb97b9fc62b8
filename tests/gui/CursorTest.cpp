/*
 * Tests the shared CCursor instance. Drawn cursor pictures are centred on the position. The image
 * map is rebuilt only when drawn cursors are switched on. A custom texture takes effect at the
 * next Update. The system cursor is hidden while drawn cursors are on. Unknown kinds behave as
 * none. The fixture writes single-colour PNGs, declares them as image resources and resets the
 * cursor afterwards. Drawn records one scene and returns the bounds of what was drawn.
 * SystemCursor reads the shown system cursor without changing it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/AnimatedTexture.h"
#include "gui/Cursor.h"
#include "platform/graphics/RecordingDevice.h"
#include "platform/window/Cursor.h"
#include "tests/graphics/ImageFixtures.h"
#include "tests/graphics/TextFixture.h"
#include "tests/gui/WidgetFixture.h"

using namespace vorn;
using gui::CCursor;

namespace {

// A game folder whose resources hold cursor pictures of distinct sizes, and
// the cursor put back to system cursors showing nothing afterwards.
class GuiCursor : public ::testing::Test {
protected:
    GuiCursor()
    {
        // Each picture gets its own size, so the drawn box tells which one was used.
        Declare("gui_cursors_pointer", 16, 16);
        Declare("gui_cursors_text", 8, 24);
        Declare("gui_cursors_hourglass", 12, 12);
        Declare("small", 10, 10);
        Declare("wide", 30, 20);
    }
    ~GuiCursor() override
    {
        // Instance is one object for the whole program, so every test leaves drawn cursors off, no
        // custom texture and kind none for the next one.
        Cursor().EnableCustomCursors(false);
        Cursor().SetCustomCursor(nullptr);
        Cursor().SetCursor(CCursor::CursorNone);
        Cursor().Update();
    }

    static CCursor& Cursor() { return CCursor::Instance(); }

    void Declare(const std::string& id, int width, int height)
    {
        // width * height pixels, all of one opaque colour.
        m_App.WriteFile(id + ".png",
                        test::EncodePngArgb(width, height, std::vector<uint32_t>(size_t(width * height), 0xFF336699)));
        // Each call loads a one-image resource set whose id and file name both come from id.
        m_App.LoadResources("<Resources><image id=\"" + id + "\" file=\"" + id + ".png\"/></Resources>");
    }
    const graphics::CAnimatedTexture* Texture(const wchar_t* id) { return m_App.Resources().GetTexture(id); }

    // The bounding box of what the cursor draws in one frame, "x0,y0 x1,y1",
    // or "nothing".
    std::string Drawn()
    {
        // Cleared first so that only this frame's draw calls count in the bounds.
        m_App.Recorder().ClearRecords();
        EXPECT_TRUE(m_App.Renderer().BeginScene());
        Cursor().Draw(m_App.Renderer());
        m_App.Renderer().EndScene();
        return test::DrawnBounds(m_App.Recorder()).Text();
    }

    // The system cursor shown now; null when hidden.
    static platform::HCURSOR SystemCursor()
    {
        // SetCursor returns the previous cursor. Setting null and then putting it back reads the
        // current cursor and leaves it as it was.
        const platform::HCURSOR shown = platform::SetCursor(nullptr);
        platform::SetCursor(shown);
        return shown;
    }

    test::TextApp m_App{256, 256};
};

TEST_F(GuiCursor, DrawnCursorsAreCentredOnThePosition)
{
    struct Case {
        int kind;
        std::string drawn;
    };
    // Each box is the picture's size centred on (100, 60). For example, the 8 x 24 text picture
    // spans 96..104 across and 48..72 down.
    const Case cases[] = {
        {CCursor::CursorPointer, "92,52 108,68"},
        {CCursor::CursorText, "96,48 104,72"},
        {CCursor::CursorHourglass, "94,54 106,66"},
        // No picture declared for the hand.
        {CCursor::CursorHand, "nothing"},
        {CCursor::CursorCustom, "nothing"},
    };
    Cursor().EnableCustomCursors(true);
    Cursor().MoveTo(misc::Vector<int>(100, 60));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Cursor().SetCursor(c.kind);
        Cursor().Update();
        EXPECT_EQ(Drawn(), c.drawn);
    }
    Cursor().EnableCustomCursors(false);
    // With drawn cursors off, not even the declared pointer picture is drawn.
    Cursor().SetCursor(CCursor::CursorPointer);
    Cursor().Update();
    EXPECT_EQ(Drawn(), "nothing");
}

TEST_F(GuiCursor, EnablingTwiceRebuildsTheImageMap)
{
    Cursor().EnableCustomCursors(true);
    // Switching on builds the map from the declared images. The hand has no picture yet, so
    // exactly one record names it.
    const std::vector<std::wstring> log = m_App.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(L"Cursor image not found: gui_cursors_hand"), std::wstring::npos);

    Cursor().MoveTo(misc::Vector<int>(50, 50));
    Cursor().SetCursor(CCursor::CursorHand);
    Cursor().Update();
    EXPECT_EQ(Drawn(), "nothing");

    // The map keeps what it was built from until drawn cursors are switched on again.
    Declare("gui_cursors_hand", 20, 10);
    // Declaring the picture later is not seen by Update alone.
    Cursor().Update();
    EXPECT_EQ(Drawn(), "nothing");
    Cursor().EnableCustomCursors(true);
    // Switching on again empties the map at once; the following Update fills it from the
    // resources.
    EXPECT_EQ(Drawn(), "nothing") << "the old picture is gone before the next update";
    Cursor().Update();
    // 20 x 10 centred on (50, 50) gives 40..60 across and 45..55 down.
    EXPECT_EQ(Drawn(), "40,45 60,55");

    // A rebuild also forgets the custom picture until the next update gives it back.
    Cursor().SetCustomCursor(Texture(L"small"));
    Cursor().Update();
    EXPECT_EQ(Drawn(), "45,45 55,55");
    Cursor().EnableCustomCursors(true);
    Cursor().Update();
    // The rebuild drops the custom picture, and this Update restores the same 10 x 10 box.
    EXPECT_EQ(Drawn(), "45,45 55,55");
}

TEST_F(GuiCursor, CustomTextureSwapsAtTheNextUpdate)
{
    Cursor().EnableCustomCursors(true);
    Cursor().MoveTo(misc::Vector<int>(100, 100));
    Cursor().SetCustomCursor(Texture(L"small"));
    // The kind switches to custom as soon as the texture is set, before any Update.
    EXPECT_EQ(Cursor().GetCursor(), CCursor::CursorCustom);
    Cursor().Update();
    EXPECT_EQ(Drawn(), "95,95 105,105");

    Cursor().SetCustomCursor(Texture(L"wide"));
    // Drawing still uses the old picture until Update.
    EXPECT_EQ(Drawn(), "95,95 105,105");
    Cursor().Update();
    // 30 x 20 centred on (100, 100) gives 85..115 by 90..110.
    EXPECT_EQ(Drawn(), "85,90 115,110");

    Cursor().SetCustomCursor(nullptr);
    Cursor().Update();
    EXPECT_EQ(Drawn(), "nothing");
}

TEST_F(GuiCursor, DrawnCursorsHideTheSystemCursor)
{
    // System cursors loaded with a null instance come back as shared handles, so they can be
    // compared with what SystemCursor reads.
    const platform::HCURSOR arrow = platform::LoadCursor(nullptr, platform::IDC_ARROW);
    const platform::HCURSOR hand = platform::LoadCursor(nullptr, platform::IDC_HAND);
    Cursor().SetCursor(CCursor::CursorHand);
    Cursor().Update();
    EXPECT_EQ(SystemCursor(), hand);

    Cursor().EnableCustomCursors(true);
    EXPECT_TRUE(Cursor().IsCustomCursorsEnabled());
    Cursor().Update();
    // While drawn cursors are on, the system cursor is hidden even though the kind is hand.
    EXPECT_EQ(SystemCursor(), nullptr);

    Cursor().EnableCustomCursors(false);
    EXPECT_FALSE(Cursor().IsCustomCursorsEnabled());
    Cursor().Update();
    EXPECT_EQ(SystemCursor(), hand);

    // Hidden by the kind none until the next move falls back to the arrow.
    Cursor().SetCursor(CCursor::CursorNone);
    Cursor().Update();
    EXPECT_EQ(SystemCursor(), nullptr);
    Cursor().MoveTo(misc::Vector<int>(1, 1));
    Cursor().Update();
    EXPECT_EQ(SystemCursor(), arrow);
}

TEST_F(GuiCursor, KindsOutsideTheRangeActAsNone)
{
    const platform::HCURSOR arrow = platform::LoadCursor(nullptr, platform::IDC_ARROW);
    Cursor().MoveTo(misc::Vector<int>(100, 60));
    // CursorNone is included to show that 6, 100 and -1 behave exactly like it, with both system
    // and drawn cursors.
    for (const int kind : {int(CCursor::CursorNone), 6, 100, -1}) {
        SCOPED_TRACE(kind);
        Cursor().EnableCustomCursors(false);
        Cursor().SetCursor(CCursor::CursorPointer);
        Cursor().Update();
        // Each kind starts from a visible pointer, so a hidden result cannot be left over from the
        // previous round.
        ASSERT_EQ(SystemCursor(), arrow);
        Cursor().SetCursor(kind);
        Cursor().Update();
        EXPECT_EQ(SystemCursor(), nullptr);

        Cursor().EnableCustomCursors(true);
        Cursor().SetCursor(CCursor::CursorPointer);
        Cursor().Update();
        ASSERT_EQ(Drawn(), "92,52 108,68");
        Cursor().SetCursor(kind);
        Cursor().Update();
        EXPECT_EQ(Drawn(), "nothing");
        // The stored kind is kept as given, even when it is out of range.
        EXPECT_EQ(Cursor().GetCursor(), kind);
    }
}

}  // namespace
