/*
 * Checks that the Lua bindings build each control from a constructor with a given number of
 * arguments and that each bound method can be called. A probe widget is handed to the script as
 * test.parent, and every control made in the script is added to it, so the actions the controls
 * raise end up in the probe's list in call order. Values read back in the script are joined with
 * '|' into one string and compared whole. A second test checks that constructors called with other
 * argument counts are refused with one error each.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/CheckboxWidget.h"
#include "controls/ComboBoxWidget.h"
#include "controls/ListWidget.h"
#include "controls/RadioButtonGroupWidget.h"
#include "controls/ScrollWidget.h"
#include "controls/SliderWidget.h"
#include "gui/Widget.h"
#include "tests/gui/GuiLuaFixture.h"

using namespace vorn;
using gui::testing::GuiLuaFixture;

namespace {

// Parent of every control built in the script; it keeps each child action it receives, so the test
// can check which control raised what.
struct ActionProbe : gui::CWidget {
    ActionProbe() : CWidget(L"probe", 0, 0) {}
    void OnChildAction(const std::wstring& action, gui::CWidget* sender) override
    {
        // Stored as "action/sender id"; a null sender is written as "-" so such an action still
        // shows up in the comparison.
        actions.push_back(action + L"/" + (sender ? sender->GetId() : L"-"));
    }
    std::vector<std::wstring> actions;
};

}  // namespace

using ControlsLua = GuiLuaFixture;

TEST_F(ControlsLua, EachControlIsBuiltWithItsArgumentCountAndAnswersEveryMethod)
{
    // The test's intrusive pointer keeps the probe alive for the whole test; the script only gets
    // a plain CWidget pointer to it under the name parent.
    boost::intrusive_ptr<ActionProbe> parent(new ActionProbe);
    Publish("parent", static_cast<gui::CWidget*>(parent.get()));
    Run(R"(
local G = vorn.gui
local img = vorn.graphics.CImage('back')
local font = vorn.core.g_Application.GetResourceManager().GetFont('f')
local out = {}

scroll = G.CScrollWidget(img, img, img, img, true, 'scroll', 0, 0)
test.parent.AddWidget(G.CScrollWidgetPtrT(scroll))
scroll.SetMaxValue(10)
scroll.SetPageSize(4)
scroll.SetValue(100)
out[#out + 1] = scroll.GetValue() .. ' ' .. scroll.GetMaxValue() .. ' ' .. scroll.GetPageSize()
scroll.OnValueChanged()

list = G.CListWidget(img, nil, font, 'list', 0, 0)
test.parent.AddWidget(G.CListWidgetPtrT(list))
list.SetListHeight(3)
list.AddLine('one')
list.AddLine('two')
list.SetLine(1, 'deux')
list.SetLineJustifications(G.JustifyLeft, G.JustifyCenterV)
list.SetListColors(G.CListWidget.ListColorSelection, vorn.graphics.Color(255, 1, 2, 3))
list.SelectLine(1, true)
out[#out + 1] = list.EnumLines() .. ' ' .. tostring(list.GetLine(1)) .. ' ' .. list.FindLine('one') .. ' ' ..
                list.FindLine('none') .. ' ' .. list.GetSelectedLine() .. ' ' .. list.GetScrollWidth() .. ' ' ..
                list.CalcHeightToFitLines(2)
list.RemoveLine(0)
list.OnLineSelected()
list.ClearLines()
out[#out + 1] = list.EnumLines() .. ' ' .. G.CListWidget.ListColorTextOver

combo = G.CComboBoxWidget('combo', 0, 0)
test.parent.AddWidget(G.CComboBoxWidgetPtrT(combo))
combo.AddLine('a')
combo.AddLine('b')
combo.SetLine(0, 'A')
combo.SelectLine(1, false)
combo.ShowList(true)
out[#out + 1] = combo.EnumLines() .. ' ' .. tostring(combo.GetLine(0)) .. ' ' .. combo.FindLine('b') .. ' ' ..
                combo.GetSelectedLine()
combo.RemoveLine(0)
combo.ClearLines()

check = G.CCheckboxWidget(img, img, font, 'tick', 'check', 0, 0)
test.parent.AddWidget(G.CCheckboxWidgetPtrT(check))
check.Check(true, true)
out[#out + 1] = tostring(check.IsChecked())
check.SetUnspecifiedState()
out[#out + 1] = tostring(check.IsChecked())
check.OnCheckChanged()

radio = G.CRadioButtonGroupWidget('', '', nil, 'radio', 0, 0)
test.parent.AddWidget(G.CRadioButtonGroupWidgetPtrT(radio))
radio.Check(0)
out[#out + 1] = radio.GetChecked()
radio.OnChangeChecked()

slider = G.CSliderWidget(img, img, 'slider', 0, 0)
test.parent.AddWidget(G.CSliderWidgetPtrT(slider))
slider.SetValue(1.5, true)
slider.SetValue(0.25, false)
out[#out + 1] = slider.GetValue()
slider.OnValueChanged()
result = table.concat(out, '|')
)");
    // A combo box never loaded has a list without a font, which takes no lines.
    EXPECT_EQ(Eval("result"), "6 10 4|2 deux 0 4294967295 1 0 40|0 2|0  4294967295 -1|true|false|-1|0.25");
    // In the expected result, the first field, 6, is the value 100 held to a maximum of 10 less a
    // page of 4. FindLine('none') and the never-loaded combo's FindLine('b') print 4294967295, the
    // largest 32-bit unsigned value, while the combo's GetSelectedLine gives -1.
    EXPECT_EQ(parent->actions,
              (std::vector<std::wstring>{L"value_changed/scroll", L"value_changed/scroll", L"line_selected/list",
                                         L"line_selected/list", L"line_selected/list", L"list_showed/combo",
                                         L"line_selected/combo", L"check_changed/check", L"check_changed/check",
                                         L"change_checked/radio", L"value_changed/slider", L"value_changed/slider"}));
    // A Lua error anywhere in the script fails the test, and Errors() lists the messages.
    EXPECT_TRUE(errors.empty()) << Errors();
}

TEST_F(ControlsLua, ConstructorsWithOtherArgumentCountsAreRefused)
{
    Run(R"(
local G = vorn.gui
G.CListWidget('a', 0, 0)
G.CComboBoxWidget()
G.CSliderWidget('a', 0, 0)
)");
    // Three errors from one run show that a refused constructor does not stop the script before
    // the calls that follow it.
    EXPECT_EQ(TakeErrors().size(), 3u);
}
