#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/StringConversion.h"
#include "graphics/ImageLoader.h"
#include "tests/support/TempFolder.h"
#include "tools/vorn-paint/GifWriter.h"
#include "tools/vorn-paint/PaintMath.h"

using vorn::misc::imagelib::ImageBuffer;
using vorn::misc::imagelib::LoadImageFile;

namespace {

bool Load(const std::string& path, ImageBuffer& image)
{
    return LoadImageFile(vorn::misc::FromUtf8(path), image, false);
}

uint32_t At(const ImageBuffer& image, int x, int y)
{
    return image.Pixels[static_cast<size_t>(y) * image.Width + x];
}

}  // namespace

// The painter writes the demo pictures; they decode at their sizes and match
// the committed files byte for byte.
TEST(PaintTool, WritesTheCommittedDemoPictures)
{
    vorn::test::TempFolder folder;
    const std::string command = std::string(VORN_BIN_DIR) + "/tools/vorn-paint " + folder.Path();
    ASSERT_EQ(std::system(command.c_str()), 0);

    struct Case {
        const char* name;
        int width, height;
    };
    const Case cases[] = {{"landscape.jpg", 1024, 768},
                          {"strip.png", 256, 128},
                          {"frame.gif", 96, 96},
                          {"particle.png", 32, 32},
                          {"lantern.png", 64, 96},
                          {"butterfly.png", 192, 48},
                          {"signboard.png", 200, 60},
                          {"gui_button.png", 640, 48},
                          {"gui_window.png", 240, 180},
                          {"gui_tool_tip.png", 48, 24},
                          {"gui_bar_frame.png", 160, 24},
                          {"gui_bar_fill.png", 160, 24},
                          {"gui_cursor_pointer.png", 48, 48},
                          {"gui_cursor_hand.png", 48, 48},
                          {"gui_cursor_text.png", 48, 48},
                          {"gui_cursor_hourglass.png", 48, 48},
                          {"quest_study.jpg", 480, 300},
                          {"quest_door_closed.png", 96, 176},
                          {"quest_door_open.png", 96, 176},
                          {"quest_key.png", 48, 24},
                          {"quest_book.png", 64, 40},
                          {"quest_candle.png", 24, 56},
                          {"quest_vault.jpg", 480, 300},
                          {"quest_coin.png", 24, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageBuffer image;
        ASSERT_TRUE(Load(folder.File(c.name), image));
        EXPECT_EQ(image.Width, c.width);
        EXPECT_EQ(image.Height, c.height);
        const std::string made = vorn::test::ReadFileBytes(folder.File(c.name));
        const std::string committed =
            vorn::test::ReadFileBytes(std::string(VORN_SOURCE_DIR) + "/demo/images/" + c.name);
        EXPECT_FALSE(made.empty());
        EXPECT_TRUE(made == committed) << "regenerate demo/images with: vorn-paint demo/images";
    }

    // The strip's frames stand on a transparent background; the frame's
    // centre is its transparent index, its border opaque.
    ImageBuffer strip, frame;
    ASSERT_TRUE(Load(folder.File("strip.png"), strip));
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 2; ++row) {
            EXPECT_EQ(At(strip, column * 64 + 1, row * 64 + 1) >> 24, 0u);
            EXPECT_EQ(At(strip, column * 64 + 32, row * 64 + 30) >> 24, 255u);
        }
    ASSERT_TRUE(Load(folder.File("frame.gif"), frame));
    EXPECT_EQ(At(frame, 48, 48), 0u);
    EXPECT_EQ(At(frame, 48, 2) >> 24, 255u);
    EXPECT_EQ(At(frame, 12, 12) >> 24, 255u);

    // The particle is white, nearly opaque in the middle, fading outwards
    // and clear in its corners.
    ImageBuffer particle;
    ASSERT_TRUE(Load(folder.File("particle.png"), particle));
    EXPECT_EQ(At(particle, 16, 16) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_GE(At(particle, 16, 16) >> 24, 224u);
    EXPECT_LT(At(particle, 24, 16) >> 24, At(particle, 20, 16) >> 24);
    EXPECT_GT(At(particle, 24, 16) >> 24, 0u);
    EXPECT_EQ(At(particle, 0, 0), 0u);
    EXPECT_EQ(At(particle, 31, 31), 0u);

    // The lantern hangs by an opaque ring with a hole, its flame is bright
    // and its corners clear.
    ImageBuffer lantern;
    ASSERT_TRUE(Load(folder.File("lantern.png"), lantern));
    EXPECT_EQ(At(lantern, 32, 2) >> 24, 255u);
    EXPECT_EQ(At(lantern, 32, 7), 0u);
    EXPECT_EQ(At(lantern, 32, 56) >> 24, 255u);
    EXPECT_GE((At(lantern, 32, 56) >> 16) & 0xFFu, 240u);
    EXPECT_EQ(At(lantern, 0, 0), 0u);
    EXPECT_EQ(At(lantern, 63, 50), 0u);

    // Every butterfly frame has its body in the middle; the wings reach
    // further out in the open frame than in the nearly closed one.
    ImageBuffer butterfly;
    ASSERT_TRUE(Load(folder.File("butterfly.png"), butterfly));
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_EQ(At(butterfly, frame * 48 + 24, 26) >> 24, 255u);
        EXPECT_EQ(At(butterfly, frame * 48, 0), 0u);
    }
    EXPECT_EQ(At(butterfly, 40, 18) >> 24, 255u);
    EXPECT_EQ(At(butterfly, 2 * 48 + 40, 18), 0u);

    // The board is opaque but for its rounded corners, and its middle column
    // repeats every 68 pixels so that a stretched board tiles.
    ImageBuffer board;
    ASSERT_TRUE(Load(folder.File("signboard.png"), board));
    EXPECT_EQ(At(board, 0, 0), 0u);
    EXPECT_EQ(At(board, 199, 59), 0u);
    EXPECT_EQ(At(board, 100, 30) >> 24, 255u);
    for (int y = 0; y < 60; ++y) EXPECT_EQ(At(board, 66, y), At(board, 134, y)) << y;

    // Four button states of 160 x 48: clear corners, an opaque plank but for
    // the faded disabled one, and a middle column that repeats every 54
    // pixels, so that a wider button tiles.
    ImageBuffer button;
    ASSERT_TRUE(Load(folder.File("gui_button.png"), button));
    for (int state = 0; state < 4; ++state) {
        SCOPED_TRACE(state);
        const int left = state * 160;
        EXPECT_EQ(At(button, left, 0), 0u);
        EXPECT_EQ(At(button, left + 159, 47), 0u);
        if (state < 3) {
            EXPECT_EQ(At(button, left + 80, 24) >> 24, 255u);
        } else {
            EXPECT_LT(At(button, left + 80, 24) >> 24, 255u);
        }
        for (int y = 0; y < 48; ++y) EXPECT_EQ(At(button, left + 53, y), At(button, left + 107, y)) << y;
    }
    EXPECT_NE(At(button, 80, 24), At(button, 160 + 80, 24));

    // The window's background tiles across its middle column and band.
    ImageBuffer window;
    ASSERT_TRUE(Load(folder.File("gui_window.png"), window));
    EXPECT_EQ(At(window, 0, 0), 0u);
    EXPECT_GE(At(window, 120, 90) >> 24, 230u);
    for (int y = 0; y < 180; ++y) EXPECT_EQ(At(window, 80, y), At(window, 160, y)) << y;
    for (int x = 0; x < 240; ++x) EXPECT_EQ(At(window, x, 60), At(window, x, 120)) << x;

    // The tool tip is see-through in its middle; the bar's fill leaves its
    // frame's rim in sight.
    ImageBuffer tip, barFrame, barFill;
    ASSERT_TRUE(Load(folder.File("gui_tool_tip.png"), tip));
    EXPECT_EQ(At(tip, 0, 0), 0u);
    EXPECT_GT(At(tip, 24, 12) >> 24, 192u);
    EXPECT_LT(At(tip, 24, 12) >> 24, 255u);
    ASSERT_TRUE(Load(folder.File("gui_bar_frame.png"), barFrame));
    ASSERT_TRUE(Load(folder.File("gui_bar_fill.png"), barFill));
    EXPECT_EQ(At(barFrame, 80, 1) >> 24, 255u);
    EXPECT_EQ(At(barFrame, 80, 12) >> 24, 255u);
    EXPECT_EQ(At(barFill, 80, 1), 0u);
    EXPECT_EQ(At(barFill, 80, 12) >> 24, 255u);

    // A drawn cursor is centred on the mouse: the arrow's tip and the hand's
    // fingertip lie at the centre, with nothing above or left of them.
    struct Cursor {
        const char* name;
        int x, y;
        bool clearUpLeft;
    };
    const Cursor cursors[] = {{"gui_cursor_pointer.png", 25, 28, true},
                              {"gui_cursor_hand.png", 24, 27, true},
                              {"gui_cursor_text.png", 24, 24, false},
                              {"gui_cursor_hourglass.png", 24, 11, false}};
    for (const Cursor& c : cursors) {
        SCOPED_TRACE(c.name);
        ImageBuffer cursor;
        ASSERT_TRUE(Load(folder.File(c.name), cursor));
        EXPECT_EQ(At(cursor, 0, 0), 0u);
        EXPECT_EQ(At(cursor, c.x, c.y) >> 24, 255u);
        if (c.clearUpLeft) {
            EXPECT_EQ(At(cursor, 21, 21), 0u);
        }
    }

    // The quest's objects stand on transparent backgrounds: clear corners,
    // an opaque point on the thing itself, and the candle's glow half clear.
    struct Cutout {
        const char* name;
        int clearX, clearY, solidX, solidY;
    };
    const Cutout cutouts[] = {{"quest_door_closed.png", 0, 0, 48, 120},
                              {"quest_door_open.png", 95, 0, 60, 70},
                              {"quest_key.png", 10, 12, 30, 12},
                              {"quest_book.png", 0, 0, 30, 20},
                              {"quest_candle.png", 0, 55, 12, 30}};
    for (const Cutout& c : cutouts) {
        SCOPED_TRACE(c.name);
        ImageBuffer picture;
        ASSERT_TRUE(Load(folder.File(c.name), picture));
        EXPECT_EQ(At(picture, c.clearX, c.clearY), 0u);
        EXPECT_EQ(At(picture, c.solidX, c.solidY) >> 24, 255u);
    }
    ImageBuffer candle;
    ASSERT_TRUE(Load(folder.File("quest_candle.png"), candle));
    EXPECT_GT(At(candle, 4, 13) >> 24, 0u);
    EXPECT_LT(At(candle, 4, 13) >> 24, 200u);
}

