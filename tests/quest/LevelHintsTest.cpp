/*
 * Tests the hint reader CLevelHints against hints files built byte by byte with HintsBytes. The
 * fixture's level has a main scene and a pop-up with five objects in all. Read writes the bytes as
 * hints/L1 and constructs a reader over the level, the box and the widget. Tests check the file
 * checks, the matching of the current situation to a node, the take and action lists the reader
 * fills, and attaching to the level for the cursor hint.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/InputLimits.h"
#include "platform/system/Random.h"
#include "quest/Cursor.h"
#include "quest/Level.h"
#include "quest/LevelHints.h"
#include "tests/quest/HintLevelFixture.h"

namespace vorn::test {
namespace {

// N is the 16-bit value a move puts in a slot field it does not name.
constexpr int N = 0xFFFF;
constexpr int kAlways = hobe::CBaseSceneObject::ObjectCanAlwaysTake;

// The fields are in the order HintsBytes writes them: kind as one byte, the four others as 16-bit
// values.
struct FileMove {
    int kind, clicked, held, target, taken;
};
// No length is written for state, so a reader can only find the moves if state holds one byte per
// slot.
struct FileNode {
    int mask, complete;
    std::vector<int> state;
    std::vector<FileMove> moves;
};

// Values are little-endian: u16 writes the low byte first, u32 the low half first, so u32(5) gives
// 05 00 00 00. The header is the slot count and node count; each node is its mask, complete flag,
// state bytes, move count and moves.
std::string HintsBytes(unsigned slots, const std::vector<FileNode>& nodes)
{
    std::string out;
    auto u8 = [&](int v) { out.push_back(static_cast<char>(v)); };
    auto u16 = [&](int v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    u32(slots);
    u32(static_cast<unsigned>(nodes.size()));
    for (const FileNode& node : nodes) {
        u8(node.mask);
        u8(node.complete);
        for (int byte : node.state) u8(byte);
        u16(static_cast<int>(node.moves.size()));
        for (const FileMove& m : node.moves) {
            u8(m.kind);
            u16(m.clicked);
            u16(m.held);
            u16(m.target);
            u16(m.taken);
        }
    }
    return out;
}

// Main scene: a, b, c always takeable, d plain (slots 0 to 3); a pop-up
// scene "box" with e (slot 4).
class LevelHintsTest : public HintLevelTest {
protected:
    LevelHintsTest()
    {
        main = AddScene(L"main");
        popUp = AddScene(L"box", true);
        for (const wchar_t* id : {L"a", L"b", L"c"}) AddObject(main, id, "", kAlways);
        AddObject(main, L"d", "");
        AddObject(popUp, L"e", "");
    }

    hobe::CLevelHints::Ptr Read(const std::string& bytes)
    {
        files.Game().Write("hints/L1", bytes);
        return new hobe::CLevelHints(level.get(), box.get(), widget.get());
    }
    // A null object prints as "-", so a pair with no second object reads as "a,-".
    static std::wstring Id(const hobe::CBaseSceneObject::Ptr& o) { return o ? o->GetIdRef() : L"-"; }
    // Only warnings with this prefix count, so the size refusal, which starts "quest/20: File", is
    // left out.
    int Warnings() const { return files.CountContaining(L"quest/20: Hints file"); }

    hobe::CScene* main;
    hobe::CScene* popUp;
    // The flags of slots 0 to 4 at the level's start: three always takeable, then d and e plain.
    const std::vector<int> start{kAlways, kAlways, kAlways, 0, 0};
};

TEST_F(LevelHintsTest, AFileForOneSlotMoreOrLessIsIgnoredWithAWarning)
{
    // Four and six slots are one less and one more than the fixture's five; each file is refused
    // with its own warning, two in all.
    for (unsigned slots : {4u, 6u}) {
        std::vector<int> state(slots, 0);
        const hobe::CLevelHints::Ptr hints = Read(HintsBytes(slots, {{1, 0, state, {{1, 3, N, 0, N}}}}));
        EXPECT_FALSE(hints->IsLoaded());
        EXPECT_EQ(hints->GetHintObject(), L"");
    }
    EXPECT_EQ(Warnings(), 2);
}

TEST_F(LevelHintsTest, AMissingFileIsSilent)
{
    // No file was written, so nothing is loaded and nothing is warned.
    const hobe::CLevelHints::Ptr hints(new hobe::CLevelHints(level.get(), box.get(), widget.get()));
    EXPECT_FALSE(hints->IsLoaded());
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(LevelHintsTest, ADoNotNeedByteOfTheFileMatchesAnyValue)
{
    level->FindObjectById(L"d", false, true)->SetObjectFlags(1);
    const hobe::CLevelHints::Ptr hints = Read(
        HintsBytes(5, {{1, 0, {kAlways, kAlways, kAlways, 8, 0}, {{1, 1, N, 1, 1}}}, {1, 1, {0, 0, 0, 0, 0}, {}}}));
    // The node's byte for d is 8 while d's flags are 1, yet node 0 still matches and its move
    // clicking slot 1 names b.
    EXPECT_EQ(hints->GetHintObject(), L"b");
}

TEST_F(LevelHintsTest, TheListsNormaliseAlwaysTakeableBytesAndTheHintDoesNot)
{
    // a was taken; the file knows only the start.
    level->FindObjectById(L"a", false, true)->SetObjectFlags(kAlways | 4);
    box->InsertObject(level->FindObjectById(L"a", false, true), nullptr);
    const hobe::CLevelHints::Ptr hints =
        Read(HintsBytes(5, {{1, 0, start, {{1, 2, N, 1, 2}, {1, 1, N, 1, 1}}}, {1, 1, {0, 0, 0, 0, 0}, {}}}));
    ASSERT_TRUE(hints->IsLoaded());
    hobe::CLevelHints::Objects take;
    hints->GetPossibleTakeObjects(take);
    // The list comes out b then c although the file names c's move first.
    ASSERT_EQ(take.size(), 2u);
    EXPECT_EQ(Id(take[0]), L"b");
    EXPECT_EQ(Id(take[1]), L"c");
    EXPECT_EQ(hints->GetHintObject(), L"b") << "no node matches: the first always-takeable not removed";
}

TEST_F(LevelHintsTest, AnUnknownSituationFallsBackAndListsNothing)
{
    // Flags 2 on d match no node, so the hint falls back to a and each list is cleared: the take
    // list given with a null entry ends empty and every action list is empty.
    level->FindObjectById(L"d", false, true)->SetObjectFlags(2);
    const hobe::CLevelHints::Ptr hints = Read(HintsBytes(5, {{1, 0, start, {{1, 3, N, 1, N}}}, {1, 1, start, {}}}));
    EXPECT_EQ(hints->GetHintObject(), L"a");
    hobe::CLevelHints::Objects take{nullptr};
    hints->GetPossibleTakeObjects(take);
    EXPECT_TRUE(take.empty());
    hobe::CLevelHints::ObjectsActions actions;
    hints->GetObjectActions(actions);
    ASSERT_EQ(actions.size(), 5u);
    for (const auto& list : actions) EXPECT_TRUE(list.empty());
}

// Asked again and again in one situation, the hint does not change its mind:
// of three moves tied on a shortest way it names the first in the file, the
// one off the shortest way never, whatever the random numbers.
TEST_F(LevelHintsTest, OfTiedMovesTheSameSituationAlwaysNamesTheFirst)
{
    const hobe::CLevelHints::Ptr hints = Read(HintsBytes(
        5, {{1, 0, start, {{0, 3, N, 1, N}, {1, 1, N, 1, 1}, {1, 0, N, 1, 0}, {1, 2, N, 1, 2}}}, {1, 1, start, {}}}));
    // Three seeds with ten questions each must all name b, so the answer does not depend on
    // platform::Srand.
    for (unsigned seed : {1u, 7u, 12345u}) {
        platform::Srand(seed);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(hints->GetHintObject(), L"b") << seed;
    }
}

TEST_F(LevelHintsTest, ADeadPopUpCountsForTheHintOnly)
{
    hobe::CSceneWidget::Ptr child(new hobe::CSceneWidget);
    child->SetScene(popUp);
    widget->AddWidget(child);
    child->AddFlags(gui::CBaseWidget::FlagDead);
    // The dead pop-up still counts toward the nodes' mask 3 for the hint, which names e, but the
    // take list leaves e out until FlagDead is removed.
    const hobe::CLevelHints::Ptr hints = Read(HintsBytes(5, {{3, 0, start, {{1, 4, N, 1, 4}}}, {3, 1, start, {}}}));
    EXPECT_EQ(hints->GetHintObject(), L"e");
    hobe::CLevelHints::Objects take;
    hints->GetPossibleTakeObjects(take);
    EXPECT_TRUE(take.empty());
    child->RemFlags(gui::CBaseWidget::FlagDead);
    hints->GetPossibleTakeObjects(take);
    ASSERT_EQ(take.size(), 1u);
    EXPECT_EQ(Id(take[0]), L"e");
}

// The lists count their objects: one its scene let go of meanwhile is still
// there to read.
TEST_F(LevelHintsTest, AListKeepsItsObjectsAfterTheirSceneLetsThemGo)
{
    const hobe::CLevelHints::Ptr hints =
        Read(HintsBytes(5, {{1, 0, start, {{1, 1, N, 1, 1}, {1, 0, N, 1, 2}}}, {1, 1, {0, 0, 0, 0, 0}, {}}}));
    hobe::CLevelHints::Objects take;
    hints->GetPossibleTakeObjects(take);
    hobe::CLevelHints::ObjectsActions actions;
    hints->GetObjectActions(actions);
    ASSERT_EQ(take.size(), 2u);
    ASSERT_EQ(actions[hobe::CLevelHints::ActionTaken].size(), 2u);
    for (const wchar_t* id : {L"a", L"b", L"c"}) main->RemoveObject(level->FindObjectById(id, false, true));
    EXPECT_EQ(Id(take[0]), L"b");
    EXPECT_EQ(Id(take[1]), L"c");
    EXPECT_EQ(Id(actions[hobe::CLevelHints::ActionTaken][0].first), L"b");
    EXPECT_EQ(Id(actions[hobe::CLevelHints::ActionTaken][1].second), L"c");
}

TEST_F(LevelHintsTest, EachMoveGoesToItsActionList)
{
    // The list is chosen by kind and target node. Node 1 is plain, node 2 won, node 3 all zeros,
    // node 4 has mask 3. So {0, 3, N, 2, N} reaches the won node and lists d under complete level,
    // and {0, 1, N, 4, N} reaches node 4 and lists b under miniscene.
    const hobe::CLevelHints::Ptr hints =
        Read(HintsBytes(5, {{1,
                             0,
                             start,
                             {{1, 3, 0, 1, N},    // d holding a: can apply
                              {0, 3, N, 2, N},    // d wins
                              {2, 0, N, 3, N},    // a starts a mini-game
                              {0, 1, N, 4, N},    // b opens the pop-up
                              {0, 2, N, 3, N},    // c changes something: nothing
                              {1, 0, N, 3, 1},    // a takes b
                              {1, 2, N, 3, 1},    // c takes b too: one entry per taken slot
                              {1, 2, N, 3, 2}}},  // c takes c
                            {1, 0, start, {}},
                            {1, 1, start, {}},
                            {1, 0, {0, 0, 0, 0, 0}, {}},
                            {3, 0, start, {}}}));
    hobe::CLevelHints::ObjectsActions actions;
    hints->GetObjectActions(actions);
    ASSERT_EQ(actions.size(), 5u);
    auto text = [](const hobe::CLevelHints::ObjectPairs& pairs) {
        std::wstring out;
        for (const auto& p : pairs) out += Id(p.first) + L"," + Id(p.second) + L" ";
        return out;
    };
    EXPECT_EQ(text(actions[hobe::CLevelHints::ActionCanApply]), L"a,d ");
    EXPECT_EQ(text(actions[hobe::CLevelHints::ActionCompleteLevel]), L"d,- ");
    EXPECT_EQ(text(actions[hobe::CLevelHints::ActionMinigame]), L"a,- ");
    EXPECT_EQ(text(actions[hobe::CLevelHints::ActionMiniscene]), L"b,- ");
    EXPECT_EQ(text(actions[hobe::CLevelHints::ActionTaken]), L"a,b c,c ");
}

TEST_F(LevelHintsTest, AFileCutAnywhereLeavesTheReaderEmptyWithOneWarning)
{
    const std::string whole = HintsBytes(5, {{1, 0, start, {{1, 0, N, 1, 0}}}, {1, 1, start, {}}});
    ASSERT_TRUE(Read(whole)->IsLoaded());
    // Every prefix of the good file, from empty to one byte short, must fail with exactly one
    // warning.
    for (size_t size = 0; size < whole.size(); ++size) {
        const int before = Warnings();
        EXPECT_FALSE(Read(whole.substr(0, size))->IsLoaded()) << size;
        EXPECT_EQ(Warnings(), before + 1) << size;
    }
    const int before = Warnings();
    // One trailing byte is refused with one warning too.
    EXPECT_FALSE(Read(whole + "x")->IsLoaded());
    EXPECT_EQ(Warnings(), before + 1);
}

TEST_F(LevelHintsTest, AFileLargerThanTheLimitIsRefusedUnreadWithOneWarning)
{
    // A good file made sparse up to 2 GiB: reading it would take the memory.
    constexpr uint64_t kSize = uint64_t(2) << 30;
    static_assert(kSize > core::kMaxHintsFileBytes);
    ASSERT_TRUE(Read(HintsBytes(5, {{1, 0, start, {{1, 0, N, 1, 0}}}, {1, 1, start, {}}}))->IsLoaded());
    // resize_file pads the good file with zeros up to 2 GiB; the reader must refuse it by size
    // alone, and the message carries the size and the limit.
    std::filesystem::resize_file(files.Game().File("hints/L1"), kSize);
    EXPECT_FALSE(hobe::CLevelHints::Ptr(new hobe::CLevelHints(level.get(), box.get(), widget.get()))->IsLoaded());
    EXPECT_EQ(files.Count(L"quest/20: File \"hints/L1\" of 2147483648 bytes is refused unread: a file of its kind may "
                          L"hold at most 67108864"),
              1);
    // That refusal has its own prefix, so Warnings stays at 0.
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(LevelHintsTest, BadTargetsSlotsAndFlagsLeaveTheReaderEmpty)
{
    const std::vector<std::vector<FileNode>> bad{
        {{1, 0, start, {{1, 0, N, 2, 0}}}, {1, 1, start, {}}},  // target past the nodes
        {{1, 0, start, {{1, 5, N, 1, 0}}}, {1, 1, start, {}}},  // clicked slot past the slots
        {{1, 0, start, {{1, 0, 7, 1, 0}}}, {1, 1, start, {}}},  // held slot past the slots
        {{1, 0, start, {{1, 0, N, 1, 9}}}, {1, 1, start, {}}},  // taken slot past the slots
        {{1, 0, start, {{1, 0, N, 1, 0}}}, {1, 2, start, {}}},  // complete neither 0 nor 1
    };
    // Each bad file fails to load with exactly one warning.
    for (const auto& nodes : bad) {
        const int before = Warnings();
        EXPECT_FALSE(Read(HintsBytes(5, nodes))->IsLoaded());
        EXPECT_EQ(Warnings(), before + 1);
    }
    // A node count the file cannot hold.
    std::string huge = HintsBytes(5, {{1, 0, start, {}}});
    // Bytes 4 to 7 hold the node count; all 0xFF asks for far more nodes than the short file could
    // hold, and the reader must refuse it.
    huge[4] = huge[5] = huge[6] = huge[7] = '\xFF';
    EXPECT_FALSE(Read(huge)->IsLoaded());
}

TEST_F(LevelHintsTest, UpdateHintMarksTheObjectTheAttachedReaderNames)
{
    level->FindObjectById(L"b", false, true)->SetHint(L"hint b");
    level->FindObjectById(L"d", false, true)->SetHint(L"hint d");
    const hobe::CLevelHints::Ptr hints = Read(HintsBytes(5, {{1, 0, start, {{1, 1, N, 1, 1}}}, {1, 1, start, {}}}));
    ASSERT_TRUE(hints->IsLoaded());
    struct Case {
        const char* what;
        const wchar_t* focused;
        bool attached;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {"no reader attached", L"b", false, L"hint b"},
        {"the named object", L"b", true, L"hint b (next)"},
        {"another object", L"d", true, L"hint d"},
    };
    // Each case attaches or detaches the reader before focusing; the cursor shows "(next)" when
    // the attached reader names the focused object, and the plain hint otherwise.
    for (const Case& c : cases) {
        hobe::CBaseSceneObject* object = level->FindObjectById(c.focused, false, true);
        level->SetHints(c.attached ? hints.get() : nullptr);
        level->UpdateFocusedObject(object);
        level->UpdateHint(object);
        EXPECT_EQ(hobe::CCursor::Instance().GetHintText(), c.shown) << c.what;
    }
    level->UpdateFocusedObject(nullptr);
}

TEST_F(LevelHintsTest, AReaderDetachesItselfFromItsLevelWhenItGoes)
{
    hobe::CLevelHints::Ptr hints = Read(HintsBytes(5, {{1, 0, start, {{1, 1, N, 1, 1}}}, {1, 1, start, {}}}));
    level->SetHints(hints.get());
    {
        // A second reader over the same level is made and dropped at once, and the level keeps the
        // first one attached.
        const hobe::CLevelHints::Ptr other(new hobe::CLevelHints(level.get(), box.get(), widget.get()));
    }
    EXPECT_EQ(level->GetHints(), hints.get()) << "another reader of the level leaves it alone";
    // Releasing the attached reader clears the level's pointer, so the focus and hint updates that
    // follow run with no reader.
    hints.reset();
    EXPECT_EQ(level->GetHints(), nullptr);
    hobe::CBaseSceneObject* b = level->FindObjectById(L"b", false, true);
    level->UpdateFocusedObject(b);
    level->UpdateHint(b);
    level->UpdateFocusedObject(nullptr);
}

}  // namespace
}  // namespace vorn::test
