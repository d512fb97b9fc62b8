// What the benchmarks with a main of their own share: a device that can drop
// its draws, an application with a headless renderer, cases timed in rounds
// by this thread's processor time, the printing of targets and checks, and
// the smoke mode in which CI runs every benchmark once.
#pragma once

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "Verdict.h"
#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "platform/graphics/Device3D.h"
#include "platform/graphics/PngFile.h"
#include "platform/graphics/RecordingDevice.h"
#include "platform/graphics/VertexFormat.h"
#include "platform/system/Folders.h"
#include "platform/system/Threads.h"

namespace vorn::bench {

// Passes every call on but the drawing of primitives, which it drops while
// drop is set. While recording it also keeps every call it passes on, frame
// by frame, to be made again later on the device alone: the least work that
// draws the same pixels (BenchApp::DrawFrame and ReplayFrame).
class DroppingDevice : public platform::gfx::Device3D {
public:
    explicit DroppingDevice(platform::gfx::Device3DPtr inner) : m_Inner(std::move(inner)) {}
    platform::gfx::Result GetCaps(platform::gfx::DeviceCaps& caps) override { return m_Inner->GetCaps(caps); }
    platform::gfx::Result BeginScene() override
    {
        if (m_Recording) Keep(Call(Kind::BeginScene));
        return m_Inner->BeginScene();
    }
    platform::gfx::Result EndScene() override
    {
        if (m_Recording) Keep(Call(Kind::EndScene));
        return m_Inner->EndScene();
    }
    platform::gfx::Result Clear(uint32_t count, const platform::gfx::Rect* rects, uint32_t flags, uint32_t color,
                                float z, uint32_t stencil) override
    {
        if (m_Recording) {
            Call call(Kind::Clear, 0, flags, color);
            call.rects.assign(rects, rects + (rects ? count : 0));
            call.z = z;
            call.stencil = stencil;
            Keep(std::move(call));
        }
        return m_Inner->Clear(count, rects, flags, color, z, stencil);
    }
    platform::gfx::Result SetRenderTarget(const platform::gfx::DeviceSurfacePtr& target, uint32_t flags) override
    {
        if (m_Recording) Keep(Call(Kind::SetRenderTarget, 0, flags, 0, target));
        return m_Inner->SetRenderTarget(target, flags);
    }
    platform::gfx::Result SetRenderState(uint32_t state, uint32_t value) override
    {
        if (m_Recording) Keep(Call(Kind::SetRenderState, 0, state, value));
        return m_Inner->SetRenderState(state, value);
    }
    platform::gfx::Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override
    {
        if (m_Recording) Keep(Call(Kind::SetTextureStageState, stage, type, value));
        return m_Inner->SetTextureStageState(stage, type, value);
    }
    platform::gfx::Result SetTexture(uint32_t stage, const platform::gfx::DeviceSurfacePtr& texture) override
    {
        if (m_Recording) Keep(Call(Kind::SetTexture, stage, 0, 0, texture));
        return m_Inner->SetTexture(stage, texture);
    }
    platform::gfx::Result DrawPrimitive(uint32_t primitiveType, uint32_t vertexFormat, const void* vertices,
                                        uint32_t vertexCount, uint32_t flags) override
    {
        if (drop) {
            benchmark::DoNotOptimize(vertices);
            return platform::gfx::DD_OK;
        }
        platform::gfx::VertexLayout layout;
        if (m_Recording && vertices && platform::gfx::DecodeVertexFormat(vertexFormat, layout)) {
            Call call(Kind::DrawPrimitive, vertexFormat, primitiveType, vertexCount);
            call.flags = flags;
            const auto* bytes = static_cast<const uint8_t*>(vertices);
            call.vertices.assign(bytes, bytes + size_t(layout.stride) * vertexCount);
            Keep(std::move(call));
        }
        return m_Inner->DrawPrimitive(primitiveType, vertexFormat, vertices, vertexCount, flags);
    }

