// vorn-paint: paints the demo's pictures and writes them to a folder. The
// files come out byte for byte the same on every run; demo/images/ holds
// them as committed.
//
//   vorn-paint FOLDER    writes FOLDER/landscape.jpg, FOLDER/strip.png, FOLDER/frame.gif,
//                        FOLDER/particle.png, FOLDER/lantern.png, FOLDER/butterfly.png,
//                        FOLDER/signboard.png, and the GUI's pictures FOLDER/gui_button.png, gui_tab.png,
//                        FOLDER/gui_window.png, FOLDER/gui_tool_tip.png, FOLDER/gui_bar_frame.png,
//                        FOLDER/gui_bar_fill.png and FOLDER/gui_cursor_pointer.png, _hand.png,
//                        _text.png, _hourglass.png, and the quest's pictures FOLDER/quest_study.jpg,
//                        FOLDER/quest_door_closed.png, _door_open.png, _key.png, _book.png, _candle.png,
//                        and the playable level's FOLDER/quest_quill.png, _key_tag.png, _drawer.png,
//                        _chest_closed.png, _chest_open.png, FOLDER/level_frame.png and level_box.png,
//                        and the second level's FOLDER/quest_vault.jpg and quest_coin.png
//                        and the controls' pictures FOLDER/gui_scroll_up.png, _down.png, _thumb.png,
//                        _track.png, FOLDER/gui_combo_button.png, FOLDER/gui_check_box.png, _mark.png,
//                        FOLDER/gui_slider_track.png, _knob.png, FOLDER/gui_list_back.png, gui_drop_list_back.png,
//                        gui_row_mark.png and gui_caret.png,
//                        and the start screens' FOLDER/branding_splash_1.png, _splash_2.png,
//                        _logo_linked.png, _logo_free.png, FOLDER/loading_back.jpg, loading_bar_frame.png,
//                        loading_bar_fill.png and loading_spinner.png
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/vorn-paint/BrandingPainter.h"
#include "tools/vorn-paint/ButterflyPainter.h"
#include "tools/vorn-paint/ButtonStripPainter.h"
#include "tools/vorn-paint/ControlsPainter.h"
#include "tools/vorn-paint/CursorPainter.h"
#include "tools/vorn-paint/DoorPainter.h"
#include "tools/vorn-paint/EditorPainter.h"
#include "tools/vorn-paint/ExtrasPainter.h"
#include "tools/vorn-paint/FramePainter.h"
#include "tools/vorn-paint/GemStripPainter.h"
#include "tools/vorn-paint/GifWriter.h"
#include "tools/vorn-paint/ImageEncoding.h"
#include "tools/vorn-paint/LandscapePainter.h"
#include "tools/vorn-paint/LanternPainter.h"
#include "tools/vorn-paint/LevelPainter.h"
#include "tools/vorn-paint/ParticlePainter.h"
#include "tools/vorn-paint/ProgressBarPainter.h"
#include "tools/vorn-paint/SignBoardPainter.h"
#include "tools/vorn-paint/StudyObjectsPainter.h"
#include "tools/vorn-paint/StudyPainter.h"
#include "tools/vorn-paint/ToolTipPainter.h"
#include "tools/vorn-paint/WindowBackgroundPainter.h"

