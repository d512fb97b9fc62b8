#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "quest/HintSearch.h"
#include "tests/quest/NativeHintPlay.h"

namespace vorn::test {
namespace {

using hobe::CHintSearch;
constexpr uint16_t kNone = CHintSearch::kNone;

// One small level: its slots, scenes and rule.
struct HintFixture {
    const char* name;
    std::vector<uint8_t> flags;
    std::vector<std::vector<uint16_t>> scenes;
    std::vector<bool> popup;
    NativeHintPlay::Rule rule;
};

// A with the empty hand is taken and wins: two nodes.
HintFixture TwoNodes()
{
    return {"two nodes", {0}, {{0}}, {false}, [](NativeHintPlay& l, uint16_t clicked, uint16_t held) {
                if (held != kNone) return;
                l.Take(clicked);
                l.search->LevelComplete();
            }};
}

// A and B are taken in either order; holding both wins at once. S (slot 2)
// wins from the start only through taking A first, one step longer.
HintFixture Diamond()
{
    return {"diamond", {0, 0}, {{0, 1}}, {false}, [](NativeHintPlay& l, uint16_t clicked, uint16_t held) {
                if (held != kNone) return;
                l.Take(clicked);
                if (l.Holds(0) && l.Holds(1)) l.search->LevelComplete();
            }};
}

// Key K (0) opens door D (1); D with the empty hand after that wins; C (2)
// is a detour: taking it changes nothing on the way.
HintFixture KeyAndDoor()
{
    return {"key and door", {0, 0, 0}, {{0, 1, 2}}, {false}, [](NativeHintPlay& l, uint16_t clicked, uint16_t held) {
                if (clicked == 0 && held == kNone) l.Take(0);
                if (clicked == 2 && held == kNone) l.Take(2);
                if (clicked == 1 && held == 0) {
                    l.Drop(0);
                    l.flags[1] = 16;
                }
                if (clicked == 1 && held == kNone && l.flags[1] == 16) {
                    l.flags[1] |= NativeHintPlay::kRemoved;
                    l.search->LevelComplete();
                }
            }};
}

// P (0) in the main scene opens the pop-up (scene 1); W (1) in the main
// scene wins only while the pop-up is open; the pop-up holds X (2), which
// only turns off.
HintFixture PopUp()
{
    return {"pop-up", {0, 0, 0}, {{0, 1}, {2}}, {false, true}, [](NativeHintPlay& l, uint16_t clicked, uint16_t held) {
                if (held != kNone) return;
                if (clicked == 0) l.Open(1);
                if (clicked == 1 && l.search->IsSceneOpened(2)) l.search->LevelComplete();
                if (clicked == 2) l.flags[2] = 1;
            }};
}

// X (2) has DoNotNeed. Taking B (1) before A (0) also marks X, which does
// not keep the situations apart; taking both wins through Z (3).
HintFixture DoNotNeed()
{
    return {"do-not-need", {0, 0, 8, 0}, {{0, 1, 3}}, {false}, [](NativeHintPlay& l, uint16_t clicked, uint16_t held) {
                if (held != kNone) return;
                if (clicked == 3) {
                    if (l.Holds(0) && l.Holds(1)) l.search->LevelComplete();
                    return;
                }
                if (clicked == 1 && !l.Holds(0)) l.flags[2] |= 4;
                l.Take(clicked);
            }};
}

// M (0) starts a mini-game that, once played, makes G (1) win.
HintFixture MiniGame()
{
    return {"mini-game", {0, 0}, {{0, 1}}, {false}, [](NativeHintPlay& l, uint16_t clicked, uint16_t held) {
                if (held != kNone) return;
                if (clicked == 0) {
                    l.search->Minigame();
                    l.flags[0] = 1;
                }
                if (clicked == 1 && l.flags[0] == 1) l.search->LevelComplete();
            }};
}

// Taking things never wins.
HintFixture Unfinishable()
{
    return {"unfinishable", {0, 0}, {{0}, {1}}, {false, true}, [](NativeHintPlay& l, uint16_t clicked, uint16_t held) {
                if (held == kNone) l.Take(clicked);
            }};
}

// Nine scenes; O (0) in the first opens the ninth as a pop-up; its W (1) would win.
HintFixture NinthScene()
{
    HintFixture f{"ninth scene",
                  {0, 0},
                  {{0}, {}, {}, {}, {}, {}, {}, {}, {1}},
                  std::vector<bool>(9, true),
                  [](NativeHintPlay& l, uint16_t clicked, uint16_t held) {
                      if (held != kNone) return;
                      if (clicked == 0) {
                          l.flags[0] = 1;
                          l.Open(8);
                      }
                      if (clicked == 1) l.search->LevelComplete();
                  }};
    f.popup[0] = false;
    return f;
}

// A chain: each click takes the next of five objects; holding all wins.
HintFixture Chain()
{
    return {
        "chain", {0, 0, 0, 0, 0}, {{0, 1, 2, 3, 4}}, {false}, [](NativeHintPlay& l, uint16_t clicked, uint16_t held) {
            if (held != kNone || (clicked > 0 && !l.Holds(clicked - 1))) return;
            l.Take(clicked);
            if (l.box.size() == 5) l.search->LevelComplete();
        }};
}

struct Result {
    CHintSearch::Outcome outcome;
    std::vector<uint8_t> file;
    unsigned nodes;
    std::vector<std::string> clicks;
    int poolFull = 0;
    std::vector<std::string> log;
};

Result Play(const HintFixture& f, bool linear, unsigned maxNodes = CHintSearch::kMaxNodes)
{
    CHintSearch search(maxNodes);
    search.SetLinearLookup(linear);
    NativeHintPlay level;
    level.flags = f.flags;
    level.scenes = f.scenes;
    level.popup = f.popup;
    level.rule = f.rule;
    level.search = &search;
    Result r;
    search.SetPoolFullHandler([&] { ++r.poolFull; });
    search.SetLog([&](const std::string& line) { r.log.push_back(line); });
    std::vector<std::string> names;
    for (size_t i = 0; i < f.flags.size(); ++i) names.push_back("o" + std::to_string(i));
    search.SetSlotNames(names);
    r.outcome = search.Run(level, static_cast<unsigned>(f.flags.size()), static_cast<unsigned>(f.scenes.size()), 1);
    search.WriteFile(r.file);
    r.nodes = search.GetNodeCount();
    r.clicks = level.clicks;
    EXPECT_EQ(level.flags, f.flags) << f.name << ": the level is left as in node 0";
    return r;
}

// One node of a hints file, read back for the checks.
struct FileMove {
    int kind, clicked, held, target, taken;
    bool operator==(const FileMove& o) const
    {
        return kind == o.kind && clicked == o.clicked && held == o.held && target == o.target && taken == o.taken;
    }
};
struct FileNode {
    int mask, complete;
    std::vector<uint8_t> state;
    std::vector<FileMove> moves;
};

std::vector<FileNode> ReadNodes(const std::vector<uint8_t>& file)
{
    size_t at = 0;
    auto u8 = [&] { return file.at(at++); };
    auto u16 = [&] {
        const int low = u8();
        return low | (u8() << 8);
    };
    auto u32 = [&] {
        const unsigned low = u16();
        return low | (unsigned(u16()) << 16);
    };
    const unsigned slots = u32();
    const unsigned count = u32();
    std::vector<FileNode> nodes(count);
    for (FileNode& node : nodes) {
        node.mask = u8();
        node.complete = u8();
        for (unsigned i = 0; i < slots; ++i) node.state.push_back(u8());
        node.moves.resize(u16());
        for (FileMove& m : node.moves) {
            m.kind = u8();
            m.clicked = u16();
            m.held = u16();
            m.target = u16();
            m.taken = u16();
        }
    }
    EXPECT_EQ(at, file.size());
    return nodes;
}

TEST(HintSearch, OneTakeThatWinsGivesTwoNodesByteForByte)
{
    const Result r = Play(TwoNodes(), false);
    EXPECT_EQ(r.outcome, CHintSearch::Completable);
    const std::vector<uint8_t> expected{1, 0, 0,    0,    2,    0, 0, 0,     // slots, nodes
                                        1, 0, 0x00, 1,    0,                 // node 0: mask, complete, state, 1 move
                                        1, 0, 0,    0xFF, 0xFF, 1, 0, 0, 0,  // kind 1, A, empty hand, node 1, took A
                                        1, 1, 0x84, 0,    0};                // node 1: complete, no moves
    EXPECT_EQ(r.file, expected);
}

TEST(HintSearch, BothWaysOfATieAreMarkedAndTheirEndIsOneNode)
{
    const std::vector<FileNode> nodes = ReadNodes(Play(Diamond(), false).file);
    ASSERT_EQ(nodes.size(), 4u);
    // 0 -A-> 1 -B-> 2 (complete); 0 -B-> 3 -A-> 2.
    EXPECT_EQ(nodes[0].moves, (std::vector<FileMove>{{1, 0, kNone, 1, 0}, {1, 1, kNone, 3, 1}}));
    EXPECT_EQ(nodes[1].moves, (std::vector<FileMove>{{1, 1, kNone, 2, 1}}));
    EXPECT_EQ(nodes[3].moves, (std::vector<FileMove>{{1, 0, kNone, 2, 0}}));
    EXPECT_EQ(nodes[2].complete, 1);
}

TEST(HintSearch, OnlyMovesOnAShortestWayAreMarked)
{
    const std::vector<FileNode> nodes = ReadNodes(Play(KeyAndDoor(), false).file);
    ASSERT_FALSE(nodes.empty());
    // From the start the key is on the shortest way, the detour not.
    ASSERT_EQ(nodes[0].moves.size(), 2u);
    EXPECT_EQ(nodes[0].moves[0].clicked, 0);
    EXPECT_EQ(nodes[0].moves[0].kind, 1);
    EXPECT_EQ(nodes[0].moves[1].clicked, 2);
    EXPECT_EQ(nodes[0].moves[1].kind, 0);
    // The key is used on the door holding it.
    bool used = false;
    for (const FileNode& node : nodes)
        for (const FileMove& m : node.moves) used = used || (m.clicked == 1 && m.held == 0 && m.kind == 1);
    EXPECT_TRUE(used);
}

TEST(HintSearch, AClosingMoveIsNeverAWinningMove)
{
    const Result r = Play(PopUp(), false);
    const std::vector<FileNode> nodes = ReadNodes(r.file);
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(nodes[1].mask, 3);
    // In the pop-up: W wins, X turns off, closing goes back to the start
    // although W's click had just reported the win.
    const std::vector<FileMove> expected{{1, 1, kNone, 2, kNone}, {0, kNone, kNone, 0, kNone}, {0, 2, kNone, 3, kNone}};
    EXPECT_EQ(nodes[1].moves, expected);
    EXPECT_EQ(nodes[2].complete, 1);
    // The main scene has no closing move.
    for (const FileMove& m : nodes[0].moves) EXPECT_NE(m.clicked, kNone);
    EXPECT_EQ(std::count(r.log.begin(), r.log.end(), "close 2\n"), 2);
}

TEST(HintSearch, ADoNotNeedByteOfAStoredNodeMatchesAnyValue)
{
    const std::vector<FileNode> nodes = ReadNodes(Play(DoNotNeed(), false).file);
    // 0 -A-> 1 -B-> 2 -Z-> 3 (complete); 0 -B-> 4 (X marked) -A-> 2.
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(nodes[2].state, (std::vector<uint8_t>{0x84, 0x84, 8, 0}));
    EXPECT_EQ(nodes[4].state, (std::vector<uint8_t>{0, 0x84, 12, 0}));
    ASSERT_EQ(nodes[4].moves.size(), 1u);
    EXPECT_EQ(nodes[4].moves[0].target, 2);
}

TEST(HintSearch, AMiniGameMoveCarriesItsBit)
{
    const std::vector<FileNode> nodes = ReadNodes(Play(MiniGame(), false).file);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].moves, (std::vector<FileMove>{{3, 0, kNone, 1, kNone}}));
    EXPECT_EQ(nodes[1].moves, (std::vector<FileMove>{{1, 1, kNone, 2, kNone}}));
}

