/*
 * Draws a tree widget built from the demo's font and images inside a dialog window and compares
 * the frame with a stored golden picture. The demo files are copied into the app's file store and
 * loaded as resources, and the golden tree template is spliced into the demo's GUI templates so
 * the window can use both. After nodes are added, a press and a move sent as window messages start
 * a drag, so the drop line is drawn too. The scene is then rendered through the GUI root, and the
 * back surface is captured and handed to the golden-image check.
 */
#include <gtest/gtest.h>

#include <string>

#include "controls/TreeWidget.h"
#include "core/app/FrameworkPieces.h"
#include "gui/Window.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PngFile.h"
#include "platform/system/Clock.h"
#include "platform/window/WinTypes.h"
#include "tests/gui/WindowFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"

using namespace vorn;

namespace {

// String-literal joining: VORN_SOURCE_DIR must expand to a string literal for this to compile.
const std::string kDemo = VORN_SOURCE_DIR "/demo/";

// The insets of 4 on every side are why the pointer positions below add 4 to the tree's absolute
// position; "marks" is the demo's check box image split into two columns.
const char* const kTreeTemplate = R"(
  <tree_template id="golden_tree" font="white_font_16" offset="16" drag_line_length="80" check_texture="marks"
                 background="gui_list_back" color_text_normal="#255 230 230 230" color_text_selected="#255 20 20 20"
                 color_selection="#255 240 200 80" color_drag_target="#255 220 40 40">
    <insets left="4" top="4" right="4" bottom="4"/>
    <vertical_scroll scroll_template="wooden_scroll"/>
    <horizontal_scroll scroll_template="wooden_scroll"/>
  </tree_template>
)";

}  // namespace

