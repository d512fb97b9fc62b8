#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controls/CheckboxWidget.h"
#include "controls/ComboBoxWidget.h"
#include "controls/EditWidget.h"
#include "controls/ListWidget.h"
#include "controls/RadioButtonGroupWidget.h"
#include "controls/ScrollWidget.h"
#include "controls/SliderWidget.h"
#include "controls/TabWidget.h"
#include "controls/TableWidget.h"
#include "controls/TimeLineWidget.h"
#include "controls/TreeWidget.h"
#include "core/FileWatcher.h"
#include "core/Settings.h"
#include "core/app/SystemIntegration.h"
#include "game/App.h"
#include "game/GameOptions.h"
#include "game/Profile.h"
#include "game/RecordTable.h"
#include "game/SimpleSceneEffect.h"
#include "game/WindowShowHideBaseEffect.h"
#include "graphics/Font.h"
#include "graphics/TextRender.h"
#include "gui/BaseWindow.h"
#include "gui/ButtonWidget.h"
#include "gui/LabelWidget.h"
#include "gui/PositionChangeEffect.h"
#include "gui/ProgressBarWidget.h"
#include "platform/system/Clock.h"
#include "platform/system/Text.h"
#include "platform/window/MessageQueue.h"
#include "quest/ObjectsBoxWidget.h"
#include "quest/SceneWidget.h"
#include "script/Lua.h"
#include "tests/core/app/AppTestSupport.h"
#include "tests/game/DemoSupport.h"
#include "tools/vorn-netpeer/PeerConnection.h"
#include "tools/vorn-netpeer/PeerServer.h"

using namespace vorn;