    // Forgets the frames recorded so far.
    void ClearRecord() { m_Frames.clear(); }
    // Keeps the calls from here on as the next frame, until StopRecording.
    void StartRecording()
    {
        m_Frames.emplace_back();
        m_Recording = true;
    }
    void StopRecording() { m_Recording = false; }
    size_t RecordedFrames() const { return m_Frames.size(); }
    size_t RecordedCalls(size_t frame) const { return m_Frames[frame].size(); }
    // Makes the calls of a recorded frame again on the device behind this one.
    void Replay(size_t frame) const
    {
        for (const Call& call : m_Frames[frame]) {
            switch (call.kind) {
                case Kind::BeginScene: m_Inner->BeginScene(); break;
                case Kind::EndScene: m_Inner->EndScene(); break;
                case Kind::Clear:
                    m_Inner->Clear(uint32_t(call.rects.size()), call.rects.empty() ? nullptr : call.rects.data(),
                                   call.b, call.c, call.z, call.stencil);
                    break;
                case Kind::SetRenderTarget: m_Inner->SetRenderTarget(call.surface, call.b); break;
                case Kind::SetRenderState: m_Inner->SetRenderState(call.b, call.c); break;
                case Kind::SetTextureStageState: m_Inner->SetTextureStageState(call.a, call.b, call.c); break;
                case Kind::SetTexture: m_Inner->SetTexture(call.a, call.surface); break;
                case Kind::DrawPrimitive:
                    m_Inner->DrawPrimitive(call.b, call.a, call.vertices.data(), call.c, call.flags);
                    break;
                case Kind::GetCaps: break;  // not kept
            }
        }
    }

    bool drop = false;

private:
    using Kind = platform::gfx::RecordingDevice::Call;
    // a, b, c: the call's arguments in order (DrawPrimitive: format, type, count).
    struct Call {
        explicit Call(Kind kind, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0,
                      platform::gfx::DeviceSurfacePtr surface = nullptr)
            : kind(kind), a(a), b(b), c(c), surface(std::move(surface))
        {
        }
        Kind kind;
        uint32_t a, b, c;
        platform::gfx::DeviceSurfacePtr surface;
        std::vector<platform::gfx::Rect> rects;
        float z = 0;
        uint32_t stencil = 0, flags = 0;
        std::vector<uint8_t> vertices;
    };
    void Keep(Call call) { m_Frames.back().push_back(std::move(call)); }

    platform::gfx::Device3DPtr m_Inner;
    bool m_Recording = false;
    std::vector<std::vector<Call>> m_Frames;
};

// The process's application for a benchmark: a fresh temporary folder that
// also takes the image cache, and, once started, a resource manager and a
// headless 1024 x 768 renderer. The folder is removed at the end.
class BenchApp : public core::CApplicationBase {
public:
    graphics::CRenderer& Renderer() { return *m_Renderer; }
    core::CResourceManager& Resources() { return *m_ResourceManager; }
    DroppingDevice& Device() { return *m_Device; }
    const std::string& Folder() const { return m_Folder; }

