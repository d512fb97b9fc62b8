// Mouse moves routed through a deep widget tree, both passes as the GUI root
// makes them, against the floor of a depth-first walk that visits every
// widget once with the same geometry (IsHit and AdaptPos) and nothing else:
// no virtual calls, no snapshots, no masks. Each figure is the median of
// rounds that time one case and then its floor in this thread's processor
// time, so load from other processes falls on both sides alike.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/BaseWindow.h"
#include "gui/Widget.h"

using namespace vorn;
using gui::CBaseWidget;
using gui::CWidget;
using gui::WidgetPtr;

namespace {

constexpr int kMoves = 10000;
constexpr int kRounds = 31;
constexpr float kRootWidth = 800, kRootHeight = 600;

// Asks for every mouse move, as buttons do, and passes it on to its children.
class MoveWatcher : public CWidget {
public:
    MoveWatcher() : CWidget(L"watcher", 0, BroadcastOnMouseMove) {}
    bool OnMouseMove(const misc::Vector<int>& pos, int modifiers, bool broadcast) override
    {
        ++moves;
        last = pos;
        return CWidget::OnMouseMove(pos, modifiers, broadcast);
    }
    long moves = 0;
    misc::Vector<int> last;
};

WidgetPtr Child(CWidget* widget, float x, float y, float width, float height)
{
    widget->SetOffset(x, y);
    widget->SetSize(width, height);
    return WidgetPtr(widget);
}

// A chain of the given depth below a window: every level holds the widget
// that continues the chain (inset by 3 and 2 on each side), a move watcher
// and two plain widgets, the last three in the top margin, away from the
// chain. Returns the deepest widget.
CBaseWidget* BuildChain(CBaseWidget& root, int depth)
{
    CBaseWidget* level = &root;
    for (int i = 0; i < depth; ++i) {
        const misc::Vector<float> size = level->GetSize();
        const WidgetPtr chain =
            Child(new CWidget(L"chain", 0, 0), 3, 2, size.X - 6, size.Y - 4);
        level->AddWidget(chain);
        level->AddWidget(Child(new MoveWatcher, 0, 0, 10, 1));
        level->AddWidget(Child(new CWidget(L"plain", 0, 0), 12, 0, 10, 1));
        level->AddWidget(Child(new CWidget(L"plain", 0, 0), 24, 0, 10, 1));
        level = chain.get();
    }
    return level;
}

// Points in the root's coordinates spread over the inside of the deepest
// widget, away from its edges.
std::vector<misc::Vector<int>> MovesInside(const CBaseWidget& deepest, int depth)
{
    const int left = 3 * depth, top = 2 * depth;
    const int width = int(deepest.GetSize().X), height = int(deepest.GetSize().Y);
    std::vector<misc::Vector<int>> moves;
    for (int i = 0; i < kMoves; ++i)
        moves.emplace_back(left + 1 + (i * 37) % (width - 2), top + 1 + (i * 53) % (height - 2));
    return moves;
}

bool TakesInput(const CBaseWidget& root)
{
    return !root.HasFlags(CBaseWidget::FlagDisabled | CBaseWidget::FlagDead);
}

// What the GUI root does with a move once it has the point in GUI
// coordinates: the hit pass and then the broadcast pass, each with the
// root-local point computed anew.
long RouteMoves(CBaseWidget& root, const std::vector<misc::Vector<int>>& moves)
{
    long consumed = 0;
    for (const misc::Vector<int>& move : moves)
        for (bool broadcast : {false, true})
            if (TakesInput(root)) consumed += root.OnMouseMove(root.AdaptPos(move), 0, broadcast);
    return consumed;
}

long Walk(const CBaseWidget& widget, const misc::Vector<int>& pos)
{
    long hits = 0;
    for (const WidgetPtr& child : widget.GetWidgets()) {
        hits += child->IsHit(pos);
        hits += Walk(*child, child->AdaptPos(pos));
    }
    return hits;
}

long WalkMoves(const CBaseWidget& root, const std::vector<misc::Vector<int>>& moves)
{
    long hits = 0;
    for (const misc::Vector<int>& move : moves)
        if (TakesInput(root)) hits += Walk(root, root.AdaptPos(move));
    return hits;
}

double ThreadMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void PrintRatio(const char* label, double ours, double floor, double limit)
{
    const double ratio = ours / floor;
    std::printf("%-28s %8.2f ms / %8.2f ms = %5.2f  (target <= %.2f)  %s\n", label, ours, floor, ratio, limit,
                ratio <= limit ? "met" : "MISSED");
}

// Sink for the results, so that no side is optimised away.
volatile long g_Sink;

void RoutingCase(int depth)
{
    gui::BaseWindowPtr root(new gui::CBaseWindow(L"root"));
    root->SetSize(kRootWidth, kRootHeight);
    const CBaseWidget* deepest = BuildChain(*root, depth);
    const std::vector<misc::Vector<int>> moves = MovesInside(*deepest, depth);
    std::vector<double> routed, walked;
    // The first rounds only warm the caches.
    for (int round = -3; round < kRounds; ++round) {
        const double start = ThreadMilliseconds();
        g_Sink = RouteMoves(*root, moves);
        const double middle = ThreadMilliseconds();
        g_Sink = WalkMoves(*root, moves);
        const double end = ThreadMilliseconds();
        if (round < 0) continue;
        routed.push_back(middle - start);
        walked.push_back(end - middle);
    }
    char label[64];
    std::snprintf(label, sizeof label, "routing, depth %d", depth);
    PrintRatio(label, Median(routed), Median(walked), 2.0);
}

}  // namespace

int main()
{
    std::printf("%d mouse moves inside the deepest widget, 4 children a level; medians of %d rounds, thread time\n",
                kMoves, kRounds);
    RoutingCase(60);
    RoutingCase(15);
    return 0;
}