TEST(HintSearch, ALevelThatCannotBeWonSaysSo)
{
    EXPECT_EQ(Play(Unfinishable(), false).outcome, CHintSearch::NotCompletable);
}

TEST(HintSearch, TheNinthSceneNeverCountsAsOpen)
{
    const Result r = Play(NinthScene(), false);
    EXPECT_EQ(r.outcome, CHintSearch::NotCompletable);
    for (const std::string& click : r.clicks) EXPECT_NE(click.substr(0, 2), "1/");
}

TEST(HintSearch, AFullPoolKeepsTheGraphAndReportsOnce)
{
    const Result r = Play(Chain(), false, 3);
    EXPECT_EQ(r.nodes, 3u);
    EXPECT_EQ(r.poolFull, 1);
    EXPECT_EQ(r.outcome, CHintSearch::NotCompletable);
    const Result whole = Play(Chain(), false);
    EXPECT_EQ(whole.nodes, 6u);
    EXPECT_EQ(whole.poolFull, 0);
    EXPECT_EQ(whole.outcome, CHintSearch::Completable);
}

TEST(HintSearch, TheHashedLookupWritesTheLinearSearchsFiles)
{
    for (const HintFixture& f : {TwoNodes(), Diamond(), KeyAndDoor(), PopUp(), DoNotNeed(), MiniGame(), Unfinishable(),
                                 NinthScene(), Chain()}) {
        for (unsigned cap : {CHintSearch::kMaxNodes, 3u}) {
            const Result hashed = Play(f, false, cap);
            const Result linear = Play(f, true, cap);
            EXPECT_EQ(hashed.file, linear.file) << f.name << " cap " << cap;
            EXPECT_EQ(hashed.clicks, linear.clicks) << f.name << " cap " << cap;
            EXPECT_EQ(hashed.log, linear.log) << f.name << " cap " << cap;
        }
    }
}