TEST(PaintTool, RefusesAMissingFolderArgument)
{
    const std::string command = std::string(VORN_BIN_DIR) + "/tools/vorn-paint 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
}

// Noise over all 256 colours fills the LZW table many times over, so the
// reader sees clear codes and every code width; runs and a transparent index
// round out the cases.
TEST(GifWriter, EncodesWhatTheReaderDecodes)
{
    struct Case {
        const char* name;
        int width, height, colours, transparent;
        bool noise;
    };
    const Case cases[] = {
        {"noise", 300, 200, 256, -1, true},
        {"runs", 123, 77, 16, 3, false},
        {"two colours", 9, 5, 2, 1, true},
        {"one pixel", 1, 1, 1, -1, false},
    };
    vorn::test::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vorn::paint::IndexedImage source;
        source.width = c.width;
        source.height = c.height;
        source.transparent = c.transparent;
        for (int i = 0; i < c.colours; ++i) source.palette.push_back(static_cast<uint32_t>(i) * 0x010203u + 0x102030u);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int index =
                    c.noise ? static_cast<int>(vorn::paint::Hash(x, y, 7) * c.colours) : (x / 7 + y) % c.colours;
                source.indices.push_back(static_cast<uint8_t>(index));
            }
        const std::vector<uint8_t> bytes = vorn::paint::EncodeGif(source);
        ASSERT_FALSE(bytes.empty());
        const std::string path = folder.Write(std::string(c.name) + ".gif", std::string(bytes.begin(), bytes.end()));
        ImageBuffer image;
        ASSERT_TRUE(Load(path, image));
        ASSERT_EQ(image.Width, c.width);
        ASSERT_EQ(image.Height, c.height);
        int wrong = 0;
        for (size_t i = 0; i < source.indices.size(); ++i) {
            const int index = source.indices[i];
            const uint32_t expected = index == c.transparent ? 0u : 0xFF000000u | source.palette[index];
            if (image.Pixels[i] != expected) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(GifWriter, RefusesAnIndexPastThePalette)
{
    vorn::paint::IndexedImage image;
    image.width = 2;
    image.height = 1;
    image.palette = {0x000000, 0xFFFFFF};
    image.indices = {1, 2};
    EXPECT_TRUE(vorn::paint::EncodeGif(image).empty());
}

// The extras' pictures and later controls' (the slider's track, the table's
// row mark, the tab strip, the drop-down list's back, the caret), as
// committed: the scroll arrows turned a quarter, cell by cell; a nearly
// opaque overlay; a light clear in its middle and opaque at its corners; the
// star opaque at its centre only; the selected tab in the colour of wood
// where a disabled button is grey; the drop-down back opaque within its rim;
// the caret a light opaque bar.
TEST(PaintTool, WritesTheExtrasPictures)
{
    vorn::test::TempFolder folder;
    const std::string command = std::string(VORN_BIN_DIR) + "/tools/vorn-paint " + folder.Path();
    ASSERT_EQ(std::system(command.c_str()), 0);
    struct Case {
        const char* name;
        int width, height;
    };
    const Case cases[] = {{"gui_scroll_left.png", 64, 16},
                          {"gui_scroll_right.png", 64, 16},
                          {"gui_slider_track.png", 200, 12},
                          {"gui_row_mark.png", 32, 32},
                          {"extras_dark.png", 256, 192},
                          {"extras_light.png", 64, 64},
                          {"extras_star.png", 32, 32},
                          {"gui_tab.png", 640, 48},
                          {"gui_drop_list_back.png", 32, 32},
                          {"gui_caret.png", 4, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageBuffer image;
        ASSERT_TRUE(Load(folder.File(c.name), image));
        EXPECT_EQ(image.Width, c.width);
        EXPECT_EQ(image.Height, c.height);
        EXPECT_TRUE(vorn::test::ReadFileBytes(folder.File(c.name)) ==
                    vorn::test::ReadFileBytes(std::string(VORN_SOURCE_DIR) + "/demo/images/" + c.name))
            << "regenerate demo/images with: vorn-paint demo/images";
    }
    ImageBuffer up, left, light, dark, star;
    ASSERT_TRUE(Load(folder.File("gui_scroll_left.png"), left));
    ASSERT_TRUE(Load(std::string(VORN_SOURCE_DIR) + "/demo/images/gui_scroll_up.png", up));
    for (int cell = 0; cell < 4; ++cell)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(left.Pixels[y * 64 + cell * 16 + x], up.Pixels[x * 64 + cell * 16 + y]) << x << "," << y;
    ASSERT_TRUE(Load(folder.File("extras_light.png"), light));
    EXPECT_EQ(light.Pixels[32 * 64 + 32] >> 24, 0u);
    EXPECT_EQ(light.Pixels[0] >> 24, 255u);
    ASSERT_TRUE(Load(folder.File("extras_dark.png"), dark));
    for (size_t i = 0; i < size_t(dark.Width) * dark.Height; ++i) ASSERT_GE(dark.Pixels[i] >> 24, 229u);
    ASSERT_TRUE(Load(folder.File("extras_star.png"), star));
    EXPECT_EQ(star.Pixels[17 * 32 + 16] >> 24, 255u);
    EXPECT_EQ(star.Pixels[0] >> 24, 0u);

    // How far a pixel is from grey: its largest channel less its smallest.
    const auto colourfulness = [](uint32_t pixel) {
        const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        return std::max({r, g, b}) - std::min({r, g, b});
    };
    ImageBuffer tab, button;
    ASSERT_TRUE(Load(folder.File("gui_tab.png"), tab));
    ASSERT_TRUE(Load(std::string(VORN_SOURCE_DIR) + "/demo/images/gui_button.png", button));
    const int selected = 3 * 160 + 80, middle = 24;
    EXPECT_LT(colourfulness(At(button, selected, middle)), 32);
    EXPECT_GT(colourfulness(At(tab, selected, middle)), 64);
    EXPECT_EQ(At(tab, selected, middle) >> 24, 255u);
    // Lighter than a tab at rest.
    EXPECT_GT(At(tab, selected, middle) & 0xFF0000u, At(tab, 80, middle) & 0xFF0000u);
    ImageBuffer drop, caret;
    ASSERT_TRUE(Load(folder.File("gui_drop_list_back.png"), drop));
    for (int y = 1; y < 31; ++y)
        for (int x = 1; x < 31; ++x) ASSERT_EQ(At(drop, x, y) >> 24, 255u) << x << "," << y;
    ASSERT_TRUE(Load(folder.File("gui_caret.png"), caret));
    for (int y = 1; y < 19; ++y) {
        EXPECT_EQ(At(caret, 2, y) >> 24, 255u) << y;
        EXPECT_GE((At(caret, 2, y) >> 16) & 0xFFu, 240u) << y;
    }
}

// The editor's pictures: the icons, the tree's mark (a minus, then a plus:
// only the second frame has the upright bar), the gizmo's handle, pivot and
// turning cursor, the time line's key point.
TEST(PaintTool, WritesTheEditorPictures)
{
    vorn::test::TempFolder folder;
    const std::string command = std::string(VORN_BIN_DIR) + "/tools/vorn-paint " + folder.Path();
    ASSERT_EQ(std::system(command.c_str()), 0);
    struct Case {
        const char* name;
        int width, height;
    };
    const Case cases[] = {{"editor_icon_level.png", 16, 16}, {"editor_icon_scene.png", 16, 16},
                          {"editor_icon_group.png", 16, 16}, {"editor_icon_image.png", 16, 16},
                          {"editor_icon_clip.png", 16, 16},  {"editor_tree_mark.png", 24, 12},
                          {"editor_handle.png", 8, 8},       {"editor_pivot.png", 12, 12},
                          {"editor_cursor_turn.png", 24, 24}, {"editor_key_point.png", 48, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageBuffer image;
        ASSERT_TRUE(Load(folder.File(c.name), image));
        EXPECT_EQ(image.Width, c.width);
        EXPECT_EQ(image.Height, c.height);
        EXPECT_TRUE(vorn::test::ReadFileBytes(folder.File(c.name)) ==
                    vorn::test::ReadFileBytes(std::string(VORN_SOURCE_DIR) + "/demo/images/" + c.name))
            << "regenerate demo/images with: vorn-paint demo/images";
    }
    ImageBuffer mark;
    ASSERT_TRUE(Load(folder.File("editor_tree_mark.png"), mark));
    // Above the bar across, in the middle column of each frame.
    EXPECT_EQ(At(mark, 6, 4) & 0xFFFFFF, At(mark, 3, 3) & 0xFFFFFF);
    EXPECT_NE(At(mark, 18, 4) & 0xFFFFFF, At(mark, 15, 3) & 0xFFFFFF);
    EXPECT_EQ(At(mark, 0, 0) >> 24, 0u);
}