    // One frame: a scene of the renderer with the drawing in it. Recorded,
    // the device keeps the calls of the drawing as its next frame, the
    // renderer's last batch included. False when no scene begins.
    template <class Draw>
    bool DrawFrame(Draw&& draw, bool record = false)
    {
        if (!m_Renderer->BeginScene()) return false;
        if (record) m_Device->StartRecording();
        draw(*m_Renderer);
        if (record) {
            m_Renderer->GetStateCache().Flush();
            m_Device->StopRecording();
        }
        m_Renderer->EndScene();
        return true;
    }
    // A recorded frame's calls made again on the device alone, in a scene of
    // the renderer (so cleared and shown as the frame was).
    bool ReplayFrame(size_t frame)
    {
        return DrawFrame([this, frame](graphics::CRenderer&) { m_Device->Replay(frame); });
    }

protected:
    explicit BenchApp(const char* folderPrefix)
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (folderPrefix + std::string("XXXXXX"))).string();
        if (mkdtemp(pattern.data())) m_Folder = pattern;
        setenv("XDG_CACHE_HOME", m_Folder.c_str(), 1);
        // Frames are timed in the drawing thread's processor time: the device
        // draws them on that thread alone (a benchmark wanting bands asks).
        setenv("VORN_DRAW_THREADS", "1", 1);
    }
    ~BenchApp()
    {
        delete m_Renderer;
        m_Renderer = nullptr;
        delete m_ResourceManager;
        m_ResourceManager = nullptr;
        core::SetApplication(nullptr);
        platform::SetCurrentFolder(m_OldCwd);
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    // Runs in workFolder from here on. A renderer for drawing gets a device
    // that can drop its draws and a 1024 x 768 source resolution.
    void Start(const std::string& workFolder, bool forDrawing)
    {
        m_OldCwd = platform::CurrentFolder();
        platform::SetCurrentFolder(workFolder);
        core::SetApplication(this);
        m_ResourceManager = new core::CResourceManager;
        m_Renderer = new graphics::CRenderer(this);
        if (forDrawing)
            m_Renderer->SetDeviceWrapper([this](const platform::gfx::Device3DPtr& inner) {
                m_Device = std::make_shared<DroppingDevice>(inner);
                return m_Device;
            });
        m_Renderer->InitWindow(false, true, 1024, 768);
        if (forDrawing) m_Renderer->SetSourceResolution(1024, 768);
    }

private:
    std::string m_Folder, m_OldCwd;
    std::shared_ptr<DroppingDevice> m_Device;
};

// Runs a registration with no application set: the framework publishes the
// process's application as the game's application class, which a
// benchmark's is not.
template <class Registration>
void WithoutApplication(Registration&& registration)
{
    core::CApplicationBase* application = core::GetApplication();
    core::SetApplication(nullptr);
    registration();
    core::SetApplication(application);
}

inline double ThreadMicroseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

inline double ThreadMilliseconds()
{
    return ThreadMicroseconds() / 1e3;
}

inline double WallMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The load average over one and five minutes, as /proc/loadavg gives them.
inline std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five;
    file >> one >> five;
    return one + " " + five;
}

// The processors, least busy first over a short while (40 ms, from
// /proc/stat): on a shared machine the least busy stand for an idle one best.
inline std::vector<uint32_t> LeastBusyFirst(const std::vector<uint32_t>& processors)
{
    const auto sample = [] {
        std::map<uint32_t, std::pair<double, double>> times;  // processor: busy, total
        std::ifstream file("/proc/stat");
        std::string line;
        while (std::getline(file, line)) {
            unsigned cpu = 0;
            double user, nice, system, idle, iowait, irq, softirq, steal;
            if (std::sscanf(line.c_str(), "cpu%u %lf %lf %lf %lf %lf %lf %lf %lf", &cpu, &user, &nice, &system, &idle,
                            &iowait, &irq, &softirq, &steal) != 9)
                continue;
            const double busy = user + nice + system + irq + softirq + steal;
            times[cpu] = {busy, busy + idle + iowait};
        }
        return times;
    };
    const auto before = sample();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    const auto after = sample();
    std::vector<std::pair<double, uint32_t>> shares;
    for (const uint32_t cpu : processors) {
        const auto a = before.find(cpu), b = after.find(cpu);
        double share = 1;
        if (a != before.end() && b != after.end() && b->second.second > a->second.second)
            share = (b->second.first - a->second.first) / (b->second.second - a->second.second);
        shares.push_back({share, cpu});
    }
    std::stable_sort(shares.begin(), shares.end());
    std::vector<uint32_t> ordered;
    for (const auto& share : shares) ordered.push_back(share.second);
    return ordered;
}

inline double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The value a quarter of the values are at most.
inline double LowerQuartile(std::vector<double> values)
{
    if (values.empty()) return 0;
    const auto quarter = values.begin() + (values.size() - 1) / 4;
    std::nth_element(values.begin(), quarter, values.end());
    return *quarter;
}

// The renderer's back surface as a picture.
inline platform::gfx::Image Capture(graphics::CRenderer& renderer)
{
    platform::gfx::Image image;
    if (renderer.GetBackSurface()) platform::gfx::CaptureSurface(*renderer.GetBackSurface(), image);
    return image;
}