// Levels drawn from a seed: every (clicked, held) pair flips some flag bits
// (DoNotNeed among them), may take or drop, open a pop-up or win.
HintFixture Drawn(unsigned seed)
{
    std::mt19937 random(seed);
    const unsigned slots = 4 + random() % 5;
    HintFixture f{"drawn", std::vector<uint8_t>(slots, 0), {{}, {}}, {false, true}, nullptr};
    for (unsigned i = 0; i < slots; ++i) {
        f.scenes[i % 3 == 2 ? 1 : 0].push_back(static_cast<uint16_t>(i));
        if (random() % 4 == 0) f.flags[i] = 8;
    }
    struct Effect {
        uint16_t slot;
        uint8_t flip;
        int action;
    };
    auto table = std::make_shared<std::vector<Effect>>();
    for (unsigned i = 0; i < slots * (slots + 2); ++i) {
        const uint8_t flips[] = {0, 1, 2, 8, 8, 16};
        table->push_back(
            Effect{static_cast<uint16_t>(random() % slots), flips[random() % 6], static_cast<int>(random() % 12)});
    }
    f.rule = [table, slots](NativeHintPlay& l, uint16_t clicked, uint16_t held) {
        const Effect& e = (*table)[clicked * (slots + 2) + (held == kNone ? 0 : held % (slots + 1) + 1)];
        l.flags[e.slot] ^= e.flip;
        if (e.action == 0 && !l.Holds(clicked)) l.Take(clicked);
        if (e.action == 1 && held != kNone) l.Drop(held);
        if (e.action == 2) l.Open(1);
        if (e.action == 3) l.search->Minigame();
        if (e.action == 4) l.search->LevelComplete();
    };
    return f;
}