namespace {

// Writes the encoded bytes to path, replacing any file there, and reports a failure on stderr
// before returning false. Empty bytes are taken as a failed encoding: nothing is opened, so a file
// from an earlier run stays as it was.
bool Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (bytes.empty()) {
        // The message names the path, so one failure among the many pictures can be told apart
        // from the others.
        std::fprintf(stderr, "vorn-paint: cannot encode '%s'\n", path.c_str());
        return false;
    }
    // Binary mode keeps the bytes from any newline translation, and truncation keeps a shorter
    // picture from leaving the tail of an older file behind.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing first flushes the buffer, and a failing close sets the failbit, so the check below
    // catches errors from the last write as well as a path that could not be opened.
    file.close();
    if (!file) {
        std::fprintf(stderr, "vorn-paint: cannot write '%s'\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit status 2 means wrong usage, 1 that at least one picture failed, and 0 that all were
    // written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    using namespace vorn::paint;
    // The folder is not created here; if it is missing, every open fails and each Save reports its
    // own path.
    const std::string folder = argv[1];
    // The pictures saved as JPEG, here and below, all use quality 90; the landscape alone is
    // painted at a size given here, 1024 x 768.
    bool ok = Save(folder + "/landscape.jpg", EncodeJpeg(PaintLandscape(1024, 768), 90));
    // Save stands before && ok so that it runs even after an earlier failure: every picture is
    // still attempted, and ok ends false if any one failed. Swapping the operands would skip every
    // later picture after the first failure.
    ok = Save(folder + "/strip.png", EncodePng(PaintGemStrip(), true)) && ok;
    // Only the frame is written as GIF.
    ok = Save(folder + "/frame.gif", EncodeGif(PaintFrame())) && ok;
    ok = Save(folder + "/particle.png", EncodePng(PaintParticle(), true)) && ok;
    ok = Save(folder + "/lantern.png", EncodePng(PaintLantern(), true)) && ok;
    ok = Save(folder + "/butterfly.png", EncodePng(PaintButterfly(), true)) && ok;
    ok = Save(folder + "/signboard.png", EncodePng(PaintSignBoard(), true)) && ok;
    ok = Save(folder + "/gui_button.png", EncodePng(PaintButtonStrip(), true)) && ok;
    ok = Save(folder + "/gui_tab.png", EncodePng(PaintTabStrip(), true)) && ok;
    ok = Save(folder + "/gui_window.png", EncodePng(PaintWindowBackground(), true)) && ok;
    ok = Save(folder + "/gui_tool_tip.png", EncodePng(PaintToolTip(), true)) && ok;
    // The progress bar's frame and fill are two pictures of the same 160 x 24 size, saved as
    // separate files.
    ok = Save(folder + "/gui_bar_frame.png", EncodePng(PaintProgressFrame(), true)) && ok;
    ok = Save(folder + "/gui_bar_fill.png", EncodePng(PaintProgressFill(), true)) && ok;
    // Each cursor shape is painted by the same function and saved under gui_cursor_ plus its name,
    // for example gui_cursor_hand.png.
    const std::pair<const char*, CursorShape> cursors[] = {{"pointer", CursorShape::Pointer},
                                                           {"hand", CursorShape::Hand},
                                                           {"text", CursorShape::Text},
                                                           {"hourglass", CursorShape::Hourglass}};
    for (const auto& [name, shape] : cursors)
        ok = Save(folder + "/gui_cursor_" + name + ".png", EncodePng(PaintCursor(shape), true)) && ok;
    // The study is painted at 480 x 300 with every pixel opaque and saved as JPEG like the
    // landscape.
    ok = Save(folder + "/quest_study.jpg", EncodeJpeg(PaintStudy(), 90)) && ok;
    // PaintDoor with false is saved as the closed door and with true as the open one; PaintChest
    // below follows the same pattern.
    ok = Save(folder + "/quest_door_closed.png", EncodePng(PaintDoor(false), true)) && ok;
    ok = Save(folder + "/quest_door_open.png", EncodePng(PaintDoor(true), true)) && ok;
    ok = Save(folder + "/quest_key.png", EncodePng(PaintKey(), true)) && ok;
    ok = Save(folder + "/quest_book.png", EncodePng(PaintBook(), true)) && ok;
    ok = Save(folder + "/quest_candle.png", EncodePng(PaintCandle(), true)) && ok;
    ok = Save(folder + "/quest_quill.png", EncodePng(PaintQuill(), true)) && ok;
    ok = Save(folder + "/quest_key_tag.png", EncodePng(PaintTaggedKey(), true)) && ok;
    ok = Save(folder + "/quest_drawer.png", EncodePng(PaintDrawer(), true)) && ok;
    ok = Save(folder + "/quest_chest_closed.png", EncodePng(PaintChest(false), true)) && ok;
    ok = Save(folder + "/quest_chest_open.png", EncodePng(PaintChest(true), true)) && ok;
    // The playable level's frame and objects box come next; the second level adds the vault scene
    // and the coin.
    ok = Save(folder + "/level_frame.png", EncodePng(PaintLevelFrame(), true)) && ok;
    ok = Save(folder + "/level_box.png", EncodePng(PaintObjectsBox(), true)) && ok;
    ok = Save(folder + "/quest_vault.jpg", EncodeJpeg(PaintVault(), 90)) && ok;
    ok = Save(folder + "/quest_coin.png", EncodePng(PaintCoin(), true)) && ok;
    // Both vertical arrow strips come from one painter, chosen by ArrowDirection.
    ok = Save(folder + "/gui_scroll_up.png", EncodePng(PaintScrollArrowStrip(ArrowDirection::Up), true)) && ok;
    ok = Save(folder + "/gui_scroll_down.png", EncodePng(PaintScrollArrowStrip(ArrowDirection::Down), true)) && ok;
    ok = Save(folder + "/gui_scroll_thumb.png", EncodePng(PaintScrollThumbStrip(), true)) && ok;
    ok = Save(folder + "/gui_scroll_track.png", EncodePng(PaintScrollTrack(), true)) && ok;
    ok = Save(folder + "/gui_combo_button.png", EncodePng(PaintComboButtonStrip(), true)) && ok;
    ok = Save(folder + "/gui_check_box.png", EncodePng(PaintCheckBox(), true)) && ok;
    ok = Save(folder + "/gui_check_mark.png", EncodePng(PaintCheckMark(), true)) && ok;
    ok = Save(folder + "/gui_slider_track.png", EncodePng(PaintSliderTrack(), true)) && ok;
    ok = Save(folder + "/gui_slider_knob.png", EncodePng(PaintSliderKnob(), true)) && ok;
    ok = Save(folder + "/gui_list_back.png", EncodePng(PaintListBack(), true)) && ok;
    ok = Save(folder + "/gui_drop_list_back.png", EncodePng(PaintDropListBack(), true)) && ok;
    ok = Save(folder + "/gui_caret.png", EncodePng(PaintCaret(), true)) && ok;
    ok = Save(folder + "/gui_row_mark.png", EncodePng(PaintRowMark(), true)) && ok;
    // The horizontal arrows reuse ArrowDirection with the across painter: Up is saved as the left
    // arrow and Down as the right one.
    ok = Save(folder + "/gui_scroll_left.png", EncodePng(PaintScrollArrowStripAcross(ArrowDirection::Up), true)) && ok;
    ok = Save(folder + "/gui_scroll_right.png", EncodePng(PaintScrollArrowStripAcross(ArrowDirection::Down), true)) &&
         ok;
    ok = Save(folder + "/extras_dark.png", EncodePng(PaintDarkOverlay(), true)) && ok;
    ok = Save(folder + "/extras_light.png", EncodePng(PaintFlashlight(), true)) && ok;
    ok = Save(folder + "/extras_star.png", EncodePng(PaintStar(), true)) && ok;
    // EncodePng's second argument is true for every PNG except the two splash screens and the
    // loading bar's fill; the splash painter's flag picks splash 1 when true.
    ok = Save(folder + "/branding_splash_1.png", EncodePng(PaintSplash(true), false)) && ok;
    ok = Save(folder + "/branding_splash_2.png", EncodePng(PaintSplash(false), false)) && ok;
    ok = Save(folder + "/branding_logo_linked.png", EncodePng(PaintLogo(true), true)) && ok;
    ok = Save(folder + "/branding_logo_free.png", EncodePng(PaintLogo(false), true)) && ok;
    ok = Save(folder + "/loading_back.jpg", EncodeJpeg(PaintLoadingBack(), 90)) && ok;
    ok = Save(folder + "/loading_bar_frame.png", EncodePng(PaintLoadingBarFrame(), true)) && ok;
    ok = Save(folder + "/loading_bar_fill.png", EncodePng(PaintLoadingBarFill(), false)) && ok;
    ok = Save(folder + "/loading_spinner.png", EncodePng(PaintLoadingSpinner(), true)) && ok;
    // Editor icons follow the cursor table's pattern: five kinds, each saved as editor_icon_ plus
    // its name.
    const std::pair<const char*, EditorIcon> editorIcons[] = {
        {"level", EditorIcon::Level}, {"scene", EditorIcon::Scene}, {"group", EditorIcon::Group},
        {"image", EditorIcon::Image}, {"clip", EditorIcon::Clip}};
    for (const auto& [name, kind] : editorIcons)
        ok = Save(folder + "/editor_icon_" + name + ".png", EncodePng(PaintEditorIcon(kind), true)) && ok;
    ok = Save(folder + "/editor_tree_mark.png", EncodePng(PaintEditorTreeMark(), true)) && ok;
    ok = Save(folder + "/editor_handle.png", EncodePng(PaintEditorHandle(), true)) && ok;
    ok = Save(folder + "/editor_pivot.png", EncodePng(PaintEditorPivot(), true)) && ok;
    ok = Save(folder + "/editor_cursor_turn.png", EncodePng(PaintEditorTurnCursor(), true)) && ok;
    ok = Save(folder + "/editor_key_point.png", EncodePng(PaintEditorKeyPoint(), true)) && ok;
    // ok is false if any Save failed, even though every later picture was still written.
    return ok ? 0 : 1;
}
