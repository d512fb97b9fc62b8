// The hint search on a native level of 9 independent take-and-use pairs
// (3^9 = 19,683 situations over 40 slots) against a plain breadth-first
// search over the same state encoding into std::unordered_set<std::string>
// that keeps no graph, and against the same search with the linear lookup
// (which must write the same file). Both sides play the level through the
// same native play, so the figures compare the searches. Allocations are
// counted by one counter for all; the search's bytes are all it keeps, the
// graph's moves and predecessors with them (their share is shown apart).
//
// Then Generate on a level of 7 take-and-use pairs whose click scripts are
// Lua verbs, against the very clicks it made (object and item held, in its
// order) replayed through the scene widget's RunMouseCickScript alone: the
// search, the captures and the restores are what Generate adds.
//
// Times are medians of rounds that run each side in turn, each first in
// every other round, in this thread's processor time.
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/app/FrameworkLuaRegistration.h"
#include "quest/Cursor.h"
#include "quest/HintSearch.h"
#include "quest/Level.h"
#include "quest/LevelHintsGenerator.h"
#include "quest/LuaThreadManager.h"
#include "quest/Object.h"
#include "quest/ObjectsBox.h"
#include "quest/QuestLuaRegistration.h"
#include "quest/Scene.h"
#include "quest/SceneWidget.h"
#include "script/Lua.h"
#include "script/Quillet.h"
#include "tests/quest/NativeHintPlay.h"

namespace {

size_t g_Live = 0;
size_t g_Peak = 0;

}  // namespace

// Live and peak bytes of the whole process, through a size header.
void* operator new(std::size_t size)
{
    auto* block = static_cast<std::size_t*>(std::malloc(size + 16));
    if (!block) throw std::bad_alloc();
    block[0] = size;
    g_Live += size;
    if (g_Live > g_Peak) g_Peak = g_Live;
    return reinterpret_cast<char*>(block) + 16;
}
void operator delete(void* p) noexcept
{
    if (!p) return;
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - 16);
    g_Live -= block[0];
    std::free(block);
}
void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