namespace {

using Box = misc::Rect<float>;

constexpr float kScreenWidth = 1024, kScreenHeight = 768;
// Half a pixel either way is rounding, not a cut.
constexpr float kSlack = 0.5f;

bool Overlap(const Box& a, const Box& b)
{
    return std::min(a.X + a.Width, b.X + b.Width) > std::max(a.X, b.X) + kSlack &&
           std::min(a.Y + a.Height, b.Y + b.Height) > std::max(a.Y, b.Y) + kSlack;
}

bool Inside(const Box& inner, const Box& outer)
{
    return inner.X >= outer.X - kSlack && inner.Y >= outer.Y - kSlack &&
           inner.X + inner.Width <= outer.X + outer.Width + kSlack &&
           inner.Y + inner.Height <= outer.Y + outer.Height + kSlack;
}

Box Union(const Box& a, const Box& b)
{
    const float x0 = std::min(a.X, b.X), y0 = std::min(a.Y, b.Y);
    const float x1 = std::max(a.X + a.Width, b.X + b.Width), y1 = std::max(a.Y + a.Height, b.Y + b.Height);
    return Box(x0, y0, x1 - x0, y1 - y0);
}

Box AbsBox(const gui::CBaseWidget& widget)
{
    const misc::Vector<float> at = widget.GetAbsPos(true);
    return Box(at.X, at.Y, widget.GetSize().X, widget.GetSize().Y);
}

std::string Describe(const gui::CBaseWidget& widget, const Box& box)
{
    std::string text = "\"" + platform::WideToUtf8(widget.GetId()) + "\"";
    if (const auto* label = dynamic_cast<const gui::CLabelWidget*>(&widget))
        text += " (\"" + platform::WideToUtf8(label->GetText()) + "\")";
    return text + " at " + std::to_string(int(box.X)) + "," + std::to_string(int(box.Y)) + " " +
           std::to_string(int(box.Width)) + "x" + std::to_string(int(box.Height));
}

graphics::CTextRender& Layout()
{
    static graphics::CTextRender layout;
    return layout;
}

// Where a label's glyphs stand on the screen, laid out as the label draws
// them. An empty label is measured with one line of its font, which its box
// must hold once a script fills it.
std::optional<Box> DrawnText(const gui::CLabelWidget& label)
{
    if (!label.GetFont()) return std::nullopt;
    std::wstring text = label.GetText();
    if (text.empty()) text = L"Mg";
    const float scale = label.GetFontScale();
    misc::Rect<int> content = label.GetContentBox();
    content.Width = int(content.Width / scale);
    content.Height = int(content.Height / scale);
    unsigned flags = label.GetJustificationFlags();
    if (label.GetWordBreak()) flags |= graphics::CTextRender::TextRenderWordWrap;
    const Box box = AbsBox(label);
    std::optional<Box> drawn;
    for (int i = 0; i < int(text.size()); ++i) {
        misc::Rect<int> glyph;
        if (text[i] == L'\n' || text[i] == L' ' ||
            !Layout().GetCharPos(label.GetFont(), text.c_str(), content, flags, 0, i, glyph))
            continue;
        const Box at(box.X + glyph.X * scale, box.Y + glyph.Y * scale, glyph.Width * scale, glyph.Height * scale);
        drawn = drawn ? Union(*drawn, at) : at;
    }
    return drawn;
}

// An edit's line of text: the height of one line of its font at the top of
// its box within its insets (the text scrolls sideways, so its width is free).
std::optional<Box> EditLine(const gui::CEditWidget& edit)
{
    if (!edit.GetFont()) return std::nullopt;
    misc::Vector<int> size;
    if (!Layout().MeasureText(edit.GetFont(), L"Mg", misc::Rect<int>(0, 0, 1000, 1000), 0, 0, size))
        return std::nullopt;
    const Box box = AbsBox(edit);
    const gui::Insets<float>& insets = edit.GetInsets();
    return Box(box.X + insets.Left, box.Y + insets.Top, box.Width - insets.Left - insets.Right, float(size.Y));
}

// The widgets a text must keep clear of: buttons and the other controls.
bool IsControl(const gui::CBaseWidget& widget)
{
    return dynamic_cast<const gui::CButtonWidget*>(&widget) || dynamic_cast<const gui::CCheckboxWidget*>(&widget) ||
           dynamic_cast<const gui::CComboBoxWidget*>(&widget) || dynamic_cast<const gui::CListWidget*>(&widget) ||
           dynamic_cast<const gui::CSliderWidget*>(&widget) || dynamic_cast<const gui::CProgressBarWidget*>(&widget) ||
           dynamic_cast<const gui::CTableWidget*>(&widget) || dynamic_cast<const gui::CTreeWidget*>(&widget) ||
           dynamic_cast<const gui::CTimeLineWidget*>(&widget) || dynamic_cast<const gui::CScrollWidget*>(&widget) ||
           dynamic_cast<const gui::CRadioButtonGroupWidget*>(&widget) ||
           dynamic_cast<const hobe::CObjectsBoxWidget*>(&widget) || dynamic_cast<const hobe::CSceneWidget*>(&widget);
}

// What a window shows, for the layout's rules.
struct Piece {
    const gui::CBaseWidget* widget;
    Box box;
    bool text;
    // The controls it stands in (a button's caption in its button), which it
    // may overlap and must fit.
    std::vector<size_t> holders;
};

void Gather(const gui::CBaseWidget& widget, std::vector<size_t> holders, std::vector<Piece>& pieces)
{
    if (widget.HasFlags(gui::CBaseWidget::FlagHidden | gui::CBaseWidget::FlagDead)) return;
    if (dynamic_cast<const gui::CBaseWindow*>(&widget)) return;
    const bool text = dynamic_cast<const gui::CLabelWidget*>(&widget) || dynamic_cast<const gui::CEditWidget*>(&widget);
    if (text || IsControl(widget)) {
        pieces.push_back({&widget, AbsBox(widget), text, holders});
        holders.push_back(pieces.size() - 1);
    }
    for (const gui::WidgetPtr& child : widget.GetChildWidgets()) Gather(*child, holders, pieces);
}

bool Holds(const Piece& piece, size_t holder)
{
    return std::find(piece.holders.begin(), piece.holders.end(), holder) != piece.holders.end();
}

// The faults of a window as shown: a text whose glyphs run out of its box
// (or out of the control it stands in), a text or control cut by the
// window's frame or the screen's edge, a text over another text or a
// control. The main window is the screen: what stands wholly outside its
// panel (the menu's buttons around it) is not cut by the panel.
std::vector<std::string> LayoutFaults(const gui::CBaseWindow& window, const gui::CBaseWidget& root, bool isMain)
{
    std::vector<Piece> pieces;
    for (const gui::WidgetPtr& child : root.GetChildWidgets()) Gather(*child, {}, pieces);
    const Box frame = AbsBox(window);
    const gui::Insets<float>& insets = window.GetInsets();
    const Box content(frame.X + insets.Left, frame.Y + insets.Top, frame.Width - insets.Left - insets.Right,
                      frame.Height - insets.Top - insets.Bottom);
    const Box screen(0, 0, kScreenWidth, kScreenHeight);
    std::vector<std::string> faults;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        const std::string what = Describe(*piece.widget, piece.box);
        if (!Inside(piece.box, screen)) faults.push_back(what + " runs off the screen");
        if (isMain ? Overlap(piece.box, frame) && !Inside(piece.box, content) : !Inside(piece.box, content))
            faults.push_back(what + " is cut by its window");
        if (!piece.text) continue;
        std::optional<Box> glyphs;
        if (const auto* label = dynamic_cast<const gui::CLabelWidget*>(piece.widget)) glyphs = DrawnText(*label);
        if (const auto* edit = dynamic_cast<const gui::CEditWidget*>(piece.widget)) glyphs = EditLine(*edit);
        if (glyphs && !Inside(*glyphs, piece.box))
            faults.push_back(what + ": its text (" + std::to_string(int(glyphs->Width)) + "x" +
                             std::to_string(int(glyphs->Height)) + ") does not fit its box");
        if (glyphs && !piece.holders.empty() && !Inside(*glyphs, pieces[piece.holders.back()].box))
            faults.push_back(what + ": its text runs out of " +
                             Describe(*pieces[piece.holders.back()].widget, pieces[piece.holders.back()].box));
        for (size_t j = 0; j < pieces.size(); ++j) {
            // Each pair of texts once; a text over what holds it or what it holds is in its place.
            if (j == i || (pieces[j].text && j < i) || Holds(piece, j) || Holds(pieces[j], i)) continue;
            if (Overlap(piece.box, pieces[j].box))
                faults.push_back(what + " overlaps " + Describe(*pieces[j].widget, pieces[j].box));
        }
    }
    return faults;
}

