/*
 * Builds tree widgets for the controls tests from an inline template set, then adds nodes, drives
 * the mouse through the GUI root and inspects the results. The constructor loads a two-frame mark
 * image and parses the templates, and MakeTree loads a tree from them and adds it to the root.
 * Leaf and Group add nodes under the tree's root unless given a parent. The recording handler
 * writes into events and answers from answers, so a test fills answers before the action that
 * raises the event. Selected and SelectionChanges turn the tree's selection and the app's actions
 * into short strings and counts.
 */
#pragma once
// A tree in the 20-pixel test font under the root: 16-pixel indentation and
// icons, marks from a two-frame 16 x 16 texture, 300 x 200 with scroll bars
// of the controls' scroll template. A handler records every event as
// "<event>:<node text>:<second text>" and answers from a table per event.
#include <map>
#include <string>
#include <vector>

#include "controls/TreeWidget.h"
#include "core/StringConversion.h"
#include "graphics/Image.h"
#include "tests/controls/ControlsFixture.h"

namespace vorn::test {

// Template "t" is complete. "nofont" has no font, and "badcheck" points its check texture at "box"
// instead of the two-column "checks" image, so tests can read the log that each one produces.
inline const char* const kTreeTemplates = R"(<templates>
  <scroll_template id="s" vertical="true" thumb_image="thumb" back_image="track" top_image="arrow"
                   bottom_image="arrow"/>
  <tree_template id="t" font="f" offset="16" drag_line_length="50" check_texture="checks" background="track"
                 color_text_normal="#255 1 2 3" color_text_selected="#255 4 5 6" color_selection="#255 7 8 9"
                 color_drag_target="#255 10 11 12">
    <vertical_scroll scroll_template="s"/>
    <horizontal_scroll scroll_template="s"/>
  </tree_template>
  <tree_template id="nofont" offset="16" check_texture="checks"/>
  <tree_template id="badcheck" font="f" offset="16" check_texture="box"/>
</templates>)";

class TreeTest : public ControlsTest {
protected:
    using CTreeWidget = gui::CTreeWidget;
    using CNode = CTreeWidget::CNode;

    TreeTest()
    {
        // A 32 x 16 image of one solid colour; with cols="2" it becomes two 16 x 16 frames.
        app.WritePng("images/checks.png", 32, 16, std::vector<uint32_t>(32 * 16, 0xFF00FF00));
        app.LoadResources(R"(<Resources><image id="checks" file="images/checks.png" cols="2"/></Resources>)");
        m_TreeTemplates = Parse(kTreeTemplates);
        // Clears the log so that anything logged while loading resources and templates is not
        // counted by a test's later TakeLog checks.
        app.ClearLog();
    }

    gui::TreeWidgetPtr MakeTree(const std::string& style = "t")
    {
        const core::SettingsGroupPtr element = Parse("<tree_widget id=\"tree\" tree_template=\"" + style + "\"/>");
        gui::TreeWidgetPtr tree(
            dynamic_cast<CTreeWidget*>(gui::WidgetFactory::Instance().Create(L"tree_widget").get()));
        // The tree is loaded from the parsed templates, sized to 300 x 200 and added to the root,
        // so mouse events sent to the root reach it.
        tree->Load(*element, *m_TreeTemplates);
        tree->SetSize(300, 200);
        root->AddWidget(tree);
        return tree;
    }

    CNode* Leaf(CTreeWidget& tree, const wchar_t* text, CNode* parent = nullptr)
    {
        // With no parent the node goes under the tree's root; its icon is "box" and both of its
        // user values are 0.
        return tree.AddNode(graphics::CImage(L"box"), text, parent ? parent : tree.GetRoot(), 0, 0);
    }
    CNode* Group(CTreeWidget& tree, const wchar_t* text, CNode* parent = nullptr, bool expanded = true)
    {
        CNode* node = Leaf(tree, text, parent);
        // Groups are expanded unless the caller asks otherwise, so their children take rows right
        // below them.
        node->RaiseFlag(CNode::FlagGroup | (expanded ? CNode::FlagExpanded : 0));
        return node;
    }

    // Installs the recording handler.
    void Handle(CTreeWidget& tree)
    {
        // Each event is recorded first and then answered from answers; with no entry, only
        // EventCheckNodeParent and EventOnNodeSelection get true, so moves and selections go ahead
        // unless a test vetoes them, and every other event gets false.
        tree.SetEventHandler([this](CTreeWidget*, int event, CNode* node, CNode* second) {
            events.push_back(std::to_string(event) + ":" + Text(node) + ":" + Text(second));
            const auto answer = answers.find(event);
            if (answer != answers.end()) return answer->second(node);
            return event == CTreeWidget::EventCheckNodeParent || event == CTreeWidget::EventOnNodeSelection;
        });
    }

    // A null node shows as "-"; a node with empty text, such as the tree's root, shows as nothing,
    // giving records like "1:b:".
    static std::string Text(const CNode* node) { return node ? misc::ToNarrowUtf8(node->GetText()) : "-"; }

    // The texts of the selected nodes, in order.
    static std::string Selected(CTreeWidget& tree)
    {
        CTreeWidget::SelectedNodesT nodes;
        tree.GetSelectedNodes(nodes);
        std::string text;
        for (const CTreeWidget::NodePtr& node : nodes) text += (text.empty() ? "" : ",") + Text(node.get());
        return text;
    }

    void DownWith(int x, int y, int modifiers)
    {
        // The press goes through both passes of the root's OnMouseDown, first with broadcast false
        // and then true.
        for (bool broadcast : {false, true})
            root->OnMouseDown({x, y}, gui::CBaseWidget::LeftButton, modifiers, broadcast);
    }
    void ClickWith(int x, int y, int modifiers)
    {
        DownWith(x, y, modifiers);
        Up(x, y);
    }
    int SelectionChanges()
    {
        int count = 0;
        // TakeActions drains the queue, so each call counts only the changes since the previous
        // one, and tests call it once to reset the count.
        for (const std::wstring& action : TakeActions()) count += action == L"tree:selection_changed";
        return count;
    }

    std::vector<std::string> events;
    // Keyed by event number; each function gets the event's first node and returns the handler's
    // answer.
    std::map<int, std::function<bool(CNode*)>> answers;

private:
    core::SettingsGroupPtr m_TreeTemplates;
};

}  // namespace vorn::test