namespace {

using hobe::CHintSearch;
using vorn::test::NativeHintPlay;

constexpr unsigned kSlots = 40;
constexpr uint16_t kNone = CHintSearch::kNone;

// Items 0..pairs-1, their targets pairs..2*pairs-1, the rest disabled
// decoration. An item is taken with the empty hand and used on its target;
// all targets used wins.
void MakeLevel(NativeHintPlay& level, CHintSearch& search, unsigned pairs)
{
    level.flags.assign(kSlots, 1);
    level.scenes.assign(1, {});
    level.popup.assign(1, false);
    level.box.clear();
    for (unsigned i = 0; i < 2 * pairs; ++i) {
        level.flags[i] = 0;
        level.scenes[0].push_back(static_cast<uint16_t>(i));
    }
    level.search = &search;
    level.recordClicks = false;
    level.rule = [pairs](NativeHintPlay& l, uint16_t clicked, uint16_t held) {
        if (clicked < pairs) {
            if (held == kNone) l.Take(clicked);
            return;
        }
        if (held != clicked - pairs) return;
        l.Drop(held);
        l.flags[clicked] = 1;
        unsigned used = 0;
        for (unsigned i = pairs; i < 2 * pairs; ++i) used += l.flags[i] == 1;
        if (used == pairs) l.search->LevelComplete();
    };
}

long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Figures {
    double ms = 0;
    size_t states = 0;
    size_t bytes = 0;
    size_t moveBytes = 0;
    size_t peak = 0;
    std::vector<uint8_t> file;
};

// One search; its time in this thread's processor time.
Figures Search(unsigned pairs, bool linear)
{
    Figures f;
    const size_t before = g_Live;
    g_Peak = g_Live;
    auto* search = new CHintSearch;
    search->SetLinearLookup(linear);
    NativeHintPlay level;
    MakeLevel(level, *search, pairs);
    const size_t start = g_Live;
    const double t0 = vorn::bench::ThreadMilliseconds();
    const bool completable = search->Run(level, kSlots, 1, 1) == CHintSearch::Completable;
    f.ms = vorn::bench::ThreadMilliseconds() - t0;
    vorn::bench::Check(completable, "HintBench: the search found the level not completable");
    f.states = search->GetNodeCount();
    f.moveBytes = search->GetMoveBytes();
    f.bytes = g_Live - start;
    f.peak = g_Peak - before;
    search->WriteFile(f.file);
    delete search;
    return f;
}

// Breadth first over the same play and the same bytes plus the mask, into
// a set of strings; no graph, no moves.
Figures Floor(unsigned pairs)
{
    Figures f;
    const size_t before = g_Live;
    g_Peak = g_Live;
    CHintSearch sink;
    NativeHintPlay level;
    MakeLevel(level, sink, pairs);
    std::vector<uint16_t> targets;
    std::string state(kSlots + 1, '\0');
    const size_t start = g_Live;
    const double t0 = vorn::bench::ThreadMilliseconds();
    auto* seen = new std::unordered_set<std::string>;
    std::deque<std::string> queue;
    level.Capture(reinterpret_cast<uint8_t*>(&state[0]));
    state[kSlots] = 1;
    seen->insert(state);
    queue.push_back(state);
    while (!queue.empty()) {
        const std::string from = std::move(queue.front());
        queue.pop_front();
        const auto* bytes = reinterpret_cast<const uint8_t*>(from.data());
        level.Restore(bytes);
        level.Targets(0, targets);
        for (uint16_t target : targets) {
            const unsigned attempts = level.Attempts(target);
            for (unsigned attempt = 0; attempt < attempts; ++attempt) {
                level.Restore(bytes);
                level.Click(target, attempt);
                level.Capture(reinterpret_cast<uint8_t*>(&state[0]));
                // A click that changed nothing is known without a lookup.
                if (state != from && seen->insert(state).second) queue.push_back(state);
            }
        }
    }
    f.ms = vorn::bench::ThreadMilliseconds() - t0;
    f.states = seen->size();
    f.bytes = g_Live - start;
    f.peak = g_Peak - before;
    delete seen;
    return f;
}

// A scene object of no picture, where the clicks go by the script.
class PlainObject : public hobe::CObject {
public:
    explicit PlainObject(const std::wstring& id) { SetId(id); }
    Ptr Clone() const override { return Ptr(new PlainObject(*this)); }
};

class GenerateApp : public vorn::bench::BenchApp {
public:
    GenerateApp() : BenchApp("vorn-hintbench-") { Start(Folder(), false); }
};

// The level's side of the click flow as a game's scripts have it, and two
// verbs: take an item into the box, use the held item on its target (the
// target turns disabled; all targets used completes the level). Every
// script a click starts is recorded with the item held, on both sides, so
// that both run the same scripts.
const char* const kLevelScripts = R"lua(
quest = { modify = false }
function quest.SetModifyFlag(f) quest.modify = f end
function quest.GetModifyFlag() return quest.modify end
function quest.SetClickPos(x, y) end
function quest.SetScriptObject(o) end
function quest.OnCloseScene(w) end
function quest.OnLevelChanged() end
function IsClikThread() return false end
function pre_click_event() end
function post_click_event() end
function wrone_item_click() end
function wrong_click(x, y) end
function clear_cursor() hobe.g_Cursor.Instance().ClearCursor(false) end
function empty_script_function(self) end
function CreateScript(name, self)
  bench.Record(self, hobe.g_Cursor.Instance().GetCursorObject())
  _G[name](self)
end
objects_box_lua_widget = { UpdateCells = function() end }
level_hints = { _UpdateMainScene = function(scene) end }
function take(self)
  quest.SetModifyFlag(true)
  local id = self.GetId()
  if not box.FindObjectInBox(id) then box.InsertObject(self, nil) end
  self.RaiseObjectFlag(hobe.CBaseSceneObject.ObjectFlagRemoved)
  if generator then generator.ObjectTaken(id) end
end
function use(self, item)
  local held = hobe.g_Cursor.Instance().GetCursorObject()
  if not held or tostring(held.GetId()) ~= item then return end
  quest.SetModifyFlag(true)
  box.RemoveObject(item)
  self.SetObjectFlags(hobe.CBaseSceneObject.ObjectFlagDisable)
  for i = 1, PAIRS do
    if level.FindObjectById("target" .. i, false, true).GetObjectFlags() == 0 then return end
  end
  if generator then generator.LevelComplete() end
end
)lua";

