// The hint search on a native level of 9 independent take-and-use pairs
// (3^9 = 19,683 situations over 40 slots) against a plain breadth-first
// search over the same state encoding into std::unordered_set<std::string>
// that keeps no graph, and against the same search with the linear lookup
// (which must write the same file). Both sides play the level through the
// same native play, so the figures compare the searches. Allocations are
// counted by one counter for all; the moves are reported apart.
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "quest/HintSearch.h"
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

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Figures {
    double seconds = 1e9;
    size_t states = 0;
    size_t bytes = 0;
    size_t moveBytes = 0;
    size_t peak = 0;
    std::vector<uint8_t> file;
};

Figures Search(unsigned pairs, bool linear, int runs)
{
    Figures f;
    for (int run = 0; run < runs; ++run) {
        const size_t before = g_Live;
        g_Peak = g_Live;
        auto* search = new CHintSearch;
        search->SetLinearLookup(linear);
        NativeHintPlay level;
        MakeLevel(level, *search, pairs);
        const size_t start = g_Live;
        const double t0 = Now();
        if (search->Run(level, kSlots, 1, 1) != CHintSearch::Completable) std::abort();
        const double t1 = Now();
        f.seconds = std::min(f.seconds, t1 - t0);
        f.states = search->GetNodeCount();
        f.moveBytes = search->GetMoveBytes();
        f.bytes = g_Live - start - f.moveBytes;
        f.peak = g_Peak - before;
        search->WriteFile(f.file);
        delete search;
    }
    return f;
}

// Breadth first over the same play and the same bytes plus the mask, into
// a set of strings; no graph, no moves.
Figures Floor(unsigned pairs, int runs)
{
    Figures f;
    for (int run = 0; run < runs; ++run) {
        const size_t before = g_Live;
        g_Peak = g_Live;
        CHintSearch sink;
        NativeHintPlay level;
        MakeLevel(level, sink, pairs);
        std::vector<uint16_t> targets;
        std::string state(kSlots + 1, '\0');
        const size_t start = g_Live;
        const double t0 = Now();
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
                    if (seen->insert(state).second) queue.push_back(state);
                }
            }
        }
        const double t1 = Now();
        f.seconds = std::min(f.seconds, t1 - t0);
        f.states = seen->size();
        f.bytes = g_Live - start;
        f.peak = g_Peak - before;
        delete seen;
    }
    return f;
}

}  // namespace

int main()
{
    constexpr unsigned kPairs = 9;
    const Figures floor = Floor(kPairs, 3);
    const Figures ours = Search(kPairs, false, 3);
    std::printf("hint search, %u pairs, %u slots:\n", kPairs, kSlots);
    std::printf(
        "  floor (breadth first, unordered_set<string>): %zu states, %.0f states/s, %.1f bytes/state, "
        "peak %.1f bytes/state\n",
        floor.states, floor.states / floor.seconds, double(floor.bytes) / floor.states,
        double(floor.peak) / floor.states);
    std::printf(
        "  search (graph kept): %zu states, %.0f states/s, %.1f bytes/state (+%.1f for moves and "
        "predecessors), peak %.1f bytes/state\n",
        ours.states, ours.states / ours.seconds, double(ours.bytes) / ours.states, double(ours.moveBytes) / ours.states,
        double(ours.peak) / ours.states);
    std::printf("  states/s ratio search/floor: %.2f (target >= 0.70)\n",
                (ours.states / ours.seconds) / (floor.states / floor.seconds));
    std::printf("  bytes/state ratio search/floor: %.2f (target <= 0.75)\n",
                (double(ours.bytes) / ours.states) / (double(floor.bytes) / floor.states));
    const Figures linear = Search(kPairs, true, 1);
    std::printf("  linear lookup: %.2f s, same file: %s; speed-up of the hashed lookup: %.0fx (target >= 100)\n",
                linear.seconds, linear.file == ours.file ? "yes" : "NO", linear.seconds / ours.seconds);
    std::printf("  peak RSS of the process: %ld kB\n", PeakRssKb());
    const bool ok = floor.states == 19683 && ours.states == 19683 && linear.file == ours.file;
    return ok ? 0 : 1;
}