// The pixels where a channel of one picture differs from the other's by more
// than the tolerance; pictures of different sizes differ everywhere.
inline size_t DifferingPixels(const platform::gfx::Image& a, const platform::gfx::Image& b, int tolerance)
{
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
        return std::max(a.pixels.size(), b.pixels.size());
    size_t differing = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            const int one = int((a.pixels[i] >> shift) & 0xFF), other = int((b.pixels[i] >> shift) & 0xFF);
            if (std::abs(one - other) > tolerance) {
                ++differing;
                break;
            }
        }
    return differing;
}

// Smoke mode, set by the environment variable VORN_BENCH_SMOKE (any value but
// "0"): every case runs once at its smallest size, so that a benchmark that
// aborts or whose case goes wrong fails; its figures mean nothing.
inline bool Smoke()
{
    static const bool smoke = [] {
        const char* value = std::getenv("VORN_BENCH_SMOKE");
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    return smoke;
}

// The full size, or the smallest one in smoke mode.
template <class T>
T Size(T full, T smallest)
{
    return Smoke() ? smallest : full;
}

// Cases timed in rounds: each round times every case once, in turn, in this
// thread's processor time, so that load from other processes falls on all of
// them alike; each figure is the median of its rounds, in milliseconds. The
// warm-up rounds come first and are not kept. In smoke mode there is one
// round and no warm-up.
//
//     bench::Rounds rounds(15);
//     while (rounds.Next()) {
//         rounds.Time("ours", [&] { ... });
//         rounds.Time("floor", [&] { ... });
//     }
//     bench::PrintRatio("ours / floor", rounds.Median("ours"), rounds.Median("floor"), 2.0);
class Rounds {
public:
    explicit Rounds(int rounds, int warmup = 2) : m_Rounds(Size(rounds, 1)), m_Round(-Size(warmup, 0) - 1) {}

    // Starts the next round; false once every round is done.
    bool Next() { return ++m_Round < m_Rounds; }
    bool Warming() const { return m_Round < 0; }
    // The number of the round; warm-up rounds are negative.
    int Round() const { return m_Round; }
    int Count() const { return m_Rounds; }

    // Times one case of this round and returns its milliseconds.
    template <class Work>
    double Time(const std::string& name, Work&& work)
    {
        const double start = ThreadMilliseconds();
        work();
        const double ms = ThreadMilliseconds() - start;
        Add(name, ms);
        return ms;
    }
    // Runs the round's two sides, each first in every other round, so that
    // neither always meets the caches or the allocator the other left.
    template <class First, class Second>
    void InTurn(First&& first, Second&& second) const
    {
        if (m_Round % 2 == 0) {
            first();
            second();
        } else {
            second();
            first();
        }
    }
    // Keeps a figure the caller measured in this round (in milliseconds).
    void Add(const std::string& name, double ms)
    {
        if (!Warming()) m_Figures[name].push_back(ms);
    }
    double Median(const std::string& name) const
    {
        const auto found = m_Figures.find(name);
        return found == m_Figures.end() ? 0 : bench::Median(found->second);
    }
    double LowerQuartile(const std::string& name) const
    {
        const auto found = m_Figures.find(name);
        return found == m_Figures.end() ? 0 : bench::LowerQuartile(found->second);
    }

private:
    int m_Rounds;
    int m_Round;
    std::map<std::string, std::vector<double>> m_Figures;
};

namespace detail {
inline bool& FailedCheck()
{
    static bool failed = false;
    return failed;
}
inline Lines& PrintedLines()
{
    static Lines lines;
    return lines;
}
}  // namespace detail

// A case must do what its floor does, or its figure means nothing: a check
// that does not hold is printed and makes the benchmark fail (ExitCode).
inline bool Check(bool holds, const std::string& what)
{
    if (holds) return true;
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    std::fflush(stderr);
    detail::FailedCheck() = true;
    return false;
}

// Whether any check of this process failed.
inline bool Failed()
{
    return detail::FailedCheck();
}

// The lines of this process that were not met with the engine slow.
inline int MissedLines()
{
    return detail::PrintedLines().Missed();
}

// What main returns: 1 once a check failed or a line was not met with the
// engine slow, saying so on stderr.
inline int ExitCode()
{
    if (MissedLines() > 0) {
        std::fflush(stdout);
        std::fprintf(stderr, "FAILED: %d line%s NOT MET with the engine slow\n", MissedLines(),
                     MissedLines() == 1 ? "" : "s");
    }
    return detail::PrintedLines().ExitCode(Failed());
}

// The words that end a line, counting a line the engine missed toward the
// exit code. In smoke mode no figure counts.
inline const char* Verdict(Answer answer)
{
    return detail::PrintedLines().Say(answer, Smoke());
}

// A line whose two sides ran alike on this machine (a ratio, a share, a rate
// against its floor's), or a check: a miss is the engine's.
inline const char* Verdict(bool met)
{
    return Verdict(met ? Answer::Met : Answer::EngineSlow);
}

// "label  ours ms / floor ms = ratio  (target <= limit)  met"; returns whether it is met.
inline bool PrintRatio(const char* label, double oursMs, double floorMs, double limit)
{
    const double ratio = oursMs / floorMs;
    const Answer answer = Judge(ratio, limit, 1);
    std::printf("%-40s %9.4f ms / %9.4f ms = %6.3f  (target <= %.2f)  %s\n", label, oursMs, floorMs, ratio, limit,
                Verdict(answer));
    return answer == Answer::Met;
}

// The same for two sides timed in turn in rounds: a miss is the machine's
// when the ratio holds less how much more the load slowed the side held to
// the target than its floor from round to round (UnevenLoadFactor).
inline bool PrintRatio(const char* label, const Rounds& rounds, const std::string& ours, const std::string& floor,
                       double limit)
{
    const double oursMs = rounds.Median(ours), floorMs = rounds.Median(floor), ratio = oursMs / floorMs;
    const double factor = UnevenLoadFactor(oursMs, rounds.LowerQuartile(ours), floorMs, rounds.LowerQuartile(floor));
    std::printf(
        "%-40s %9.4f ms / %9.4f ms = %6.3f  (target <= %.2f)  %s; in the quarter of the rounds the load slowed "
        "least %.3f\n",
        label, oursMs, floorMs, ratio, limit, Verdict(Judge(ratio, limit, factor)), ratio / factor);
    return ratio <= limit;
}

// How fast this machine is, for the lines held to absolute times: a frame's
// budget or a time per frame depends on the machine as much as on the engine.
// The calibration is a fixed piece of plain pixel work with no engine code in
// it (a 512 x 512 picture blended four times over another by its alpha, the
// result summed), timed in this thread's processor time and in wall time;
// factor is its time over the time the same work takes on the reference
// machine, one on which every absolute target was met. An absolute figure
// divided by the factor is what that machine would give: when the figure
// misses its target but the scaled one holds, the machine is slow, not the
// engine. A figure in wall time also counts a busy machine's waits for its
// processors, on every thread of the figure, which one thread's calibration
// does not see: the system counts them (ThreadWaits), and the engine's part
// is the figure less those, its own waits (a wake-up, a hand-over, a sleep)
// left in it, scaled as a time in processor time is (WallFactor).
class Calibration {
public:
    // The calibration's milliseconds on the reference machine (8 processors
    // of a shared virtual machine, one of them quiet).
    static constexpr double kReferenceMs = 2.4;

    Calibration() : m_Under(kSide * kSide), m_Over(kSide * kSide)
    {
        for (size_t i = 0; i < m_Under.size(); ++i) {
            m_Under[i] = uint32_t(i * 2654435761u) | 0xFF000000u;
            m_Over[i] = uint32_t(i * 40503u + 12345u);
        }
    }

    // Runs the calibration a few times; call it before and after the timed
    // cases, or between their rounds, so that the machine's load over them
    // counts in both.
    void Measure(int runs = 5)
    {
        for (int run = 0; run < Size(runs, 1); ++run) {
            const double start = ThreadMilliseconds(), wallStart = WallMilliseconds();
            uint64_t sum = Blend();
            m_Times.push_back(ThreadMilliseconds() - start);
            m_WallTimes.push_back(WallMilliseconds() - wallStart);
            benchmark::DoNotOptimize(sum);
        }
    }
    bool Measured() const { return !m_Times.empty(); }
    double Ms(bool wall = false) const { return Median(wall ? m_WallTimes : m_Times); }
    double Factor(bool wall = false) const { return Ms(wall) / kReferenceMs; }

    // How the machine splits this work over some of its processors just
    // now (SplitFactor): the work cut in one part per processor, each on its
    // own, all started together, in wall time up to the end of the last part,
    // over the whole work on one of them alone (the harmonic mean over them),
    // the least of a few runs each.
    double SplitShare(const std::vector<uint32_t>& processors, int runs = 3)
    {
        if (processors.size() < 2) return 1;
        std::vector<double> alone(processors.size(), HUGE_VAL);
        double split = HUGE_VAL;
        for (int run = 0; run < Size(runs, 1); ++run) {
            for (size_t k = 0; k < processors.size(); ++k) alone[k] = std::min(alone[k], TimeParts({processors[k]}));
            split = std::min(split, TimeParts(processors));
        }
        double rate = 0;
        for (const double ms : alone) rate += 1 / ms;
        return split * rate / double(processors.size());
    }

    // "machine calibration  ms  (the reference machine ms: factor x its time); in wall time ...".
    void Print() const
    {
        std::printf(
            "%-40s %9.4f ms  (the reference machine %.2f ms: this one takes %.2f x its time); in wall time %.4f ms "
            "(%.2f x)\n",
            "machine calibration", Ms(), kReferenceMs, Factor(), Ms(true), Factor(true));
    }

    // The absolute line, then the engine's part of the figure scaled to the
    // reference machine (for a figure in wall time, the figure less the
    // machine's waits in it, in the figure's unit), and which of the two is
    // slow when the first misses: the engine's miss counts toward the exit
    // code. Returns whether the figure itself is met.
    bool PrintLimit(const char* label, double value, double limit, const char* unit, double machineWaits = 0) const;

private:
    static constexpr size_t kSide = 512;

    // Wall milliseconds of the work cut in one part per processor, each part
    // on its processor, from the moment all are ready to the end of the last.
    double TimeParts(const std::vector<uint32_t>& processors)
    {
        const size_t count = processors.size();
        std::atomic<size_t> ready{0};
        std::atomic<bool> go{false};
        std::vector<double> ends(count);
        std::vector<std::thread> parts;
        for (size_t k = 0; k < count; ++k)
            parts.emplace_back([&, k] {
                platform::PinToProcessor(processors[k]);
                ready.fetch_add(1);
                while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
                uint64_t sum = Blend(m_Under.size() * k / count, m_Under.size() * (k + 1) / count);
                benchmark::DoNotOptimize(sum);
                ends[k] = WallMilliseconds();
            });
        while (ready.load() < count) std::this_thread::yield();
        const double start = WallMilliseconds();
        go.store(true, std::memory_order_release);
        for (std::thread& part : parts) part.join();
        return *std::max_element(ends.begin(), ends.end()) - start;
    }

    uint64_t Blend() { return Blend(0, m_Under.size()); }
    uint64_t Blend(size_t begin, size_t end)
    {
        uint64_t sum = 0;
        for (int pass = 0; pass < 4; ++pass)
            for (size_t i = begin; i < end; ++i) {
                const uint32_t over = m_Over[i], under = m_Under[i], alpha = over >> 24;
                uint32_t out = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const uint32_t a = (over >> shift) & 0xFF, b = (under >> shift) & 0xFF;
                    out |= ((a * alpha + b * (255 - alpha)) / 255) << shift;
                }
                m_Under[i] = out;
                sum += out;
            }
        return sum;
    }

    std::vector<uint32_t> m_Under, m_Over;
    std::vector<double> m_Times, m_WallTimes;
};