struct Recorded {
    hobe::CBaseSceneObject::Ptr object, held;
};
std::vector<Recorded> g_Clicks, g_Replayed;
std::vector<Recorded>* g_Recording = &g_Clicks;
hobe::CLevel* g_Level = nullptr;
hobe::CObjectsBox* g_Box = nullptr;
hobe::CLevelHintsGenerator* g_Generator = nullptr;

struct GenerateFigures {
    double generateMs = 0, replayMs = 0;
    size_t states = 0, clicks = 0;
    int errors = 0;
};

GenerateFigures GenerateAgainstReplay(unsigned pairs, vorn::bench::Rounds& rounds)
{
    GenerateFigures f;
    vorn::lua::CLua::SetErrorSink([&f](const std::string& text) {
        if (f.errors++ == 0) std::fprintf(stderr, "%s\n", text.c_str());
    });
    GenerateApp app;
    auto lua = std::make_unique<vorn::lua::CLua>(L"hobe_level", false);
    vorn::bench::WithoutApplication([&lua] { vorn::lua::RegisterFrameworkForLua(*lua); });
    hobe::RegisterQuestEngineForLua(*lua);
    quillet::Namespace recorder("bench");
    recorder.AddFunction(quillet::Function(
        "Record", +[](hobe::CBaseSceneObject* object, hobe::CBaseSceneObject* held) {
            g_Recording->push_back({object, held});
        }));
    recorder.AddFunction(quillet::Function(
        "Level", +[]() { return g_Level; }));
    recorder.AddFunction(quillet::Function(
        "Box", +[]() { return g_Box; }));
    recorder.AddFunction(quillet::Function(
        "Generator", +[]() { return g_Generator; }));
    lua->Install(recorder);
    lua->Run(std::string(kLevelScripts) + "PAIRS = " + std::to_string(pairs));
    hobe::CLuaThreadManager::Instance().SetLua(lua.get());

    boost::intrusive_ptr<hobe::CLevel> level(new hobe::CLevel);
    level->SetId(L"bench");
    hobe::CScene::Ptr scene(new hobe::CScene);
    scene->SetId(L"main");
    scene->SetFlags(hobe::CScene::FlagMainScene);
    level->InsertScene(scene, nullptr);
    const hobe::CBaseSceneObject* last = nullptr;
    for (unsigned i = 1; i <= pairs; ++i)
        for (const bool item : {true, false}) {
            const std::wstring n = std::to_wstring(i);
            hobe::CBaseSceneObject::Ptr object(new PlainObject((item ? L"item" : L"target") + n));
            object->SetLuaScript(item ? "take(self)" : "use(self, 'item" + std::to_string(i) + "')",
                                 hobe::CBaseSceneObject::ScriptMouseClick);
            scene->InsertObject(object, last);
            last = object.get();
        }
    scene->UpdateTotalChildList();
    boost::intrusive_ptr<hobe::CObjectsBox> box(new hobe::CObjectsBox);
    boost::intrusive_ptr<hobe::CSceneWidget> widget(new hobe::CSceneWidget);
    widget->SetScene(scene.get());
    hobe::CCursor& cursor = hobe::CCursor::Instance();
    g_Level = level.get();
    g_Box = box.get();
    lua->Run(std::string("level = bench.Level() box = bench.Box()"));

    while (rounds.Next()) {
        hobe::CLevelHintsGenerator::Ptr generator(
            new hobe::CLevelHintsGenerator(level.get(), &cursor, box.get(), widget.get()));
        g_Generator = generator.get();
        g_Clicks.clear();
        g_Recording = &g_Clicks;
        lua->Run(std::string("generator = bench.Generator()"));
        bool generated = false;
        rounds.Time("generate", [&] { generated = generator->Generate(); });
        if (!vorn::bench::Check(generated, "HintBench: Generate failed")) break;
        lua->Run(std::string("generator = nil"));
        f.states = generator->GetStatesCount();
        f.clicks = g_Clicks.size();

        // The same clicks from the level's start, nothing put back in between.
        g_Replayed.clear();
        g_Replayed.reserve(g_Clicks.size());
        g_Recording = &g_Replayed;
        rounds.Time("replay", [&] {
            for (const Recorded& click : g_Clicks) {
                cursor.SetCursorObject(click.held.get());
                widget->RunMouseCickScript(click.object.get(), vorn::misc::Vector<float>(-1000, -1000));
            }
        });
        // Back to the start for the next run.
        box->Clear();
        for (auto objects = scene->GetObjects(); !objects.IsEnd(); objects.Next()) objects.Get()->SetObjectFlags(0);
    }
    g_Clicks.clear();
    g_Replayed.clear();
    g_Recording = &g_Clicks;
    f.generateMs = rounds.Median("generate");
    f.replayMs = rounds.Median("replay");
    cursor.ClearCursor(true);
    lua->Run(std::string("level = nil box = nil"));
    g_Level = nullptr;
    g_Box = nullptr;
    g_Generator = nullptr;
    hobe::CLuaThreadManager::Instance().Clear();
    widget.reset();
    lua.reset();
    hobe::CSceneWidget::ClearScriptCache();
    vorn::lua::CLua::SetErrorSink(nullptr);
    return f;
}