TEST(HintSearch, TheHashedLookupWritesTheLinearSearchsFilesOnDrawnLevels)
{
    for (unsigned seed = 1; seed <= 200; ++seed) {
        const HintFixture f = Drawn(seed);
        const Result hashed = Play(f, false, 400);
        const Result linear = Play(f, true, 400);
        EXPECT_EQ(hashed.file, linear.file) << "seed " << seed;
        EXPECT_EQ(hashed.clicks, linear.clicks) << "seed " << seed;
    }
}

// Items 0..pairs-1 are taken with the empty hand and used on their targets
// pairs..2*pairs-1; X (the last slot) has DoNotNeed and counts the uses
// modulo 4, which keeps no situations apart. All targets used wins.
HintFixture Pairs(unsigned pairs)
{
    HintFixture f{"pairs", std::vector<uint8_t>(2 * pairs + 1, 0), {{}}, {false}, nullptr};
    for (unsigned i = 0; i < 2 * pairs; ++i) f.scenes[0].push_back(static_cast<uint16_t>(i));
    f.flags.back() = 8;
    f.rule = [pairs](NativeHintPlay& l, uint16_t clicked, uint16_t held) {
        if (clicked < pairs) {
            if (held == kNone) l.Take(clicked);
            return;
        }
        if (held != clicked - pairs) return;
        l.Drop(held);
        l.flags[clicked] = 1;
        l.flags.back() = static_cast<uint8_t>(8 | ((l.flags.back() + 1) & 3));
        unsigned used = 0;
        for (unsigned i = pairs; i < 2 * pairs; ++i) used += l.flags[i] == 1;
        if (used == pairs) l.search->LevelComplete();
    };
    return f;
}

