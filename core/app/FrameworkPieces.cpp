/*
 * Collects the widget creator lists that the GUI toolkit and the controls library provide, joins
 * them into one list, and sorts that list by a fixed table of names before passing it to the GUI
 * factory. Ranks come from the name table, and the stable sort decides every tie. The Lua piece
 * list is a separate static list that the Lua registration hands to BindGui.
 */
#include "core/app/FrameworkPieces.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

#include "controls/ControlsRegistration.h"
#include "net/NetLuaRegistration.h"

namespace vorn::core {
namespace {

// The order in which the framework registers its widget names.
const wchar_t* const kFrameworkNameOrder[] = {
    L"label_widget",   L"image_widget",     L"button_widget",         L"checkbox_widget",  L"scroll_widget",
    L"list_widget",    L"combobox_widget",  L"edit_widget",           L"slider_widget",    L"tab_widget",
    L"table_widget",   L"image_box_widget", L"radio_group_widget",    L"tree_widget",      L"progress_bar_widget",
    L"toolbar_widget", L"lua_widget",       L"transformation_widget", L"time_line_widget", L"clip_widget",
};

// Returns the name's index in the table, or the table's length when the name is absent, so every
// unlisted name shares the highest rank. Example: L"button_widget" gives 2, and an unknown name
// gives 20.
size_t RankOf(const wchar_t* name)
{
    const auto end = std::end(kFrameworkNameOrder);
    const auto found = std::find_if(std::begin(kFrameworkNameOrder), end,
                                    [name](const wchar_t* listed) { return std::wcscmp(listed, name) == 0; });
    return static_cast<size_t>(found - std::begin(kFrameworkNameOrder));
}

}  // namespace

const std::vector<WidgetCreatorPiece>& FrameworkWidgetCreatorPieces()
{
    // Built on the first call and returned by reference afterwards, so every caller sees the same
    // vector.
    static const std::vector<WidgetCreatorPiece> pieces = {
        &gui::GuiWidgetCreators,
        &gui::ControlsWidgetCreators,
    };
    return pieces;
}

const gui::GuiLuaPieceList& FrameworkGuiLuaPieces()
{
    static const gui::GuiLuaPieceList pieces = {
        &gui::DeclareControlsForLua,
        &gui::DeclareNetClientsForLua,
    };
    return pieces;
}

gui::WidgetCreatorList FrameworkWidgetCreators()
{
    gui::WidgetCreatorList all;
    for (WidgetCreatorPiece piece : FrameworkWidgetCreatorPieces()) {
        const gui::WidgetCreatorList& entries = piece();
        all.insert(all.end(), entries.begin(), entries.end());
    }
    // A stable sort keeps all entries of equal rank, including all unlisted ones, in the order the
    // concatenation gave them; a plain sort could reorder them.
    std::stable_sort(all.begin(), all.end(), [](const gui::WidgetCreatorEntry& a, const gui::WidgetCreatorEntry& b) {
        return RankOf(a.name) < RankOf(b.name);
    });
    return all;
}

void RegisterFrameworkWidgetCreators()
{
    gui::RegisterWidgetCreators(FrameworkWidgetCreators());
}

}  // namespace vorn::core