// No effect moves or scales the widget or what it holds any more (a
// dialog's shadow over the screen stays as long as the dialog).
bool Settled(const gui::CBaseWidget& widget)
{
    for (const gui::EffectPtr& effect : widget.GetEffects())
        if (!effect->IsDead() && (dynamic_cast<const tesk::CWindowShowHideBaseEffect*>(effect.get()) ||
                                  dynamic_cast<const tesk::CSimpleSceneEffect*>(effect.get()) ||
                                  dynamic_cast<const gui::CPositionChangeEffect*>(effect.get())))
            return false;
    for (const gui::WidgetPtr& child : widget.GetChildWidgets())
        if (!Settled(*child)) return false;
    return true;
}

const std::string kLongName(24, 'W');
constexpr int kEscape = 27;

// Every window of the demo's gui.xml opened as its scripts open it, with the
// demo's fonts and pictures and the longest texts the scripts put in (a
// name of 24 wide letters), each checked by the rules above once it stands.
// The demo starts once; a dialog's script runs its modal loop, in which the
// steps run at each update, the clock stepping a tenth of a second.
class DemoLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        misc::SetFileWatchingDisabled(true);
        test::CopyDemo(fixture.Game());
        lua::CLua::SetErrorSink([](const std::string& text) { ADD_FAILURE() << "Lua error: " << text; });
        test::StartDemo(app, fixture);
        ASSERT_NE(app.GetMainWindow(), nullptr);
        clock.emplace(platform::MonotonicMs());
        app.onFrame = [this] { clock->Advance(100); };
    }
    void TearDown() override
    {
        app.onFrame = nullptr;
        app.onUpdate = nullptr;
        tesk::CGameOptions::Instance() = tesk::CGameOptions();
        tesk::CRecordTable::Instance().Clear();
        lua::CLua::SetErrorSink(nullptr);
        misc::SetFileWatchingDisabled(false);
        if (HasFailure()) test::ReportLogProblems(fixture);
    }

    gui::CBaseWindow* Front() const
    {
        gui::CBaseWindow* window = app.GetMainWindow().get();
        while (window && window->GetChildWindow()) window = window->GetChildWindow().get();
        return window;
    }
    void Post(platform::UINT message, platform::WPARAM wParam, int x = 0, int y = 0)
    {
        platform::PostMessage(app.GetSystemIntegration()->GetWindow(), message, wParam, platform::MAKELPARAM(x, y));
    }
    static void Lua(const std::string& state, const std::string& chunk)
    {
        EXPECT_TRUE(lua::CLua::GetLua(platform::Utf8ToWide(state))->Run(chunk)) << chunk;
    }

    // Steps, run in turn at each update: each is retried until it says it is done.
    void Then(const std::string& what, std::function<bool()> step) { steps.push_back({what, std::move(step)}); }
    void Frames(int count)
    {
        auto left = std::make_shared<int>(count);
        Then("frames", [left] { return (*left)-- <= 0; });
    }
    // Until the window in front is that one, takes input (a dialog grows in
    // disabled) and has stopped moving, and a frame more.
    void WaitFor(const std::wstring& id)
    {
        Then("wait for " + platform::WideToUtf8(id), [this, id] {
            gui::CBaseWindow* front = Front();
            return front && front->GetId() == id && !front->HasFlags(gui::CBaseWidget::FlagDisabled) &&
                   Settled(*front);
        });
        Frames(1);
    }
    void Click(const std::wstring& id)
    {
        Then("click " + platform::WideToUtf8(id), [this, id] {
            const gui::WidgetPtr widget = Front() ? Front()->GetWidget(id, true) : nullptr;
            if (!widget) return false;
            const Box box = AbsBox(*widget);
            const int x = int(box.X + box.Width / 2), y = int(box.Y + box.Height / 2);
            Post(platform::WM_MOUSEMOVE, 0, x, y);
            Post(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, x, y);
            Post(platform::WM_LBUTTONUP, 0, x, y);
            return true;
        });
        Frames(1);
    }
    void Key(int key)
    {
        Then("key " + std::to_string(key), [this, key] {
            Post(platform::WM_KEYDOWN, platform::WPARAM(key));
            Post(platform::WM_KEYUP, platform::WPARAM(key));
            return true;
        });
    }
    void Type(const std::string& text)
    {
        Then("type", [this, text] {
            for (char c : text) Post(platform::WM_CHAR, platform::WPARAM(c));
            return true;
        });
        Frames(1);
    }
    void RunLua(const std::string& state, const std::string& chunk)
    {
        Then("run " + chunk, [state, chunk] {
            Lua(state, chunk);
            return true;
        });
    }
    void SelectTab(const std::wstring& tabs, int panel)
    {
        Then("tab", [this, tabs, panel] {
            auto* widget = dynamic_cast<gui::CTabWidget*>(Front()->GetWidget(tabs, true).get());
            if (!widget) return false;
            widget->SelectPanel(panel);
            return true;
        });
        Frames(1);
    }
    // The window in front checked as shown (from its widget of that id on,
    // when the window draws that one itself); it counts as checked under the
    // ids given.
    void CheckNow(const std::string& shown, const std::vector<std::wstring>& windows, const std::wstring& root = L"")
    {
        gui::CBaseWindow* front = Front();
        const gui::WidgetPtr from = root.empty() ? nullptr : front->GetWidget(root, true);
        const gui::CBaseWidget& start = from ? static_cast<const gui::CBaseWidget&>(*from) : *front;
        for (const std::string& fault : LayoutFaults(*front, start, front == app.GetMainWindow().get()))
            ADD_FAILURE() << shown << ": " << fault;
        for (const std::wstring& id : windows) checked[id].push_back(shown);
    }
    void Check(const std::string& shown, std::vector<std::wstring> windows, const std::wstring& root = L"")
    {
        Then("check " + shown, [this, shown, windows, root] {
            CheckNow(shown, windows, root);
            return true;
        });
    }
    // The modal dialog in front ends, as its Cancel or Close ends it.
    void EndDialog()
    {
        Then("end the dialog", [this] {
            Front()->EndModal(0);
            return true;
        });
    }

    // The dialog the chunk opens, checked as it stands and ended.
    void CheckDialog(const std::string& chunk, const std::wstring& id, const std::string& shown)
    {
        WaitFor(id);
        Check(shown, {id});
        EndDialog();
        Run(chunk);
    }

    // Runs the steps at the updates of the modal loops the chunk starts;
    // without a chunk, at updates of the game's own loop.
    void Run(const std::string& chunk = "")
    {
        int updates = 0;
        app.onUpdate = [&] {
            while (!steps.empty() && steps.front().run()) {
                steps.pop_front();
                updates = 0;
            }
            if (steps.empty() || ++updates < kStuck) return;
            // Stuck: the dialog in front ends, which ends its script's loop.
            ADD_FAILURE() << "stuck at: " << steps.front().what;
            steps.clear();
            if (Front() != app.GetMainWindow().get()) Front()->EndModal(0);
        };
        if (!chunk.empty()) Lua("main", chunk);
        while (!steps.empty()) {
            platform::MSG queued;
            while (platform::PeekMessage(&queued, nullptr, 0, 0, platform::PM_REMOVE)) {
                platform::TranslateMessage(&queued);
                platform::DispatchMessage(&queued);
            }
            app.Tick();
        }
        app.onUpdate = nullptr;
    }

    // Updates a step may wait (a minute of the game's time) before it counts as stuck.
    static constexpr int kStuck = 600;
    struct Step {
        std::string what;
        std::function<bool()> run;
    };
    test::AppFixture fixture{""};
    std::optional<platform::ManualClock> clock;
    test::WatchedApp app;
    std::deque<Step> steps;
    std::map<std::wstring, std::vector<std::string>> checked;
};

