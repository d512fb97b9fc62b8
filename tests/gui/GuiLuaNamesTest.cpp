/*
 * Checks that every class, holder, nested iterator, function, constant, member and method of
 * vorn.gui can be reached from Lua. One object of each class is made first. Each case then
 * evaluates an expression and compares its text with an expected string. Several values are joined
 * with .. so one case checks a group at once. The method cases expect an empty result from Missing
 * for the names they list.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/gui/GuiLuaFixture.h"

using vorn::gui::testing::GuiLuaFixture;

namespace {

// One object of each class made from Lua.
const char* const kObjects = R"(
G = vorn.gui
W = G.CWidget('w', 0, 0)
IW = G.CImageWidget('back', 'img', 0, 0)
LW = G.CLabelWidget()
CW = G.CClipWidget('clip', 0, 0)
BW = G.CButtonWidget(vorn.graphics.CImage('back'), nil, 'b', 0, 0)
PB = G.CProgressBarWidget()
BWin = G.CBaseWindow('bw')
Win = G.CWindow()
E = G.CEffect()
PE = G.CPositionChangeEffect(vorn.misc.FloatVector(1, 2), 10, 0, nil)
CE = G.CColorChangeEffect(vorn.graphics.Color(1, 2, 3, 4), 10, 0, nil)
C = G.g_Cursor.Instance()
T = G.Time()
FI = G.FloatInsets(1, 2, 3, 4)
II = G.IntInsets()
)";

}  // namespace

using GuiLuaNames = GuiLuaFixture;

// Holder cases are built from nil, so they test names without holding any object. The last one
// wraps BW to check that a holder also offers the methods of its class.
TEST_F(GuiLuaNames, EveryNameAndConstantOfTheGuiNamespaceIsPublished)
{
    // Runs first because the cases below call Missing.
    Run(vorn::test::kMissingFunctions);
    // Makes the globals the cases read, such as W, BWin, C, FI and II.
    Run(kObjects);
    // Joined values are compared as one string. FlagHidden, FlagDisabled and FlagClipDraw are 1, 2
    // and 4, so that case expects "124". __get_typeex marks the iterators GetWidgets returns as
    // owned, and __const(W) yields the const iterator type. The cursor case is true when C is the
    // very object Instance returns, or else when GetPosition answers. FloatInsets(1, 2, 3, 4)
    // reads back 1234, while IntInsets and Time made without arguments read back as zeros.
    const std::pair<const char*, const char*> cases[] = {
        // Classes and holders directly in vorn.gui.
        {"type(G.FloatInsets)..type(G.IntInsets)..type(G.CCursor)..type(G.Time)", "tabletabletabletable"},
        {"type(G.CEffect)..type(G.CEffectPtrT)", "tabletable"},
        {"type(G.CPositionChangeEffect)..type(G.CPositionChangeEffectPtrT)", "tabletable"},
        {"type(G.CColorChangeEffect)..type(G.CColorChangeEffectPtrT)", "tabletable"},
        {"type(G.CBaseWidget)..type(G.CBaseWidgetPtrT)..type(G.CWidget)..type(G.CWidgetPtrT)", "tabletabletabletable"},
        {"type(G.CBaseWindow)..type(G.CBaseWindowPtrT)..type(G.CWindow)..type(G.CWindowPtrT)", "tabletabletabletable"},
        {"type(G.CImageWidget)..type(G.CImageWidgetPtrT)..type(G.CLabelWidget)..type(G.CLabelWidgetPtrT)",
         "tabletabletabletable"},
        {"type(G.CClipWidget)..type(G.CClipWidgetPtrT)..type(G.CButtonWidget)..type(G.CButtonWidgetPtrT)",
         "tabletabletabletable"},
        {"type(G.CProgressBarWidget)..type(G.CProgressBarWidgetPtrT)", "tabletable"},
        // Nested batches and functions.
        {"type(G.CBaseWidget.WidgetIteratorT)..type(G.CBaseWidget.ConstWidgetIteratorT)", "tabletable"},
        {"type(G.g_Cursor.Instance)..type(G.GetLog)", "functionfunction"},
        {"__get_typeex(G.GetLog())", "vorn.core.CSubSystemLogClient"},
        {"__get_typeex(W.GetWidgets())", "vorn.gui.CBaseWidget.WidgetIteratorT owned"},
        {"__get_typeex(__const(W).GetWidgets())", "vorn.gui.CBaseWidget.ConstWidgetIteratorT owned"},
        {"__get_typeex(C)", "vorn.gui.CCursor"},
        {"rawequal(C, G.g_Cursor.Instance()) or C.GetPosition() ~= nil", "true"},
        // Justification constants.
        {"G.JustifyLeft..G.JustifyCenterH..G.JustifyRight", "-101"},
        {"G.JustifyTop..G.JustifyCenterV..G.JustifyBottom", "-101"},
        // CBaseWidget constants.
        {"G.CBaseWidget.FlagHidden..G.CBaseWidget.FlagDisabled..G.CBaseWidget.FlagClipDraw", "124"},
        {"G.CBaseWidget.FlagDead..' '..G.CBaseWidget.FlagDrawFloatRect", "8 16"},
        {"G.CBaseWidget.LeftButton..G.CBaseWidget.RightButton..G.CBaseWidget.MiddleButton", "012"},
        {"G.CBaseWidget.ShiftPressed..G.CBaseWidget.ControlPressed..G.CBaseWidget.AltPressed", "124"},
        // CWidget constants.
        {"G.CWidget.BroadcastOnChar..' '..G.CWidget.BroadcastOnKeyDown..' '..G.CWidget.BroadcastOnKeyUp", "1 2 4"},
        {"G.CWidget.BroadcastOnMouseMove..' '..G.CWidget.BroadcastOnMouseDrag..' '..G.CWidget.BroadcastOnMouseDown",
         "8 16 32"},
        {"G.CWidget.BroadcastOnMouseUp..' '..G.CWidget.BroadcastOnDoubleClick..' '..G.CWidget.BroadcastOnMouseWheel",
         "64 128 256"},
        {"G.CWidget.AnchorLeft..G.CWidget.AnchorRight..G.CWidget.AnchorTop..G.CWidget.AnchorBottom", "1248"},
        {"G.CWidget.LayerTop..' '..G.CWidget.LayerAlwaysOnTop", "0 -1"},
        // CButtonWidget and CCursor constants.
        {"G.CButtonWidget.StateNormal..G.CButtonWidget.StateOver..G.CButtonWidget.StatePressed.."
         "G.CButtonWidget.StateDisabled",
         "0123"},
        {"G.CCursor.CursorPointer..G.CCursor.CursorHand..G.CCursor.CursorText..G.CCursor.CursorHourglass.."
         "G.CCursor.CursorCustom..G.CCursor.CursorNone",
         "012345"},
        // Members.
        {"FI.Left..FI.Top..FI.Right..FI.Bottom", "1234"},
        {"II.Left..II.Top..II.Right..II.Bottom", "0000"},
        {"T.wYear..T.wMonth..T.wDayOfWeek..T.wDay..T.wHour..T.wMinute..T.wSecond..T.wMilliseconds", "00000000"},
        // Methods.
        {"Missing(W, 'UpdateLayout UpdateLayoutOffsets Update Draw SetOffset GetOffset SetSize GetSize "
         "GetPreferredSize SetInsets GetInsets SetRotation GetRotation GetPoly AdaptPos SetColor GetColor GetFlags "
         "AddFlags RemFlags SetFlags GetId SetChildFocused AddWidget RemoveWidget RemoveAllWidgets GetWidget "
         "GetWidgets LayChildWidgetInFront AddEffect RemoveAllEffects OnChildAction Load OnMouseDown OnMouseUp')",
         ""},
        {"Missing(W, 'SetAnchors GetAnchors GetBroadcastMask GetChildrenBroadcastMask GetLayer IsFocused LayInFront "
         "SetLayer GetAbsPos GetParentWidget')",
         ""},
        {"Missing(BWin, 'DoModal EndModal AddChildWindow RemoveChildWindow GetAbsPos GetParentWindow "
         "GetChildWindow')",
         ""},
        {"Missing(Win, 'SetCanDrag IsCanDrag SuperOnChar SuperOnKeyDown SuperOnKeyUp SuperOnMouseMove "
         "SuperOnMouseUp SuperOnMouseDown SuperOnDoubleClick SuperOnMouseWheel SuperOnChildAction')",
         ""},
        {"Missing(IW, 'SetImage GetImage')", ""},
        {"Missing(LW, 'ResizeToFitText SetText GetText SetJustifications SetFontScale SetWordBreak')", ""},
        {"Missing(CW, 'GetClip')", ""},
        {"Missing(BW, 'SetText GetText SetLabelColor GetButtonState GetButtonStateInt DisableButton "
         "OnButtonPressed OnMouseMove')",
         ""},
        {"Missing(PB, 'SetImages SetValue')", ""},
        {"Missing(E, 'InitWidget UpdateWidget SetDead IsDead')", ""},
        {"Missing(PE, 'InitWidget UpdateWidget SetDead IsDead')", ""},
        {"Missing(CE, 'InitWidget UpdateWidget SetDead IsDead')", ""},
        {"Missing(C, 'SetCursor SetCustomCursor GetCursor IsCustomCursorsEnabled EnableCustomCursors GetPosition')",
         ""},
        {"Missing(W.GetWidgets(), 'Get IsEnd Next')..Missing(__const(W).GetWidgets(), 'Get IsEnd Next')", ""},
        // Every holder: get, swap, and the methods of its class.
        {"Missing(G.CEffectPtrT(nil), 'get swap')..Missing(G.CPositionChangeEffectPtrT(nil), 'get swap')"
         "..Missing(G.CColorChangeEffectPtrT(nil), 'get swap')",
         ""},
        {"Missing(G.CBaseWidgetPtrT(nil), 'get swap')..Missing(G.CWidgetPtrT(nil), 'get swap')"
         "..Missing(G.CBaseWindowPtrT(nil), 'get swap')..Missing(G.CWindowPtrT(nil), 'get swap')",
         ""},
        {"Missing(G.CImageWidgetPtrT(nil), 'get swap')..Missing(G.CLabelWidgetPtrT(nil), 'get swap')"
         "..Missing(G.CClipWidgetPtrT(nil), 'get swap')..Missing(G.CButtonWidgetPtrT(nil), 'get swap')"
         "..Missing(G.CProgressBarWidgetPtrT(nil), 'get swap')",
         ""},
        {"Missing(G.CButtonWidgetPtrT(BW), 'SetText DisableButton GetId AddWidget')", ""},
    };
    // Each expression is printed on failure, so a missing name is easy to spot.
    for (const auto& [expression, expected] : cases) EXPECT_EQ(Eval(expression), expected) << expression;
    // No case raised a Lua error while looking up these names.
    EXPECT_TRUE(errors.empty()) << Errors();
}
