/*
 * Checks that the framework's widget creators come out, by name, in one fixed order.
 * FrameworkNames copies each entry's name in the order FrameworkWidgetCreators yields them, and
 * the test compares the whole list at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/FrameworkPieces.h"

namespace {

std::vector<std::wstring> FrameworkNames()
{
    std::vector<std::wstring> names;
    for (const vorn::gui::WidgetCreatorEntry& entry : vorn::core::FrameworkWidgetCreators())
        names.push_back(entry.name);
    return names;
}

}  // namespace

TEST(ControlsRegistration, FrameworkNamesFollowTheTableOrderAcrossPieces)
{
    const std::vector<std::wstring> expected = {
        L"label_widget",   L"image_widget",     L"button_widget",         L"checkbox_widget",  L"scroll_widget",
        L"list_widget",    L"combobox_widget",  L"edit_widget",           L"slider_widget",    L"tab_widget",
        L"table_widget",   L"image_box_widget", L"radio_group_widget",    L"tree_widget",      L"progress_bar_widget",
        L"toolbar_widget", L"lua_widget",       L"transformation_widget", L"time_line_widget", L"clip_widget",
    };
    // A missing, extra or reordered name fails this single comparison.
    EXPECT_EQ(FrameworkNames(), expected);
}