uint64_t Fnv(uint64_t h, const void* data, size_t size)
{
    for (size_t i = 0; i < size; ++i) h = (h ^ static_cast<const uint8_t*>(data)[i]) * 0x100000001B3ull;
    return h;
}

// What a run gives, the file, the clicks in their order and the log lines, in one number.
uint64_t Digest(const Result& r)
{
    uint64_t h = Fnv(0xCBF29CE484222325ull, r.file.data(), r.file.size());
    for (const std::string& click : r.clicks) h = Fnv(h, click.c_str(), click.size() + 1);
    for (const std::string& line : r.log) h = Fnv(h, line.c_str(), line.size() + 1);
    return Fnv(h, &r.outcome, sizeof r.outcome);
}

// The search's results on these levels were taken from a search known to be
// right; the way it keeps its graph must not change a byte of them.
TEST(HintSearch, KnownLevelsGiveTheSameFilesClicksAndLogs)
{
    struct Case {
        HintFixture level;
        unsigned cap;
        uint64_t digest;
    };
    const Case cases[] = {
        {KeyAndDoor(), CHintSearch::kMaxNodes, 0x5e2994fab314b1f1ull},
        {PopUp(), CHintSearch::kMaxNodes, 0xdf2b29d8e240a1c3ull},
        {DoNotNeed(), CHintSearch::kMaxNodes, 0xf55beed4fe605059ull},
        {Chain(), 4, 0x1786882701a73805ull},
        {Pairs(3), CHintSearch::kMaxNodes, 0xd0f8ff5fbb59c642ull},
        {Pairs(5), CHintSearch::kMaxNodes, 0x634c24505ee2c4a5ull},
        {Pairs(5), 100, 0xf983b46c75500834ull},
    };
    for (const Case& c : cases) {
        const uint64_t digest = Digest(Play(c.level, false, c.cap));
        EXPECT_EQ(digest, c.digest) << c.level.name << " cap " << c.cap << std::hex << " digest 0x" << digest;
    }
    uint64_t drawn = 0xCBF29CE484222325ull;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        const uint64_t one = Digest(Play(Drawn(seed), false, 400));
        drawn = Fnv(drawn, &one, sizeof one);
    }
    EXPECT_EQ(drawn, 0x8d2451d279449ecdull) << std::hex << "drawn digest 0x" << drawn;
}

