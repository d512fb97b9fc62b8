#pragma once
// The draws of a frame kept to be drawn in bands of rows on several threads.
// Each band replays every kept draw limited to its rows, so the pixels are
// those one thread would draw, however the rows are split. Draws are kept
// from the first draw into a target up to a point where the target or a
// texture it reads must be complete: the end of the scene, a lock, a Blt or
// Flip of the target, a draw into another target, a surface released. The
// rows are split so that the bands cost about the same, by the area each
// draw covers, a few bands for each thread. Every call with the device
// core's mutex held.
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/graphics/BandPool.h"
#include "platform/graphics/Rasterizer.h"

namespace platform::gfx {

class SoftwareSurface;

class DrawQueue {
public:
    // The most threads a frame is drawn on; 0: one per processor the process may use.
    void SetThreadLimit(uint32_t limit) { m_Limit = limit; }
    // For tests, process-wide: every frame of every device kept and drawn in
    // exactly this many bands, whatever the processors and the frame's size;
    // 0 goes back to the limit.
    static void ForceBands(uint32_t bands);

    // Whether a draw into the target is kept rather than drawn at once. Draws
    // kept for another target are drawn first; a frame is kept when more than
    // one thread may draw it. The workers are woken ahead once what is kept
    // is worth drawing in bands: a frame drawn on one thread after all keeps
    // them asleep.
    bool Keeps(SoftwareSurface& target);
    void AddFill(const Rect& rect, uint32_t color);
    // Textures are those of the state's stages (null where none is bound).
    void AddDraw(bool lines, const RasterState& state, const SoftwareSurface* const textures[kTextureStageCount],
                 const RasterVertex* vertices, size_t count);
    // Draws what is kept and forgets it.
    void Finish();
    // Forgets what is kept: its target can no longer be seen.
    void Discard();
    // A kept surface going away: when it is the target its draws are
    // forgotten, else what is kept is drawn first.
    void Release(const SoftwareSurface& surface);

    // The bands the last kept frame was drawn in and the threads they were
    // handed to (0 before any), and the worker threads started so far.
    uint32_t LastBands() const { return m_LastBands; }
    uint32_t LastThreads() const { return m_LastThreads; }
    uint32_t WorkerCount() const { return m_Pool.WorkerCount(); }
    uint64_t WorkersWokenAhead() const { return m_Pool.WokenAhead(); }
    // Processor time of the last frame drawn on several threads (benchmarks).
    BandPool::Times LastBandTimes() const { return m_Pool.LastTimes(); }

private:
    enum class Kind : uint8_t { Fill, Triangles, Lines };
    struct Command {
        Kind kind = Kind::Fill;
        Rect rect;
        uint32_t color = 0;
        RasterState state;
        int32_t views[kTextureStageCount] = {-1, -1};
        size_t first = 0;
        size_t count = 0;
        int32_t top = 0;  // rows [top, bottom) it may change
        int32_t bottom = 0;
    };

    void Keep(const SoftwareSurface* surface);
    // Spreads a cost evenly over the rows between two heights.
    void AddCost(double top, double bottom, double cost);
    // Wakes the workers the kept frame will want, once.
    void WakeWorkers();
    // Rows [bounds[i], bounds[i + 1]) for each band: band i ends where the
    // cost reaches ends[i] of the frame's, and holds at least leastRows rows.
    std::vector<int32_t> SplitRows(const std::vector<double>& ends, int32_t leastRows) const;
    void Replay(const RasterTarget& target, RowBand band) const;
    void Clear();

    static std::atomic<uint32_t> s_ForcedBands;

    uint32_t m_Limit = 0;
    SoftwareSurface* m_Target = nullptr;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    uint32_t m_Threads = 1;
    std::vector<const SoftwareSurface*> m_Kept;
    std::vector<Command> m_Commands;
    std::vector<RasterVertex> m_Vertices;
    std::vector<RasterTexture> m_Views;
    std::vector<double> m_CostSteps;  // per row, the change of cost from the row above
    double m_Cost = 0;
    // Whether the workers were woken for the kept frame.
    bool m_Woken = false;
    uint32_t m_LastBands = 0;
    uint32_t m_LastThreads = 0;
    BandPool m_Pool;
};

}  // namespace platform::gfx