inline bool Calibration::PrintLimit(const char* label, double value, double limit, const char* unit,
                                    double machineWaits) const
{
    const bool met = value <= limit;
    std::printf("%-40s %9.4f %s  (target <= %.2f %s)  %s\n", label, value, unit, limit, unit,
                Smoke() ? "(smoke run)"
                : met   ? "met"
                        : "NOT MET");
    const double factor = WallFactor(value, Factor(), machineWaits);
    std::printf(
        "%-40s %9.4f %s  (target <= %.2f %s)  %s\n",
        machineWaits > 0 ? "  less the machine's waits, on the reference machine" : "  on the reference machine",
        value / factor, unit, limit, unit, Verdict(Judge(value, limit, factor)));
    return met;
}

// The process's calibration, for the lines held to absolute times of a
// benchmark that measures none of its own: measured and printed at the first
// such line, after the cases it judges, under the load they ran in.
inline Calibration& MachineCalibration()
{
    static Calibration calibration;
    return calibration;
}

// The process's calibration, measured and printed the first time.
inline const Calibration& MeasuredMachine()
{
    Calibration& machine = MachineCalibration();
    if (!machine.Measured()) {
        machine.Measure();
        machine.Print();
    }
    return machine;
}

// "label  value unit  (target <= limit unit)  met", then the figure on the
// reference machine by the process's calibration; returns whether the
// figure itself is met.
inline bool PrintLimit(const char* label, double value, double limit, const char* unit)
{
    return MeasuredMachine().PrintLimit(label, value, limit, unit);
}