// Windows of gui.xml left out, and why; each is checked to hold no text.
const std::map<std::wstring, std::string> kExcused = {
    {L"loading", "the loading screen: pictures and clips, no text"},
};

// Whether an element of gui.xml holds a widget that shows a text.
bool HoldsText(const core::CSettingsGroup& element)
{
    for (const wchar_t* kind : {L"label_widget", L"edit_widget", L"button_widget", L"checkbox_widget",
                                L"combobox_widget", L"radio_group_widget", L"lua_widget"})
        if (element.GetId() == kind) return true;
    for (const core::SettingsGroupPtr& child : element.GetChildren())
        if (HoldsText(*child)) return true;
    return false;
}

}  // namespace

TEST_F(DemoLayout, EveryWindowKeepsItsTextsInsideAndClearOfItsControls)
{
    const std::string menu = "Profiles.menu";
    // A player of the longest name, who has played; the records full of such players.
    Lua("main", "Profiles.NewPlayer('" + kLongName + "') Profiles.NewGame()");
    for (int i = 0; i < int(tesk::CRecordTable::kSize); ++i) {
        tesk::CProfile player(platform::Utf8ToWide(kLongName));
        player.SetGameGUID(L"{game-" + std::to_wstring(i) + L"}");
        tesk::CRecordTable::Instance().AddRecord(player, 9999999 - i);
    }
    Lua("main", "Profiles.gameOver = { points = 9999999, place = 10 } Profiles.Greet()");

    // The menu with its greeting, its buttons around it and its tool bar, Mute read both ways.
    Frames(1);
    Check("the menu", {L"main_menu", L"menu_tools"});
    RunLua("main", "Extras.OnMenuAction(Profiles.menu, 'tool_mute')");
    Frames(1);
    Check("the menu, muted", {L"main_menu"});
    RunLua("main", "Extras.OnMenuAction(Profiles.menu, 'tool_mute')");
    Run();

    // The new player dialog: empty, then with a name that is taken.
    WaitFor(L"new_player_dialog");
    Check("the new player dialog, empty", {L"new_player_dialog"});
    Type(kLongName);
    Check("the new player dialog, a name taken", {L"new_player_dialog"});
    EndDialog();
    Run("Profiles.AskNewPlayer()");

    // The players, and the question before deleting one.
    WaitFor(L"players_dialog");
    Check("the players dialog", {L"players_dialog"});
    Click(L"delete");
    WaitFor(L"confirm_dialog");
    Check("the question before deleting a player", {L"confirm_dialog"});
    EndDialog();
    WaitFor(L"players_dialog");
    EndDialog();
    Run("Profiles.OnMenuAction(" + menu + ", 'players')");

    // A new game over one begun asks first.
    Lua("main", "local player = tesk.g_ProfileManager.Instance().GetCurrentProfile() player.SetStep('L2')"
                " player.SetPointsCount(9999999)");
    CheckDialog("Profiles.OnMenuAction(" + menu + ", 'play')", L"confirm_dialog", "the question before a new game");
    CheckDialog("Profiles.OnMenuAction(" + menu + ", 'records')", L"records_dialog", "the records");

    WaitFor(L"options_dialog");
    for (int tab = 0; tab < 3; ++tab) {
        SelectTab(L"options_tabs", tab);
        Check("the options, tab " + std::to_string(tab + 1), {L"options_dialog"});
    }
    EndDialog();
    Run("OpenOptions(" + menu + ")");

    // The news, downloaded from a peer serving the demo's own news.
    const std::string news = test::ReadFileBytes(VORN_SOURCE_DIR "/demo/net/news.txt");
    netpeer::PeerServer peer([&news](netpeer::PeerConnection& connection) {
        std::string request;
        if (connection.ReadRequest(request))
            connection.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(news.size()) +
                            "\r\nConnection: close\r\n\r\n" + news);
    });
    ASSERT_TRUE(peer.Start());
    Lua("main", "News.url = 'http://127.0.0.1:" + std::to_string(peer.GetPort()) + "/news.txt'");
    WaitFor(L"news_dialog");
    Then("the news in", [this] { return fixture.CountContaining(L"news.lua: download ended") > 0; });
    Frames(1);
    Check("the news", {L"news_dialog"});
    EndDialog();
    Run("News.OpenNews(" + menu + ")");
    EXPECT_EQ(fixture.CountContaining(L"news.lua: download ended with state 5"), 1);

    // Feedback sent without a text says so.
    WaitFor(L"feedback_dialog");
    Click(L"feedback_send");
    Check("the feedback dialog", {L"feedback_dialog"});
    EndDialog();
    Run("News.OpenFeedback(" + menu + ")");

    // The editor on both tabs; on each Save says what it did, or why it did not.
    WaitFor(L"editor_dialog");
    Check("the editor's level tab", {L"editor_dialog"});
    Then("a quest saved", [] {
        Lua("main", "Editor.Save()");
        return true;
    });
    Frames(1);
    Check("the editor's level tab, the quest saved", {L"editor_dialog"});
    SelectTab(L"editor_tabs", 1);
    Then("a save", [] {
        Lua("main", "EditorClip.Save()");
        return true;
    });
    Frames(1);
    Check("the editor's clip tab, a clip saved", {L"editor_dialog", L"editor_clip_panel"});
    // A clip that moves along paths is refused, and the line says why.
    Then("a refused save", [] {
        Lua("main", "EditorClip.Open('flight') EditorClip.Save()");
        return true;
    });
    Frames(1);
    Check("the editor's clip tab, a save refused", {L"editor_dialog", L"editor_clip_panel"});
    EndDialog();
    Run("Editor.Open(" + menu + ")");
    EXPECT_EQ(fixture.CountContaining(L"editor_clip.lua: the clip \"flight\" moves along paths"), 1);

    // The font viewer's sample in each of the demo's fonts.
    WaitFor(L"font_viewer");
    Then("check the font viewer in each font", [this] {
        auto* fonts = dynamic_cast<gui::CComboBoxWidget*>(Front()->GetWidget(L"combobox_fonts", true).get());
        if (!fonts) return false;
        for (unsigned font = 0; font < fonts->EnumLines(); ++font) {
            fonts->SelectLine(int(font), true);
            CheckNow("the font viewer in " + platform::WideToUtf8(fonts->GetLine(font)), {L"font_viewer"});
        }
        return true;
    });
    EndDialog();
    Run("OpenFontViewer(" + menu + ")");

    CheckDialog("Extras.OnMenuAction(" + menu + ", 'extras')", L"extras_room", "the extras' room");

    // The first level with a hint shown; its chest's lock, and the lock of a
    // secret code; the level-done panel; the second level left by Menu.
    Lua("main", "levelDemo.Request('L1')");
    WaitFor(L"level_window");
    Click(L"hint");
    Check("the first level", {L"level_window"}, L"stage");
    RunLua("hobe_level", "open_lock(quest.level.FindObjectById('chest', false, false))");
    WaitFor(L"lock_window");
    Check("the chest's lock", {L"lock_window"});
    Click(L"lock_hint");
    Check("the chest's lock, a dial marked", {L"lock_window"});
    Key(kEscape);
    WaitFor(L"level_window");
    RunLua("hobe_level", "open_lock(quest.level.FindObjectById('chest', false, false), '275')");
    WaitFor(L"lock_window");
    Check("a lock of a secret code", {L"lock_window"});
    Key(kEscape);
    WaitFor(L"level_window");
    RunLua("main", "levelDemo.Solved(99)");
    WaitFor(L"level_done");
    Check("the level-done panel", {L"level_done"});
    Key(kEscape);
    Then("the second level", [this] {
        return Front()->GetId() == L"level_window" &&
               fixture.CountContaining(L"level_demo.lua: level L2 started") > 0;
    });
    WaitFor(L"level_window");
    Check("the second level", {L"level_window"}, L"stage");
    Click(L"menu");
    WaitFor(L"main_menu");
    Run();

    const core::SettingsGroupPtr gui = app.GetSettings().GetChild(L"GUI");
    ASSERT_NE(gui, nullptr);
    for (const core::SettingsGroupPtr& window : gui->GetChildren()) {
        if (window->GetId() != L"window") continue;
        const std::wstring id = window->GetValue(L"id");
        const auto excused = kExcused.find(id);
        if (excused != kExcused.end()) {
            EXPECT_FALSE(HoldsText(*window)) << platform::WideToUtf8(id) << " is excused as showing no text";
            std::cout << "[  layout  ] " << platform::WideToUtf8(id) << ": not checked, " << excused->second << "\n";
            continue;
        }
        const auto seen = checked.find(id);
        if (seen == checked.end()) {
            ADD_FAILURE() << "the window \"" << platform::WideToUtf8(id) << "\" of gui.xml was neither checked nor "
                          << "excused";
            continue;
        }
        std::cout << "[  layout  ] " << platform::WideToUtf8(id) << ":";
        for (const std::string& shown : seen->second) std::cout << " " << shown << ";";
        std::cout << "\n";
    }
    EXPECT_EQ(fixture.CountContaining(L"lua/30"), 0);
}
