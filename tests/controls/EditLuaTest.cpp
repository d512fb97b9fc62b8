/*
 * Drives CEditWidget from Lua through GuiLuaFixture: Run executes a script, Eval reads a global
 * back as a string, and errors collects what scripts report. One test builds and configures an
 * edit from script, and the other checks that a call with the wrong arguments makes no edit.
 */
#include <gtest/gtest.h>

#include "controls/EditWidget.h"
#include "tests/gui/GuiLuaFixture.h"

using namespace vorn;

namespace {

class EditLua : public gui::testing::GuiLuaFixture {};

}  // namespace

TEST_F(EditLua, ScriptsMakeAndDriveAnEdit)
{
    // held wraps e in a CEditWidgetPtrT; bare passes nil for the font and empty images and must
    // still construct.
    Run(R"(
local G = vorn.gui
font = vorn.core.g_Application.GetResourceManager().GetFont('f')
e = G.CEditWidget(vorn.graphics.CImage('back'), vorn.graphics.CImage('bar'), 'abc', font,
                  G.FloatInsets(1, 2, 3, 4), 'name', 0, 0)
held = G.CEditWidgetPtrT(e)
e.SetText('hello world')
e.SelectText(8, 2)
e.SetEditColors(0, vorn.graphics.Color(1, 2, 3, 4))
e.SetTextJustification(G.JustifyRight)
e.SetMaxChars(5)
e.OnTextChanged()
e.SetText('abcdefgh')
text = tostring(e.GetText())
id = tostring(e.GetId())
bare = G.CEditWidget(vorn.graphics.CImage(''), vorn.graphics.CImage(''), '', nil, G.FloatInsets(0, 0, 0, 0), '', 0, 0)
bareText = '[' .. tostring(bare.GetText()) .. ']'
)");
    // SetMaxChars(5) comes before the last SetText, which cuts "abcdefgh" to its first five
    // characters.
    EXPECT_EQ(Eval("text"), "abcde");
    EXPECT_EQ(Eval("id"), "name");
    EXPECT_EQ(Eval("bareText"), "[]");
    EXPECT_TRUE(errors.empty()) << Errors();
}

TEST_F(EditLua, ConstructorTakesEightArguments)
{
    Run("made = vorn.gui.CEditWidget('abc', 'name', 0, 0)");
    const std::vector<std::string> reported = TakeErrors();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("Can't match constructor to create vorn.gui.CEditWidget"), std::string::npos);
    // The failed constructor leaves made unassigned, so it reads back as nil.
    EXPECT_EQ(Eval("made"), "nil");
}