// The waits of this process's threads for a processor (runnable but not
// running), as the system counts them (schedstat), over a stretch of work
// that the calling thread leads and others help with. Waits do not stand
// for work: a caller takes off a stretch at most the stretch less its
// longest path in processor time.
class ThreadWaits {
public:
    // Whether the system counts them.
    static bool Counted()
    {
        static const bool counted = std::ifstream("/proc/thread-self/schedstat").good();
        return counted;
    }

    // Takes the counts at the stretch's start.
    void Start() { m_Start = Sample(); }

    // The machine's waits in the stretch since Start, in milliseconds: the
    // longest of any one thread's. The threads' waits overlap in time, so
    // that their sum would take the engine's own time for the machine's; the
    // longest is the least the stretch could have waited. Zero where not
    // counted.
    double Since() const
    {
        double longest = 0;
        for (const auto& [thread, ms] : Sample()) {
            const auto start = m_Start.find(thread);
            longest = std::max(longest, ms - (start == m_Start.end() ? 0 : start->second));
        }
        return longest;
    }

private:
    // Milliseconds waited by thread, the calling thread as "self" (its
    // entry under its id left out).
    static std::map<std::string, double> Sample()
    {
        std::map<std::string, double> waits;
        if (!Counted()) return waits;
        const auto read = [](const std::string& path) {
            std::ifstream file(path);
            double running = 0, waiting = -1;
            file >> running >> waiting;
            return waiting / 1e6;
        };
        waits["self"] = read("/proc/thread-self/schedstat");
        std::error_code error;
        const std::string self = std::filesystem::read_symlink("/proc/thread-self", error).filename().string();
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
            const std::string thread = entry.path().filename().string();
            if (thread == self) continue;
            const double ms = read(entry.path().string() + "/schedstat");
            if (ms >= 0) waits[thread] = ms;
        }
        return waits;
    }

    std::map<std::string, double> m_Start;
};

// Google Benchmark's own Initialize; in smoke mode each case runs a single
// iteration per repetition.
inline void InitializeGoogleBenchmark(int* argc, char** argv)
{
    static std::vector<char*> arguments;
    static char minTime[] = "--benchmark_min_time=0";
    arguments.assign(argv, argv + *argc);
    if (Smoke()) arguments.insert(arguments.begin() + (arguments.empty() ? 0 : 1), minTime);
    *argc = int(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(argc, arguments.data());
}

}  // namespace vorn::bench
