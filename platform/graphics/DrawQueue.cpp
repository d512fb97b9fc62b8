#include "platform/graphics/DrawQueue.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/SoftwareSurface.h"
#include "platform/system/Threads.h"

namespace platform::gfx {

namespace {

// Below this cost (about pixels shaded) a frame is drawn on one thread: waking
// the others would take longer than they save.
constexpr double kSmallFrame = 40000;
// A filled pixel costs a fraction of a shaded one.
constexpr double kFillCost = 0.25;
// What a primitive costs besides its pixels, and what each of its rows costs.
constexpr double kPrimitiveCost = 64;
constexpr double kRowCost = 8;
// A piece of a draw holds at most this many primitives, and spans this many
// rows unless one primitive alone spans more.
constexpr size_t kPiecePrimitives = 64;
constexpr double kPieceRows = 64;
// A frame worth several threads is cut in one part per thread, of equal
// cost, each thread drawing its own part first (the same rows frame after
// frame, which stay in its caches) and then the last bands of the others'.
// A part is cut in bands that shrink, so that a thread that starts late or
// is held up leaves its share to the others: the first band is 1 /
// kFirstShare of the part, each later one that of what is left, down to 1 /
// kLeastShare of the part. The last bands, which the others wait for, are
// the shortest. A band holds at least kLeastBandRows rows, unless the
// threads would then outnumber the bands.
constexpr double kFirstShare = 2;
constexpr double kLeastShare = 8;
constexpr int32_t kLeastBandRows = 16;
// Beyond this many kept vertices the frame is drawn, so that memory stays bounded.
constexpr size_t kMostVertices = size_t(1) << 20;

// Where each band but the last ends, as shares of the frame's cost, and the
// first band of each part.
struct Split {
    std::vector<double> ends;
    std::vector<uint32_t> starts;
};

// A band and a part for each thread.
Split EqualSplit(uint32_t bands)
{
    Split split;
    for (uint32_t band = 0; band < bands; ++band) {
        split.starts.push_back(band);
        if (band > 0) split.ends.push_back(double(band) / bands);
    }
    return split;
}

Split ShrinkingSplit(uint32_t threads)
{
    Split split;
    const double size = 1.0 / threads, least = size / kLeastShare;
    for (uint32_t part = 0; part < threads; ++part) {
        const double begin = part * size;
        // The end before a part's first band is where the part begins.
        split.starts.push_back(static_cast<uint32_t>(split.ends.size()) + (part > 0 ? 1 : 0));
        if (part > 0) split.ends.push_back(begin);
        for (double done = 0;;) {
            const double share = std::max((size - done) / kFirstShare, least);
            // What is left after this band is a band of its own if not too small.
            if (done + share + least / 2 >= size) break;
            done += share;
            split.ends.push_back(begin + done);
        }
    }
    return split;
}

double Clamped(double v, double lo, double hi)
{
    return std::min(std::max(v, lo), hi);
}

bool SameView(const RasterTexture& a, const RasterTexture& b)
{
    if (a.levelCount != b.levelCount || a.opaque != b.opaque) return false;
    for (uint32_t i = 0; i < a.levelCount; ++i) {
        const TextureLevel &p = a.levels[i], &q = b.levels[i];
        if (p.pixels != q.pixels || p.width != q.width || p.height != q.height || p.pitch != q.pitch) return false;
    }
    return true;
}

}  // namespace

std::atomic<uint32_t> DrawQueue::s_ForcedBands{0};

void DrawQueue::ForceBands(uint32_t bands)
{
    s_ForcedBands.store(bands);
}

bool DrawQueue::Keeps(SoftwareSurface& target)
{
    if (m_Target == &target && m_Vertices.size() < kMostVertices) return true;
    if (m_Target) Finish();
    const uint32_t forced = s_ForcedBands.load();
    uint32_t threads = forced;
    if (!threads) {
        threads = AllowedProcessorCount();
        if (m_Limit) threads = std::min(threads, m_Limit);
    }
    const RasterTarget pixels = target.Target();
    if (threads <= 1 || pixels.height <= 1) return false;
    m_Target = &target;
    m_Width = pixels.width;
    m_Height = pixels.height;
    m_Threads = threads;
    m_CostSteps.assign(static_cast<size_t>(m_Height) + 1, 0.0);
    m_Cost = 0;
    m_Woken = false;
    Keep(&target);
    if (forced) WakeWorkers();
    return true;
}

void DrawQueue::Keep(const SoftwareSurface* surface)
{
    for (; surface; surface = surface->NextLevel()) {
        if (surface->IsKept()) continue;
        surface->SetKept(true);
        m_Kept.push_back(surface);
    }
}

void DrawQueue::AddCost(double top, double bottom, double cost)
{
    const double height = m_Height;
    top = Clamped(top, 0, height);
    bottom = Clamped(bottom, 0, height);
    const auto first = static_cast<int32_t>(top), last = static_cast<int32_t>(std::ceil(bottom));
    if (last <= first || !(cost > 0)) return;
    const double perRow = cost / (last - first);
    m_CostSteps[first] += perRow;
    m_CostSteps[last] -= perRow;
    m_Cost += perRow * (last - first);
    if (m_Cost >= kSmallFrame) WakeWorkers();
}

void DrawQueue::WakeWorkers()
{
    if (m_Woken) return;
    m_Woken = true;
    m_Pool.Expect(m_Threads);
}

void DrawQueue::AddFill(const Rect& rect, uint32_t color)
{
    Command command;
    command.kind = Kind::Fill;
    command.rect = rect;
    command.color = color;
    command.top = std::max(rect.top, 0);
    command.bottom = std::min(rect.bottom, m_Height);
    if (command.top >= command.bottom || rect.left >= rect.right) return;
    const double width = std::min(rect.right, m_Width) - std::max(rect.left, 0);
    AddCost(command.top, command.bottom, (kFillCost * width + kRowCost) * (command.bottom - command.top));
    m_Commands.push_back(command);
}

void DrawQueue::AddDraw(bool lines, const RasterState& state, const SoftwareSurface* const textures[kTextureStageCount],
                        const RasterVertex* vertices, size_t count)
{
    Command command;
    command.kind = lines ? Kind::Lines : Kind::Triangles;
    command.state = state;
    for (uint32_t k = 0; k < kTextureStageCount; ++k) {
        if (!state.stages[k].texture) continue;
        // Draws in a row often sample the same texture: its view is kept once.
        if (m_Views.empty() || !SameView(m_Views.back(), *state.stages[k].texture))
            m_Views.push_back(*state.stages[k].texture);
        command.views[k] = static_cast<int32_t>(m_Views.size() - 1);
        command.state.stages[k].texture = nullptr;
        Keep(textures[k]);
    }
    const size_t base = m_Vertices.size();
    m_Vertices.insert(m_Vertices.end(), vertices, vertices + count);

    // The list is cut into pieces of nearby rows, so that a band skips the
    // pieces it does not reach as a whole. Each primitive (a quad's two
    // triangles count as one) costs about its area: positions are clamped
    // near the target, which keeps the figures finite and near the area
    // drawn. A piece's cost is spread over its rows. A cut falls only where
    // DrawTriangles' walk of the list passes, not inside six vertices it
    // takes at once as a rectangle. The walk reaches vertex i unless the
    // triangle before i starts such a rectangle, so the rectangle test runs
    // at the cuts alone: this gathering is the part of a banded frame that
    // no other thread shares.
    const double width = m_Width, height = m_Height;
    double top = height, bottom = -1, cost = 0;
    size_t pieceStart = 0, primitives = 0;
    const auto closePiece = [&](size_t end) {
        if (end > pieceStart && bottom >= top) {
            // A row is reached when a vertex lies within one row of it.
            command.first = base + pieceStart;
            command.count = end - pieceStart;
            command.top = static_cast<int32_t>(Clamped(std::floor(top) - 1, 0, height));
            command.bottom = static_cast<int32_t>(Clamped(std::ceil(bottom) + 2, 0, height));
            if (command.top < command.bottom) m_Commands.push_back(command);
            AddCost(std::floor(top), std::floor(bottom) + 1, cost);
        }
        pieceStart = end;
        primitives = 0;
        top = height;
        bottom = -1;
        cost = 0;
    };
    for (size_t i = 0; i + (lines ? 2 : 3) <= count;) {
        const size_t size = lines ? 2 : (i + 6 <= count && Rasterizer::IsQuad(vertices + i) ? 6 : 3);
        double low = height + 1, high = -1;
        bool finite = true;
        double xs[3] = {0, 0, 0}, ys[3] = {0, 0, 0};
        for (size_t j = 0; j < size; ++j) {
            const RasterVertex& v = vertices[i + j];
            finite = finite && std::isfinite(v.x) && std::isfinite(v.y);
            const double y = Clamped(v.y, -1, height + 1);
            low = std::min(low, y);
            high = std::max(high, y);
            if (j < 3) {
                xs[j] = Clamped(v.x, -1, width + 1);
                ys[j] = y;
            }
        }
        if (finite) {
            // A line costs its length; a quad's first three corners span half of it.
            const double area = lines
                                    ? std::max(std::fabs(xs[1] - xs[0]), std::fabs(ys[1] - ys[0]))
                                    : std::fabs((xs[1] - xs[0]) * (ys[2] - ys[0]) - (xs[2] - xs[0]) * (ys[1] - ys[0])) *
                                          (size == 6 ? 1.0 : 0.5);
            const bool full =
                primitives >= kPiecePrimitives || std::max(bottom, high) - std::min(top, low) > kPieceRows;
            if (primitives > 0 && full && (lines || !Rasterizer::IsRectangle(vertices + i - 3))) closePiece(i);
            top = std::min(top, low);
            bottom = std::max(bottom, high);
            ++primitives;
            cost += area + kPrimitiveCost + kRowCost * (std::floor(high) + 1 - std::floor(low));
        }
        i += size;
    }
    closePiece(count - count % (lines ? 2 : 3));
}

std::vector<int32_t> DrawQueue::SplitRows(const std::vector<double>& ends, int32_t leastRows) const
{
    std::vector<int32_t> bounds{0};
    if (!(m_Cost > 0)) {
        for (const double end : ends) bounds.push_back(static_cast<int32_t>(m_Height * end));
        bounds.push_back(m_Height);
        bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
        return bounds;
    }
    double perRow = 0, reached = 0;
    size_t next = 0;
    for (int32_t row = 0; row < m_Height && next < ends.size(); ++row) {
        perRow += m_CostSteps[row];
        reached += perRow;
        if (reached >= m_Cost * ends[next] && row + 1 - bounds.back() >= leastRows) {
            bounds.push_back(row + 1);
            ++next;
        }
    }
    if (bounds.back() < m_Height) bounds.push_back(m_Height);
    return bounds;
}

void DrawQueue::Replay(const RasterTarget& target, RowBand band) const
{
    for (const Command& command : m_Commands) {
        if (command.bottom <= band.top || command.top >= band.bottom) continue;
        switch (command.kind) {
            case Kind::Fill: Rasterizer::Fill(target, command.rect, command.color, band); break;
            case Kind::Triangles:
                Rasterizer::DrawTriangles(target, command.state, m_Vertices.data() + command.first, command.count,
                                          band);
                break;
            case Kind::Lines:
                Rasterizer::DrawLines(target, command.state, m_Vertices.data() + command.first, command.count, band);
                break;
        }
    }
}

void DrawQueue::Finish()
{
    if (!m_Target) return;
    for (Command& command : m_Commands) {
        for (uint32_t k = 0; k < kTextureStageCount; ++k)
            if (command.views[k] >= 0) command.state.stages[k].texture = &m_Views[command.views[k]];
    }
    std::vector<int32_t> bounds{0, m_Height};
    Split split;
    if (s_ForcedBands.load() != 0) {
        split = EqualSplit(m_Threads);
        bounds = SplitRows(split.ends, 1);
    } else if (m_Cost >= kSmallFrame) {
        split = ShrinkingSplit(m_Threads);
        bounds = SplitRows(split.ends, std::clamp(m_Height / int32_t(m_Threads), 1, kLeastBandRows));
    }
    const RasterTarget target = m_Target->Target();
    const auto count = static_cast<uint32_t>(bounds.size() - 1);
    // One band is drawn on this thread alone, timed as the others are.
    // The k-th end cuts band k + 1 off while rows last; a part whose ends
    // found no rows left is empty.
    m_LastThreads = m_Pool.Run(
        count, m_Threads,
        [&](uint32_t band) {
            Replay(target, RowBand{bounds[band], bounds[band + 1]});
        },
        split.starts);
    m_LastBands = count;
    Clear();
}

void DrawQueue::Discard()
{
    Clear();
}

void DrawQueue::Release(const SoftwareSurface& surface)
{
    if (&surface == m_Target) Clear();
    else Finish();
}

void DrawQueue::Clear()
{
    for (const SoftwareSurface* surface : m_Kept) surface->SetKept(false);
    m_Kept.clear();
    m_Commands.clear();
    m_Vertices.clear();
    m_Views.clear();
    m_Target = nullptr;
}

}  // namespace platform::gfx