// A click on C (0) steps slot 1 through the 128 values without DoNotNeed,
// then to 8, which wins: 129 values, a code of 8 bits. Slot 2 never
// changes. Each situation keeps its bytes whatever the codes' widths.
TEST(HintSearch, ASlotOfManyValuesKeepsEachNodesBytes)
{
    std::vector<uint8_t> values;
    for (unsigned v = 0; v < 256; ++v)
        if (!(v & CHintSearch::kDoNotNeed)) values.push_back(static_cast<uint8_t>(v));
    values.push_back(CHintSearch::kDoNotNeed);
    const HintFixture counter{
        "counter", {0, 0, 0x2A}, {{0}}, {false}, [values](NativeHintPlay& l, uint16_t, uint16_t held) {
            if (held != kNone) return;
            const size_t at = std::find(values.begin(), values.end(), l.flags[1]) - values.begin();
            if (at + 1 == values.size()) return;
            l.flags[1] = values[at + 1];
            if (at + 2 == values.size()) l.search->LevelComplete();
        }};
    const Result r = Play(counter, false);
    EXPECT_EQ(r.outcome, CHintSearch::Completable);
    EXPECT_EQ(r.file, Play(counter, true).file);
    const std::vector<FileNode> nodes = ReadNodes(r.file);
    ASSERT_EQ(nodes.size(), values.size());
    for (unsigned n = 0; n < nodes.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(nodes[n].state, (std::vector<uint8_t>{0, values[n], 0x2A}));
        EXPECT_EQ(nodes[n].complete, n + 1 == nodes.size());
        const std::vector<FileMove> next{{1, 0, kNone, static_cast<int>(n + 1), kNone}};
        EXPECT_EQ(nodes[n].moves, n + 1 < nodes.size() ? next : std::vector<FileMove>());
    }
}

// A script may report a taken slot the level does not have; the file keeps it.
TEST(HintSearch, ATakenSlotPastTheLevelsCountIsWrittenAsReported)
{
    const HintFixture far{"far", {0, 0}, {{0, 1}}, {false}, [](NativeHintPlay& l, uint16_t clicked, uint16_t held) {
                              if (held != kNone || l.flags[clicked]) return;
                              l.flags[clicked] = 1;
                              l.search->SetTaken(clicked == 0 ? 40000 : 1);
                              if (l.flags[0] && l.flags[1]) l.search->LevelComplete();
                          }};
    const Result r = Play(far, false);
    EXPECT_EQ(r.file, Play(far, true).file);
    const std::vector<FileNode> nodes = ReadNodes(r.file);
    // 0 -A-> 1 -B-> 2 (complete); 0 -B-> 3 -A-> 2: node 1's moves are kept
    // before the far slot shows up.
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[0].moves, (std::vector<FileMove>{{1, 0, kNone, 1, 40000}, {1, 1, kNone, 3, 1}}));
    EXPECT_EQ(nodes[1].moves, (std::vector<FileMove>{{1, 1, kNone, 2, 1}}));
    EXPECT_EQ(nodes[3].moves, (std::vector<FileMove>{{1, 0, kNone, 2, 40000}}));
}

TEST(HintSearch, ASecondRunStartsAfresh)
{
    CHintSearch search;
    NativeHintPlay level;
    const HintFixture f = Diamond();
    level.flags = f.flags;
    level.scenes = f.scenes;
    level.popup = f.popup;
    level.rule = f.rule;
    level.search = &search;
    std::vector<uint8_t> first, second;
    search.Run(level, 2, 1, 1);
    search.WriteFile(first);
    search.Run(level, 2, 1, 1);
    search.WriteFile(second);
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace vorn::test