// A tree of the demo's font and pictures in a window: an expanded group with
// a selected leaf, a collapsed group, and a leaf being dragged with the drop
// line below the last row; drawn through the GUI root and compared with
// tests/controls/data/tree.png pixel for pixel. With VORN_UPDATE_GOLDEN set
// the picture is written there.
TEST(TreeGolden, GroupsMarksSelectionAndDropLine)
{
    // Registers the creators so that loading the window can build its tree_widget element.
    core::RegisterFrameworkWidgetCreators();
    platform::ManualClock clock{0};
    gui::testing::GuiApp app;
    // Each demo file is written into the app under the same relative path that the resource list
    // below refers to.
    for (const char* file :
         {"fonts/white_font_16.png", "fonts/white_font_16.xml", "images/gui_window.png", "images/gui_scroll_up.png",
          "images/gui_scroll_down.png", "images/gui_scroll_thumb.png", "images/gui_scroll_track.png",
          "images/gui_check_box.png", "images/gui_check_mark.png", "images/gui_list_back.png"})
        app.WriteFile(file, test::ReadFileBytes(kDemo + file));
    app.LoadResources(R"(<Resources>
      <image id="gui_window" file="images/gui_window.png" />
      <image id="gui_scroll_up" file="images/gui_scroll_up.png" />
      <image id="gui_scroll_down" file="images/gui_scroll_down.png" />
      <image id="gui_scroll_thumb" file="images/gui_scroll_thumb.png" />
      <image id="gui_scroll_track" file="images/gui_scroll_track.png" />
      <image id="gui_list_back" file="images/gui_list_back.png" />
      <image id="marks" file="images/gui_check_box.png" cols="2" />
      <image id="icon" file="images/gui_check_mark.png" />
      <image id="white_font_16_glyphs" file="fonts/white_font_16.png" />
      <font id="white_font_16" file="fonts/white_font_16.xml" image="white_font_16_glyphs" />
    </Resources>)");
    std::string templateFile = test::ReadFileBytes(kDemo + "properties/guitemplates.xml");
    // Drops everything before the GUITemplates element, then inserts the golden template just
    // before its closing tag, so that "golden_tree" can refer to the demo's "wooden_scroll"
    // template and the window can use "dialog".
    templateFile = templateFile.substr(templateFile.find("<GUITemplates"));
    templateFile.insert(templateFile.find("</GUITemplates>"), kTreeTemplate);
    const core::SettingsGroupPtr templates = app.Parse(templateFile);
    const gui::WindowPtr window(new gui::CWindow);
    window->Load(*app.Parse(R"(<window id="small" window_template="dialog" x="10" y="10">
      <vbox><tree_widget id="tree" tree_template="golden_tree" /></vbox>
    </window>)"),
                 *templates);
    // The tree is nested inside the vbox, so the lookup is made with true.
    auto* tree = dynamic_cast<gui::CTreeWidget*>(window->GetWidget(L"tree", true).get());
    ASSERT_NE(tree, nullptr);
    tree->SetSize(260, 230);
    // Any log line from loading the resources, templates or window fails the test and is printed.
    for (const std::wstring& line : app.Log()) ADD_FAILURE() << platform::WideToUtf8(line);
    using CNode = gui::CTreeWidget::CNode;
    const graphics::CImage icon(L"icon");
    // The four-argument AddNode adds a top-level node with user type and data 0; the five-argument
    // form names a parent.
    CNode* scene = tree->AddNode(icon, L"scene one", 0, 0);
    scene->RaiseFlag(CNode::FlagGroup | CNode::FlagExpanded);
    tree->AddNode(icon, L"lamp", scene, 0, 0)->RaiseFlag(CNode::FlagSelected);
    tree->AddNode(icon, L"vase", scene, 0, 0);
    CNode* drawer = tree->AddNode(icon, L"drawer", scene, 0, 0);
    drawer->RaiseFlag(CNode::FlagGroup);
    tree->AddNode(icon, L"key", drawer, 0, 0);
    // Visible rows: scene one 0, lamp 1, vase 2, drawer 3 (collapsed, so key is hidden) and scene
    // two 4.
    tree->AddNode(icon, L"scene two", 0, 0)->RaiseFlag(CNode::FlagGroup);

    CGuiRoot& root = app.GetGuiRoot();
    root.SetRootWidget(window);
    root.SetScreenArea(misc::Rect<float>(0, 0, 400, 300), misc::Vector<float>(1, 1));
    root.Update();
    const misc::Vector<float> at = tree->GetAbsPos(true);
    const float row = float(tree->GetFont()->PixHeight);
    // Drag "vase" (third row) to the lower part of "scene two" (fifth row).
    const int x = int(at.X + 4 + 2 * 16 + 14 + 8);
    // 2.5 rows down plus the inset is the middle of row 2, vase; the press itself starts the drag.
    root.HandleMessage(nullptr, platform::WM_LBUTTONDOWN, 0, platform::MAKELPARAM(x, int(at.Y + 4 + 2.5f * row)));
    // 4.9 rows down is near the bottom of row 4, scene two, the last row, which puts the drop line
    // below it; MK_LBUTTON marks the button as still held.
    root.HandleMessage(nullptr, platform::WM_MOUSEMOVE, platform::MK_LBUTTON,
                       platform::MAKELPARAM(x - 16, int(at.Y + 4 + 4.9f * row)));
    // Both checks must hold before drawing, or the picture would lack the drop line.
    ASSERT_TRUE(tree->IsDragging());
    ASSERT_NE(tree->GetDropTarget(), nullptr);
    // A second Update applies the drag state before the scene is drawn.
    root.Update();

    graphics::CRenderer& renderer = app.Renderer();
    ASSERT_TRUE(renderer.BeginScene());
    root.Draw(renderer);
    ASSERT_TRUE(renderer.EndScene());
    platform::gfx::Image image;
    // The captured back surface is what ExpectGoldenFile compares with tree.png, or writes there
    // when VORN_UPDATE_GOLDEN is set.
    ASSERT_EQ(platform::gfx::CaptureSurface(*renderer.GetBackSurface(), image), platform::gfx::DD_OK);
    test::ExpectGoldenFile(image, std::string(VORN_TEST_DATA) + "/tree.png");
}