unsigned Power3(unsigned n)
{
    unsigned p = 1;
    while (n--) p *= 3;
    return p;
}

}  // namespace

int main()
{
    using vorn::bench::Check;
    const unsigned pairs = vorn::bench::Size(9u, 5u);
    vorn::bench::Rounds rounds(9, 1);
    Figures floor, ours;
    while (rounds.Next()) {
        rounds.InTurn(
            [&] {
                floor = Floor(pairs);
                rounds.Add("floor", floor.ms);
            },
            [&] {
                ours = Search(pairs, false);
                rounds.Add("search", ours.ms);
            });
    }
    const double floorRate = floor.states / rounds.Median("floor"), oursRate = ours.states / rounds.Median("search");
    const double floorBytes = double(floor.bytes) / floor.states, oursBytes = double(ours.bytes) / ours.states;
    std::printf("hint search, %u pairs, %u slots; medians of %d rounds, thread time:\n", pairs, kSlots, rounds.Count());
    std::printf(
        "  floor (breadth first, unordered_set<string>): %zu states, %.0f states/s, %.1f bytes/state, "
        "peak %.1f bytes/state\n",
        floor.states, floorRate * 1e3, floorBytes, double(floor.peak) / floor.states);
    std::printf(
        "  search (graph kept): %zu states, %.0f states/s, %.1f bytes/state (%.1f of them moves and "
        "predecessors), peak %.1f bytes/state\n",
        ours.states, oursRate * 1e3, oursBytes, double(ours.moveBytes) / ours.states, double(ours.peak) / ours.states);
    std::printf("  states/s search/floor: %.2f (target >= 0.70)  %s\n", oursRate / floorRate,
                vorn::bench::Verdict(oursRate / floorRate >= 0.7));
    std::printf("  bytes/state search/floor: %.2f (target <= 0.75)  %s\n", oursBytes / floorBytes,
                vorn::bench::Verdict(oursBytes / floorBytes <= 0.75));
    const Figures linear = Search(pairs, true);
    Check(linear.file == ours.file, "HintBench: the linear lookup wrote another file");
    std::printf("  linear lookup: %.1f ms; speed-up of the hashed lookup: %.0fx (target >= 100)  %s\n", linear.ms,
                linear.ms / rounds.Median("search"), vorn::bench::Verdict(linear.ms / rounds.Median("search") >= 100));
    std::printf("  peak RSS of the process: %ld kB\n", PeakRssKb());
    Check(floor.states == Power3(pairs) && ours.states == Power3(pairs),
          "HintBench: a search did not reach every situation");

    const unsigned generatePairs = vorn::bench::Size(7u, 3u);
    vorn::bench::Rounds generateRounds(5, 1);
    const GenerateFigures generate = GenerateAgainstReplay(generatePairs, generateRounds);
    Check(generate.errors == 0, "HintBench: a Lua error during Generate or the replay");
    Check(generate.states == Power3(generatePairs), "HintBench: Generate did not reach every situation");
    std::printf("Generate, %u pairs with Lua verb scripts, medians of %d rounds, thread time:\n", generatePairs,
                generateRounds.Count());
    std::printf("  Generate: %zu states, %zu clicks, %.1f ms\n", generate.states, generate.clicks, generate.generateMs);
    std::printf("  the same clicks through RunMouseCickScript alone: %.1f ms\n", generate.replayMs);
    std::printf("  time ratio Generate/clicks: %.2f (target <= 1.30)  %s\n", generate.generateMs / generate.replayMs,
                vorn::bench::Verdict(generate.generateMs / generate.replayMs <= 1.3));
    return vorn::bench::ExitCode();
}
