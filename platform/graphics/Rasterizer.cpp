#include "platform/graphics/Rasterizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>
#include <vector>

namespace platform::gfx {

namespace {

// Positions beyond this many pixels are clipped away before snapping, so that
// the edge functions of 1/256-pixel coordinates fit 64-bit integers.
constexpr double kGuard = 32768.0;
// Texel coordinates are stepped in 32.32 fixed point within this range;
// triangles with larger ones are evaluated per pixel.
constexpr double kMaxCoordinate = 16384.0;
constexpr uint32_t kChunk = 256;

std::atomic<bool> g_RectangleShortcuts{true};

int64_t CeilDiv(int64_t n, int64_t d)
{
    return -FloorDiv(-n, d);
}

// floor(v + 0.5) for |v| < 2^62, without a library call.
int64_t RoundHalfUp(double v)
{
    const double x = v + 0.5;
    int64_t i = static_cast<int64_t>(x);
    if (static_cast<double>(i) > x) --i;
    return i;
}

int64_t Snap(double v)
{
    return RoundHalfUp(v * 256.0);
}

int32_t ToFixed(double v)
{
    const double scaled = v * 65536.0;
    if (!(scaled > -1073741824.0)) return -1073741824;
    if (!(scaled < 1073741824.0)) return 1073741824;
    return static_cast<int32_t>(RoundHalfUp(scaled));
}

// 32.32 texel coordinates and steps; beyond 2^15 texels per pixel a step is
// never taken within a triangle, since its coordinates span less than that.
int64_t ToFixed64(double v)
{
    const double limit = 140737488355328.0;  // 2^47
    const double scaled = v * 4294967296.0;
    if (!(scaled > -limit)) return -(int64_t(1) << 47);
    if (!(scaled < limit)) return int64_t(1) << 47;
    return RoundHalfUp(scaled);
}

int32_t Wrap(int32_t v, int64_t add)
{
    return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(static_cast<uint64_t>(add)));
}

int64_t Wrap(int64_t v, int64_t step, uint32_t count)
{
    return static_cast<int64_t>(static_cast<uint64_t>(v) + static_cast<uint64_t>(step) * count);
}

// A vertex in double precision; colour channels in the order blue, green, red, alpha.
struct Vtx {
    double x = 0, y = 0;
    double c[4] = {0, 0, 0, 0};
    double u[kTextureStageCount] = {0, 0};
    double v[kTextureStageCount] = {0, 0};
};

Vtx ToVtx(const RasterVertex& r)
{
    Vtx out;
    out.x = r.x;
    out.y = r.y;
    for (int k = 0; k < 4; ++k) out.c[k] = (r.diffuse >> (8 * k)) & 0xFF;
    for (uint32_t k = 0; k < kTextureStageCount; ++k) {
        out.u[k] = r.u[k];
        out.v[k] = r.v[k];
    }
    return out;
}

Vtx Lerp(const Vtx& a, const Vtx& b, double t)
{
    Vtx out;
    out.x = a.x + t * (b.x - a.x);
    out.y = a.y + t * (b.y - a.y);
    for (int k = 0; k < 4; ++k) out.c[k] = a.c[k] + t * (b.c[k] - a.c[k]);
    for (uint32_t k = 0; k < kTextureStageCount; ++k) {
        out.u[k] = a.u[k] + t * (b.u[k] - a.u[k]);
        out.v[k] = a.v[k] + t * (b.v[k] - a.v[k]);
    }
    return out;
}

bool IsFinite(const RasterVertex& r)
{
    bool finite = std::isfinite(r.x) && std::isfinite(r.y);
    for (uint32_t k = 0; k < kTextureStageCount; ++k) finite = finite && std::isfinite(r.u[k]) && std::isfinite(r.v[k]);
    return finite;
}

bool AllFinite(const RasterVertex* vertices, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (!IsFinite(vertices[i])) return false;
    }
    return true;
}

bool InsideGuard(const Vtx& v)
{
    return std::fabs(v.x) <= kGuard && std::fabs(v.y) <= kGuard;
}

// How the texture stages combine, worked out once per draw. The colour and
// the alpha of the output are each a product of factors: the diffuse colour
// (d) and the samples of the two stages (t0, t1); unbound textures are white
// and drop out. When every factor appears at most once and t1 not at all,
// the output is one rounded product (texture | textureOr) × (diffuse |
// diffuseOr), which equals what the stage-by-stage combiner computes.
struct Terms {
    int d = 0, t0 = 0, t1 = 0;
};

Terms Combine(uint32_t op, const Terms& a, const Terms& b)
{
    if (op == D3DTOP_MODULATE) return {a.d + b.d, a.t0 + b.t0, a.t1 + b.t1};
    return a;
}

bool ReadsTexture(uint32_t op, uint32_t arg1, uint32_t arg2)
{
    return op != D3DTOP_DISABLE && (arg1 == D3DTA_TEXTURE || (op == D3DTOP_MODULATE && arg2 == D3DTA_TEXTURE));
}

struct StagePlan {
    const RasterTexture* texture = nullptr;  // set when the stage reads its texture
    bool magLinear = false;
    bool minLinear = false;
    uint32_t mipFilter = D3DTFP_NONE;
};

struct Plan {
    const RasterState* state = nullptr;
    uint32_t activeStages = 0;
    StagePlan stages[kTextureStageCount];
    bool simple = false;
    bool simpleTexture = false;
    uint32_t textureOr = 0;
    uint32_t diffuseOr = 0;
    bool alphaFromTexture = false;
    bool alphaFromDiffuse = false;
    // Both stages sample and the diffuse colour drops out: each channel is one
    // rounded product (first texel | textureOr) × (second texel | secondOr).
    bool twoTextures = false;
    uint32_t secondOr = 0;
};

Plan MakePlan(const RasterState& state)
{
    Plan plan;
    plan.state = &state;
    Terms color{1, 0, 0};
    Terms alpha{1, 0, 0};
    for (uint32_t k = 0; k < kTextureStageCount; ++k) {
        const RasterStage& stage = state.stages[k];
        if (stage.colorOp == D3DTOP_DISABLE) break;
        const bool bound = stage.texture != nullptr;
        const auto arg = [&](uint32_t which, const Terms& current) {
            if (which == D3DTA_CURRENT) return current;
            if (which == D3DTA_DIFFUSE) return Terms{1, 0, 0};
            if (!bound) return Terms{};
            return k == 0 ? Terms{0, 1, 0} : Terms{0, 0, 1};
        };
        const Terms newColor = Combine(stage.colorOp, arg(stage.colorArg1, color), arg(stage.colorArg2, color));
        const Terms newAlpha = stage.alphaOp == D3DTOP_DISABLE
                                   ? alpha
                                   : Combine(stage.alphaOp, arg(stage.alphaArg1, alpha), arg(stage.alphaArg2, alpha));
        color = newColor;
        alpha = newAlpha;
        plan.activeStages = k + 1;
        if (bound && (ReadsTexture(stage.colorOp, stage.colorArg1, stage.colorArg2) ||
                      ReadsTexture(stage.alphaOp, stage.alphaArg1, stage.alphaArg2))) {
            StagePlan& sp = plan.stages[k];
            sp.texture = stage.texture;
            sp.magLinear = stage.magFilter == D3DTFG_LINEAR;
            sp.minLinear = stage.minFilter == D3DTFN_LINEAR;
            sp.mipFilter = stage.mipFilter;
        }
    }
    plan.simple = color.t1 == 0 && alpha.t1 == 0 && color.d <= 1 && color.t0 <= 1 && alpha.d <= 1 && alpha.t0 <= 1;
    plan.simpleTexture = color.t0 > 0 || alpha.t0 > 0;
    plan.textureOr = (color.t0 ? 0u : 0x00FFFFFFu) | (alpha.t0 ? 0u : 0xFF000000u);
    plan.diffuseOr = (color.d ? 0u : 0x00FFFFFFu) | (alpha.d ? 0u : 0xFF000000u);
    plan.alphaFromTexture = alpha.t0 > 0;
    plan.alphaFromDiffuse = alpha.d > 0;
    plan.twoTextures = plan.stages[0].texture && plan.stages[1].texture && color.d == 0 && alpha.d == 0 &&
                       color.t0 <= 1 && alpha.t0 <= 1 && color.t1 <= 1 && alpha.t1 <= 1;
    plan.secondOr = (color.t1 ? 0u : 0x00FFFFFFu) | (alpha.t1 ? 0u : 0xFF000000u);
    return plan;
}

// An attribute over the target: its value at (x, y) is a0 + gx (x − x0) + gy (y − y0).
struct Plane {
    double x0 = 0, y0 = 0, a0 = 0, gx = 0, gy = 0;
    double At(double x, double y) const { return a0 + gx * (x - x0) + gy * (y - y0); }
};

Plane MakePlane(const double xs[3], const double ys[3], double a0, double a1, double a2)
{
    const double area = (xs[1] - xs[0]) * (ys[2] - ys[0]) - (xs[2] - xs[0]) * (ys[1] - ys[0]);
    Plane p;
    p.x0 = xs[0];
    p.y0 = ys[0];
    p.a0 = a0;
    p.gx = ((a1 - a0) * (ys[2] - ys[0]) - (a2 - a0) * (ys[1] - ys[0])) / area;
    p.gy = ((a2 - a0) * (xs[1] - xs[0]) - (a1 - a0) * (xs[2] - xs[0])) / area;
    return p;
}

Plane Scaled(const Plane& p, double scale, double offset)
{
    Plane out = p;
    out.a0 = p.a0 * scale + offset;
    out.gx = p.gx * scale;
    out.gy = p.gy * scale;
    return out;
}

// log2 with the fraction read linearly off the mantissa: exact at powers of
// two and the same on every machine.
double Log2Approx(double v)
{
    int exponent = 0;
    const double mantissa = std::frexp(v, &exponent);
    return (exponent - 1) + (2 * mantissa - 1);
}

struct LevelCoords {
    const TextureLevel* level = nullptr;
    Plane s, t;
    int64_t ds = 0, dt = 0;  // steps along a row, 32.32
};

struct StageCoords {
    LevelCoords levels[2];  // the second only when weight > 0
    uint32_t weight = 0;    // share of the second level, in 1/256
    bool linear = false;
};

// Everything a primitive needs to shade its pixels.
struct Shading {
    const Plan* plan = nullptr;
    bool flat = true;
    uint32_t color = 0;
    Plane channels[4];
    int32_t channelSteps[4] = {0, 0, 0, 0};
    StageCoords stages[kTextureStageCount];
    bool perPixel = false;  // coordinates evaluated and clamped per pixel
    BlendMode blend = BlendMode::Replace;
};

uint32_t PackColor(const double c[4])
{
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) out |= static_cast<uint32_t>(c[k]) << (8 * k);
    return out;
}

bool SameColor(const Vtx& a, const Vtx& b)
{
    return a.c[0] == b.c[0] && a.c[1] == b.c[1] && a.c[2] == b.c[2] && a.c[3] == b.c[3];
}

void Setup(const Plan& plan, const Vtx* const v[3], const double xs[3], const double ys[3], Shading& sh)
{
    sh.plan = &plan;
    sh.flat = SameColor(*v[0], *v[1]) && SameColor(*v[0], *v[2]);
    if (sh.flat) sh.color = PackColor(v[0]->c);
    else {
        for (int k = 0; k < 4; ++k) {
            sh.channels[k] = MakePlane(xs, ys, v[0]->c[k], v[1]->c[k], v[2]->c[k]);
            sh.channelSteps[k] = ToFixed(sh.channels[k].gx);
        }
    }
    bool opaqueTexture = true;
    for (uint32_t k = 0; k < kTextureStageCount; ++k) {
        const StagePlan& sp = plan.stages[k];
        if (!sp.texture) continue;
        const RasterTexture& texture = *sp.texture;
        opaqueTexture = opaqueTexture && texture.opaque;
        const Plane u = MakePlane(xs, ys, v[0]->u[k], v[1]->u[k], v[2]->u[k]);
        const Plane w = MakePlane(xs, ys, v[0]->v[k], v[1]->v[k], v[2]->v[k]);
        const TextureLevel& base = texture.levels[0];
        const double sx = u.gx * base.width, sy = u.gy * base.width;
        const double tx = w.gx * base.height, ty = w.gy * base.height;
        const double rho2 = std::max(sx * sx + tx * tx, sy * sy + ty * ty);
        StageCoords& sc = sh.stages[k];
        uint32_t levels[2] = {0, 0};
        sc.weight = 0;
        if (rho2 <= 1.0) {
            sc.linear = sp.magLinear;
        } else {
            sc.linear = sp.minLinear;
            const uint32_t last = texture.levelCount - 1;
            const double lambda = 0.5 * Log2Approx(rho2);
            if (sp.mipFilter == D3DTFP_POINT) {
                levels[0] = static_cast<uint32_t>(std::min<double>(last, std::floor(lambda + 0.5)));
            } else if (sp.mipFilter == D3DTFP_LINEAR) {
                const double whole = std::floor(lambda);
                levels[0] = static_cast<uint32_t>(std::min<double>(last, whole));
                if (whole < last) {
                    sc.weight = static_cast<uint32_t>((lambda - whole) * 256.0);
                    levels[1] = levels[0] + 1;
                }
            }
        }
        for (uint32_t i = 0; i < (sc.weight ? 2u : 1u); ++i) {
            const TextureLevel& level = texture.levels[levels[i]];
            LevelCoords& lc = sc.levels[i];
            lc.level = &level;
            lc.s = Scaled(u, level.width, -0.5);
            lc.t = Scaled(w, level.height, -0.5);
            lc.ds = ToFixed64(lc.s.gx);
            lc.dt = ToFixed64(lc.t.gx);
            for (int j = 0; j < 3; ++j) {
                if (std::fabs(v[j]->u[k] * level.width - 0.5) > kMaxCoordinate ||
                    std::fabs(v[j]->v[k] * level.height - 0.5) > kMaxCoordinate)
                    sh.perPixel = true;
            }
        }
    }
    sh.blend = plan.state->blend;
    const bool opaque = plan.simple && (!plan.alphaFromTexture || opaqueTexture) &&
                        (!plan.alphaFromDiffuse || (sh.flat && (sh.color >> 24) == 255));
    if (sh.blend == BlendMode::Normal && opaque) sh.blend = BlendMode::Replace;
}

// Fixed-point values at the first pixel of a run and their steps; only those
// the primitive uses are set.
struct RunValues {
    int64_t s[kTextureStageCount][2];
    int64_t t[kTextureStageCount][2];
    int64_t ds[kTextureStageCount][2];
    int64_t dt[kTextureStageCount][2];
    int32_t c[4];
    int32_t dc[4];
};

uint32_t LevelsUsed(const StageCoords& sc)
{
    return sc.weight ? 2u : 1u;
}

void StartRun(const Shading& sh, double x, double y, RunValues& rv)
{
    for (uint32_t k = 0; k < kTextureStageCount; ++k) {
        if (!sh.plan->stages[k].texture) continue;
        const StageCoords& sc = sh.stages[k];
        for (uint32_t i = 0; i < LevelsUsed(sc); ++i) {
            const LevelCoords& lc = sc.levels[i];
            if (sh.perPixel) {
                rv.s[k][i] = ToFixed64(std::clamp(lc.s.At(x, y), -1.0, lc.level->width - 1.0));
                rv.t[k][i] = ToFixed64(std::clamp(lc.t.At(x, y), -1.0, lc.level->height - 1.0));
                rv.ds[k][i] = rv.dt[k][i] = 0;
            } else {
                rv.s[k][i] = ToFixed64(lc.s.At(x, y));
                rv.t[k][i] = ToFixed64(lc.t.At(x, y));
                rv.ds[k][i] = lc.ds;
                rv.dt[k][i] = lc.dt;
            }
        }
    }
    if (!sh.flat) {
        for (int k = 0; k < 4; ++k) {
            rv.c[k] = ToFixed(sh.channels[k].At(x, y));
            rv.dc[k] = sh.perPixel ? 0 : sh.channelSteps[k];
        }
    }
}

void Advance(const Shading& sh, RunValues& rv, uint32_t count)
{
    for (uint32_t k = 0; k < kTextureStageCount; ++k) {
        if (!sh.plan->stages[k].texture) continue;
        for (uint32_t i = 0; i < LevelsUsed(sh.stages[k]); ++i) {
            rv.s[k][i] = Wrap(rv.s[k][i], rv.ds[k][i], count);
            rv.t[k][i] = Wrap(rv.t[k][i], rv.dt[k][i], count);
        }
    }
    if (!sh.flat) {
        for (int k = 0; k < 4; ++k) rv.c[k] = Wrap(rv.c[k], static_cast<int64_t>(rv.dc[k]) * count);
    }
}

const uint32_t* SampleStage(const Shading& sh, uint32_t k, const RunValues& rv, uint32_t count, uint32_t* out,
                            uint32_t* scratch)
{
    const StageCoords& sc = sh.stages[k];
    const uint32_t* first =
        SampleSpan(*sc.levels[0].level, sc.linear, rv.s[k][0], rv.t[k][0], rv.ds[k][0], rv.dt[k][0], count, out);
    if (sc.weight == 0) return first;
    const uint32_t* second =
        SampleSpan(*sc.levels[1].level, sc.linear, rv.s[k][1], rv.t[k][1], rv.ds[k][1], rv.dt[k][1], count, scratch);
    LerpSpans(out, first, second, count, sc.weight);
    return out;
}

// The stage-by-stage combiner.
void CombineSpan(const Plan& plan, uint32_t* out, uint32_t count, const uint32_t* const samples[2],
                 const uint32_t* diffuse, uint32_t flatDiffuse)
{
    const RasterState& state = *plan.state;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t d = diffuse ? diffuse[i] : flatDiffuse;
        uint32_t current = d;
        for (uint32_t k = 0; k < plan.activeStages; ++k) {
            const RasterStage& stage = state.stages[k];
            const uint32_t texel = samples[k] ? samples[k][i] : 0xFFFFFFFFu;
            const auto arg = [&](uint32_t which) {
                return which == D3DTA_TEXTURE ? texel : (which == D3DTA_CURRENT ? current : d);
            };
            const auto op = [&](uint32_t which, uint32_t a1, uint32_t a2) {
                return which == D3DTOP_MODULATE ? ModulateColor(arg(a1), arg(a2)) : arg(a1);
            };
            const uint32_t color = op(stage.colorOp, stage.colorArg1, stage.colorArg2);
            const uint32_t alpha =
                stage.alphaOp == D3DTOP_DISABLE ? current : op(stage.alphaOp, stage.alphaArg1, stage.alphaArg2);
            current = (color & 0x00FFFFFFu) | (alpha & 0xFF000000u);
        }
        out[i] = current;
    }
}

void ShadeRun(const Shading& sh, uint32_t* target, uint32_t count, RunValues& rv)
{
    const Plan& plan = *sh.plan;
    if (plan.simple && !plan.simpleTexture && sh.flat) {
        FillSpan(sh.blend, target, count, sh.color | plan.diffuseOr);
        return;
    }
    alignas(16) uint32_t buffers[4][kChunk];
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(kChunk, count - done);
        const uint32_t* diffuse = nullptr;
        if (!sh.flat) {
            GouraudSpan(buffers[0], n, rv.c, rv.dc, plan.simple ? plan.diffuseOr : 0);
            diffuse = buffers[0];
        }
        const uint32_t* source = diffuse;
        if (plan.simple) {
            if (plan.simpleTexture) {
                const uint32_t* texels = SampleStage(sh, 0, rv, n, buffers[1], buffers[2]);
                if (diffuse) {
                    ModulateSpans(buffers[1], texels, diffuse, n, plan.textureOr);
                    source = buffers[1];
                } else {
                    const uint32_t color = sh.color | plan.diffuseOr;
                    source = texels;
                    if (color != 0xFFFFFFFFu || plan.textureOr != 0) {
                        BlendModulatedSpan(sh.blend, target + done, texels, n, color, plan.textureOr);
                        source = nullptr;
                    }
                }
            }
        } else {
            const uint32_t* samples[2] = {nullptr, nullptr};
            for (uint32_t k = 0; k < kTextureStageCount; ++k) {
                if (plan.stages[k].texture) samples[k] = SampleStage(sh, k, rv, n, buffers[1 + k], buffers[3]);
            }
            CombineSpan(plan, buffers[3], n, samples, diffuse, sh.color);
            source = buffers[3];
        }
        if (source) BlendSpan(sh.blend, target + done, source, n);
        Advance(sh, rv, n);
        done += n;
    }
}

struct Context {
    const RasterTarget* target = nullptr;
    const Plan* plan = nullptr;
    int32_t top = 0;     // first row that may change
    int32_t bottom = 0;  // one past the last
};

uint32_t* TargetRow(const Context& cx, int64_t y)
{
    return reinterpret_cast<uint32_t*>(cx.target->pixels + cx.target->pitch * y);
}

// Shades pixels x0..x1 (inclusive) of row y.
void ShadeRow(const Context& cx, const Shading& sh, int64_t x0, int64_t x1, int64_t y)
{
    uint32_t* row = TargetRow(cx, y);
    RunValues rv;
    if (!sh.perPixel) {
        StartRun(sh, static_cast<double>(x0), static_cast<double>(y), rv);
        ShadeRun(sh, row + x0, static_cast<uint32_t>(x1 - x0 + 1), rv);
        return;
    }
    for (int64_t x = x0; x <= x1; ++x) {
        StartRun(sh, static_cast<double>(x), static_cast<double>(y), rv);
        ShadeRun(sh, row + x, 1, rv);
    }
}

// The common case of a rectangle — one texture on stage 0 at one level, times
// a flat colour — with less work per row than ShadeRow, to the same pixels:
// along the rows of a rectangle s does not change with y, nor t with x.
bool ShadeTexturedRectangle(const Context& cx, const Shading& sh, int64_t left, int64_t right, int64_t first,
                            int64_t last)
{
    const Plan& plan = *sh.plan;
    if (!plan.simple || !plan.simpleTexture || !sh.flat || sh.perPixel || plan.stages[1].texture || sh.stages[0].weight)
        return false;
    const LevelCoords& lc = sh.stages[0].levels[0];
    const bool linear = sh.stages[0].linear;
    const uint32_t color = sh.color | plan.diffuseOr;
    const bool modulate = color != 0xFFFFFFFFu || plan.textureOr != 0;
    const int64_t s0 = ToFixed64(lc.s.At(static_cast<double>(left), static_cast<double>(first)));
    const uint32_t count = static_cast<uint32_t>(right - left + 1);
    alignas(16) uint32_t buffer[kChunk];
    for (int64_t py = first; py <= last; ++py) {
        const int64_t t = ToFixed64(lc.t.At(static_cast<double>(left), static_cast<double>(py)));
        uint32_t* target = TargetRow(cx, py) + left;
        int64_t s = s0;
        for (uint32_t done = 0; done < count;) {
            const uint32_t n = std::min(kChunk, count - done);
            const uint32_t* texels = SampleSpan(*lc.level, linear, s, t, lc.ds, 0, n, buffer);
            if (modulate) BlendModulatedSpan(sh.blend, target + done, texels, n, color, plan.textureOr);
            else BlendSpan(sh.blend, target + done, texels, n);
            s = Wrap(s, lc.ds, n);
            done += n;
        }
    }
    return true;
}

// The steps [from, to) of a run whose coordinate s + k·ds lies within
// [0, limit); the steps before and after lie on one side each (ds != 0) or
// all on one side (ds = 0). Values are 32.32 texels.
void StepsInside(int64_t s, int64_t ds, int64_t limit, uint32_t count, uint32_t& from, uint32_t& to)
{
    int64_t lo = 0, hi = 0;
    if (ds > 0) {
        lo = -FloorDiv(s, ds);
        hi = -FloorDiv(s - limit, ds);
    } else if (ds < 0) {
        lo = FloorDiv(s - limit, -ds) + 1;
        hi = FloorDiv(s, -ds) + 1;
    }
    from = static_cast<uint32_t>(std::clamp<int64_t>(lo, 0, count));
    to = static_cast<uint32_t>(std::clamp<int64_t>(hi, from, count));
}

// Two textures over a rectangle, to the same pixels as ShadeRow. With clamp
// addressing the second texture's samples do not change along the parts of a
// row whose coordinate lies left of its first column or right of its last
// (both sampled columns are the edge one); there the first texture is blended
// times that one sample, and only the part between samples both. Rows above
// its first row or below its last read only that edge row, so the rows on
// each side share the samples of that part.
bool ShadeTwoTextureRectangle(const Context& cx, const Shading& sh, int64_t left, int64_t right, int64_t first,
                              int64_t last)
{
    const Plan& plan = *sh.plan;
    if (!plan.twoTextures || sh.perPixel || sh.stages[0].weight || sh.stages[1].weight) return false;
    const LevelCoords& lc0 = sh.stages[0].levels[0];
    const LevelCoords& lc1 = sh.stages[1].levels[0];
    const bool linear0 = sh.stages[0].linear, linear1 = sh.stages[1].linear;
    const double x = static_cast<double>(left);
    const int64_t s0 = ToFixed64(lc0.s.At(x, static_cast<double>(first)));
    const int64_t s1 = ToFixed64(lc1.s.At(x, static_cast<double>(first)));
    const uint32_t count = static_cast<uint32_t>(right - left + 1);
    uint32_t from = 0, to = 0;
    StepsInside(s1, lc1.ds, int64_t(lc1.level->width - 1) << 32, count, from, to);
    alignas(16) uint32_t buffers[3][kChunk];
    const int64_t lastRow = int64_t(lc1.level->height - 1) << 32;
    const uint32_t* edgeSamples[2] = {nullptr, nullptr};
    std::vector<uint32_t> edgeBuffers[2];

    // Pixels [begin, end) of a row with the second texture's samples all equal.
    const auto shadeConstant = [&](uint32_t* target, int64_t t0, int64_t t1, uint32_t begin, uint32_t end) {
        if (begin == end) return;
        uint32_t sample = 0;
        const uint32_t color =
            *SampleSpan(*lc1.level, linear1, Wrap(s1, lc1.ds, begin), t1, lc1.ds, 0, 1, &sample) | plan.secondOr;
        // A clear source leaves the target as it is.
        if (sh.blend != BlendMode::Replace && (color >> 24) == 0) return;
        const bool modulate = color != 0xFFFFFFFFu || plan.textureOr != 0;
        for (uint32_t done = begin; done < end;) {
            const uint32_t n = std::min(kChunk, end - done);
            const uint32_t* texels =
                SampleSpan(*lc0.level, linear0, Wrap(s0, lc0.ds, done), t0, lc0.ds, 0, n, buffers[0]);
            if (modulate) BlendModulatedSpan(sh.blend, target + done, texels, n, color, plan.textureOr);
            else BlendSpan(sh.blend, target + done, texels, n);
            done += n;
        }
    };
    for (int64_t py = first; py <= last; ++py) {
        const double y = static_cast<double>(py);
        const int64_t t0 = ToFixed64(lc0.t.At(x, y)), t1 = ToFixed64(lc1.t.At(x, y));
        uint32_t* target = TargetRow(cx, py) + left;
        const int side = t1 < 0 ? 0 : (t1 >= lastRow ? 1 : -1);
        if (side >= 0 && !edgeSamples[side] && from < to) {
            edgeBuffers[side].resize(to - from);
            edgeSamples[side] = SampleSpan(*lc1.level, linear1, Wrap(s1, lc1.ds, from), t1, lc1.ds, 0, to - from,
                                           edgeBuffers[side].data());
        }
        shadeConstant(target, t0, t1, 0, from);
        for (uint32_t done = from; done < to;) {
            const uint32_t n = std::min(kChunk, to - done);
            const uint32_t* texels0 =
                SampleSpan(*lc0.level, linear0, Wrap(s0, lc0.ds, done), t0, lc0.ds, 0, n, buffers[0]);
            const uint32_t* texels1 =
                side >= 0 ? edgeSamples[side] + (done - from)
                          : SampleSpan(*lc1.level, linear1, Wrap(s1, lc1.ds, done), t1, lc1.ds, 0, n, buffers[1]);
            if (plan.textureOr == 0) {
                ModulateSpans(buffers[2], texels1, texels0, n, plan.secondOr);
            } else {
                ModulateSpan(buffers[2], texels1, n, 0xFFFFFFFFu, plan.secondOr);
                ModulateSpans(buffers[2], texels0, buffers[2], n, plan.textureOr);
            }
            BlendSpan(sh.blend, target + done, buffers[2], n);
            done += n;
        }
        shadeConstant(target, t0, t1, to, count);
    }
    return true;
}

void RasterizeTriangle(const Context& cx, const Vtx& a, const Vtx& b, const Vtx& c)
{
    const Vtx* v[3] = {&a, &b, &c};
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = Snap(v[i]->x);
        Y[i] = Snap(v[i]->y);
    }
    const int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0) return;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
    }
    const int64_t first = std::max<int64_t>(CeilDiv(std::min({Y[0], Y[1], Y[2]}), 256), cx.top);
    const int64_t last = std::min<int64_t>(FloorDiv(std::max({Y[0], Y[1], Y[2]}), 256), cx.bottom - 1);
    if (first > last) return;

    double xs[3], ys[3];
    for (int i = 0; i < 3; ++i) {
        xs[i] = static_cast<double>(X[i]) / 256.0;
        ys[i] = static_cast<double>(Y[i]) / 256.0;
    }
    Shading sh;
    Setup(*cx.plan, v, xs, ys, sh);

    // Edge i runs from vertex i to vertex i + 1; a pixel centre (px, py) is
    // inside when r − a·px ≥ 0 for all three, r holding the top-left bias.
    struct Edge {
        int64_t a, r, dr;
    } edges[3];
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const int64_t dx = X[j] - X[i];
        const int64_t dy = Y[j] - Y[i];
        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        edges[i].a = dy * 256;
        edges[i].r = dx * (first * 256 - Y[i]) + dy * X[i] - (topLeft ? 0 : 1);
        edges[i].dr = dx * 256;
    }
    for (int64_t py = first; py <= last; ++py) {
        int64_t lo = 0;
        int64_t hi = cx.target->width - 1;
        for (Edge& e : edges) {
            if (e.a == 0) {
                if (e.r < 0) hi = -1;
            } else if (e.a < 0) {
                lo = std::max(lo, CeilDiv(-e.r, -e.a));
            } else {
                hi = std::min(hi, FloorDiv(e.r, e.a));
            }
            e.r += e.dr;
        }
        if (lo <= hi) ShadeRow(cx, sh, lo, hi, py);
    }
}

// Clips a triangle to the guard square and draws the pieces. A crossing point
// is computed from the segment's ends in a fixed order, so two triangles
// sharing an edge cut it at the same point.
void DrawClippedTriangle(const Context& cx, const Vtx& a, const Vtx& b, const Vtx& c)
{
    if (InsideGuard(a) && InsideGuard(b) && InsideGuard(c)) {
        RasterizeTriangle(cx, a, b, c);
        return;
    }
    Vtx polygon[8] = {a, b, c};
    Vtx clipped[8];
    int count = 3;
    for (int side = 0; side < 4 && count >= 3; ++side) {
        const bool onX = side < 2;
        const double limit = side % 2 ? kGuard : -kGuard;
        const auto coordinate = [&](const Vtx& p) { return onX ? p.x : p.y; };
        const auto inside = [&](const Vtx& p) { return side % 2 ? coordinate(p) <= limit : coordinate(p) >= limit; };
        int out = 0;
        for (int i = 0; i < count; ++i) {
            const Vtx& current = polygon[i];
            const Vtx& previous = polygon[(i + count - 1) % count];
            if (inside(current) != inside(previous)) {
                const bool ordered = current.x < previous.x || (current.x == previous.x && current.y < previous.y);
                const Vtx& p = ordered ? current : previous;
                const Vtx& q = ordered ? previous : current;
                Vtx cut = Lerp(p, q, (limit - coordinate(p)) / (coordinate(q) - coordinate(p)));
                (onX ? cut.x : cut.y) = limit;
                clipped[out++] = cut;
            }
            if (inside(current)) clipped[out++] = current;
        }
        count = out;
        std::copy(clipped, clipped + count, polygon);
    }
    for (int i = 1; i + 1 < count; ++i) RasterizeTriangle(cx, polygon[0], polygon[i], polygon[i + 1]);
}

bool SameVertex(const RasterVertex& a, const RasterVertex& b)
{
    bool same = a.x == b.x && a.y == b.y && a.diffuse == b.diffuse;
    for (uint32_t k = 0; k < kTextureStageCount; ++k) same = same && a.u[k] == b.u[k] && a.v[k] == b.v[k];
    return same;
}

// The snapped corners of a rectangle drawn as one: (x0, y0) of P0, x1 of P1
// and y2 of P2.
struct RectangleCorners {
    int64_t x0 = 0, y0 = 0, x1 = 0, y2 = 0;
};

bool InsideGuard(const RasterVertex& r)
{
    return std::fabs(double(r.x)) <= kGuard && std::fabs(double(r.y)) <= kGuard;
}

// Whether six vertices are two triangles (P0, P1, P2) and (P2, P1, P3)
// forming an axis-aligned rectangle of one colour whose coordinates follow
// its axes: it covers exactly the pixel centres x0 <= x < x1, y0 <= y < y2
// and is drawn directly, without edges. Nothing here depends on the band.
bool RectangleOf(const RasterVertex* q, RectangleCorners& corners)
{
    const RasterVertex& p0 = q[0];
    const RasterVertex& p1 = q[1];
    const RasterVertex& p2 = q[2];
    const RasterVertex& p3 = q[5];
    // The shared corners first: most lists that are not rectangles fail there.
    // Equal to P2 and P1, the fourth and fifth vertices are finite when they are.
    if (!SameVertex(q[3], p2) || !SameVertex(q[4], p1)) return false;
    if (!IsFinite(p0) || !IsFinite(p1) || !IsFinite(p2) || !IsFinite(p3)) return false;
    if (p1.diffuse != p0.diffuse || p2.diffuse != p0.diffuse || p3.diffuse != p0.diffuse) return false;
    for (uint32_t k = 0; k < kTextureStageCount; ++k) {
        if (p0.u[k] != p2.u[k] || p1.u[k] != p3.u[k] || p0.v[k] != p1.v[k] || p2.v[k] != p3.v[k]) return false;
    }
    if (!InsideGuard(p0) || !InsideGuard(p1) || !InsideGuard(p2) || !InsideGuard(p3)) return false;
    const int64_t x0 = Snap(p0.x), y0 = Snap(p0.y), x1 = Snap(p1.x), y1 = Snap(p1.y);
    const int64_t x2 = Snap(p2.x), y2 = Snap(p2.y), x3 = Snap(p3.x), y3 = Snap(p3.y);
    if (y1 != y0 || x2 != x0 || x3 != x1 || y3 != y2 || x1 == x0 || y2 == y0) return false;
    corners = RectangleCorners{x0, y0, x1, y2};
    return true;
}

void DrawRectangle(const Context& cx, const RasterVertex* q, const RectangleCorners& corners)
{
    const int64_t x0 = corners.x0, y0 = corners.y0, x1 = corners.x1, y2 = corners.y2;
    const int64_t first = std::max<int64_t>(CeilDiv(std::min(y0, y2), 256), cx.top);
    const int64_t last = std::min<int64_t>(CeilDiv(std::max(y0, y2), 256) - 1, cx.bottom - 1);
    const int64_t left = std::max<int64_t>(CeilDiv(std::min(x0, x1), 256), 0);
    const int64_t right = std::min<int64_t>(CeilDiv(std::max(x0, x1), 256) - 1, cx.target->width - 1);
    if (first > last || left > right) return;

    const Vtx v0 = ToVtx(q[0]), v1 = ToVtx(q[1]), v2 = ToVtx(q[2]);
    const int64_t y1 = y0, x2 = x0;
    const Vtx* v[3] = {&v0, &v1, &v2};
    const double xs[3] = {x0 / 256.0, x1 / 256.0, x2 / 256.0};
    const double ys[3] = {y0 / 256.0, y1 / 256.0, y2 / 256.0};
    Shading sh;
    Setup(*cx.plan, v, xs, ys, sh);
    const bool shortcuts = g_RectangleShortcuts.load(std::memory_order_relaxed);
    if (!shortcuts || (!ShadeTexturedRectangle(cx, sh, left, right, first, last) &&
                       !ShadeTwoTextureRectangle(cx, sh, left, right, first, last))) {
        for (int64_t py = first; py <= last; ++py) ShadeRow(cx, sh, left, right, py);
    }
}

// Cuts a segment to the guard square (t0, t1 along it); false when nothing is left.
bool ClipSegment(const Vtx& a, const Vtx& b, double& t0, double& t1)
{
    t0 = 0;
    t1 = 1;
    const double p[4] = {-(b.x - a.x), b.x - a.x, -(b.y - a.y), b.y - a.y};
    const double q[4] = {a.x + kGuard, kGuard - a.x, a.y + kGuard, kGuard - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
    }
    return t0 <= t1;
}

void RasterizeLine(const Context& cx, const Vtx& from, const Vtx& to)
{
    Vtx a = from, b = to;
    if (!InsideGuard(a) || !InsideGuard(b)) {
        double t0, t1;
        if (!ClipSegment(from, to, t0, t1)) return;
        a = Lerp(from, to, t0);
        b = Lerp(from, to, t1);
    }
    const int64_t X0 = Snap(a.x), Y0 = Snap(a.y), X1 = Snap(b.x), Y1 = Snap(b.y);
    const int64_t dx = X1 - X0, dy = Y1 - Y0;
    if (dx == 0 && dy == 0) return;

    // Attributes vary along the segment only: the third point of the planes
    // lies across the segment with the values of its start.
    const double xs[3] = {X0 / 256.0, X1 / 256.0, X0 / 256.0 - dy / 256.0};
    const double ys[3] = {Y0 / 256.0, Y1 / 256.0, Y0 / 256.0 + dx / 256.0};
    const Vtx* v[3] = {&a, &b, &a};
    Shading sh;
    Setup(*cx.plan, v, xs, ys, sh);
    sh.perPixel = true;

    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t major0 = xMajor ? X0 : Y0, major1 = xMajor ? X1 : Y1;
    const int64_t minor0 = xMajor ? Y0 : X0;
    const int64_t dMajor = xMajor ? dx : dy, dMinor = xMajor ? dy : dx;
    const int64_t c0 = FloorDiv(major0 + 128, 256);
    const int64_t c1 = FloorDiv(major1 + 128, 256);
    if (c0 == c1) return;
    const int64_t limit = xMajor ? cx.target->width : cx.bottom;
    const int64_t start = xMajor ? 0 : cx.top;
    const int64_t lo = std::max(std::min(c0, c1 + 1), start);
    const int64_t hi = std::min(std::max(c0, c1 - 1), limit - 1);
    const int64_t sign = dMajor < 0 ? -1 : 1;
    for (int64_t c = lo; c <= hi; ++c) {
        // The minor coordinate of the line at this centre, rounded half up.
        const int64_t numerator = sign * (minor0 * dMajor + (c * 256 - major0) * dMinor + 128 * dMajor);
        const int64_t m = FloorDiv(numerator, sign * 256 * dMajor);
        const int64_t px = xMajor ? c : m, py = xMajor ? m : c;
        if (px < 0 || px >= cx.target->width || py < cx.top || py >= cx.bottom) continue;
        ShadeRow(cx, sh, px, px, py);
    }
}

// Whether a primitive may cover a row of the band: the rows it covers lie
// within a pixel of its vertices' (the guard cut only moves vertices along
// its edges).
bool ReachesBand(const Context& cx, const RasterVertex* v, size_t count)
{
    float low = v[0].y, high = v[0].y;
    for (size_t i = 1; i < count; ++i) {
        low = std::min(low, v[i].y);
        high = std::max(high, v[i].y);
    }
    return high >= float(cx.top) - 1 && low <= float(cx.bottom) + 1;
}

// Whether the primitives cover no row of the band: every vertex more than a
// pixel above it, or more than a pixel below (a primitive with a vertex that
// is not finite is not drawn at all).
bool MissesBand(const Context& cx, const RasterVertex* v, size_t count)
{
    bool above = true, below = true;
    for (size_t i = 0; i < count; ++i) {
        above = above && v[i].y < float(cx.top) - 1;
        below = below && v[i].y > float(cx.bottom) + 1;
    }
    return above || below;
}

bool MakeContext(const RasterTarget& target, const Plan& plan, RowBand band, Context& cx)
{
    cx.target = &target;
    cx.plan = &plan;
    cx.top = std::max(band.top, 0);
    cx.bottom = std::min(band.bottom, target.height);
    return target.pixels && target.width > 0 && cx.top < cx.bottom;
}

}  // namespace

void Rasterizer::DrawTriangles(const RasterTarget& target, const RasterState& state, const RasterVertex* vertices,
                               size_t count, RowBand band)
{
    const Plan plan = MakePlan(state);
    Context cx;
    if (!MakeContext(target, plan, band, cx)) return;
    for (size_t i = 0; i + 3 <= count;) {
        // Two triangles wholly above or below the band are passed over at
        // once, whatever they form: a band of a frame sees most of its list so.
        if (i + 6 <= count && MissesBand(cx, vertices + i, 6)) {
            i += 6;
            continue;
        }
        RectangleCorners corners;
        if (i + 6 <= count && RectangleOf(vertices + i, corners)) {
            DrawRectangle(cx, vertices + i, corners);
            i += 6;
            continue;
        }
        if (AllFinite(vertices + i, 3) && ReachesBand(cx, vertices + i, 3))
            DrawClippedTriangle(cx, ToVtx(vertices[i]), ToVtx(vertices[i + 1]), ToVtx(vertices[i + 2]));
        i += 3;
    }
}

void Rasterizer::DrawLines(const RasterTarget& target, const RasterState& state, const RasterVertex* vertices,
                           size_t count, RowBand band)
{
    const Plan plan = MakePlan(state);
    Context cx;
    if (!MakeContext(target, plan, band, cx)) return;
    for (size_t i = 0; i + 2 <= count; i += 2) {
        if (AllFinite(vertices + i, 2) && ReachesBand(cx, vertices + i, 2))
            RasterizeLine(cx, ToVtx(vertices[i]), ToVtx(vertices[i + 1]));
    }
}

bool Rasterizer::IsRectangle(const RasterVertex* vertices)
{
    RectangleCorners corners;
    return RectangleOf(vertices, corners);
}

bool Rasterizer::IsQuad(const RasterVertex* vertices)
{
    return SameVertex(vertices[3], vertices[2]) && SameVertex(vertices[4], vertices[1]);
}

void Rasterizer::SetRectangleShortcuts(bool enabled)
{
    g_RectangleShortcuts.store(enabled, std::memory_order_relaxed);
}

void Rasterizer::Fill(const RasterTarget& target, const Rect& rect, uint32_t color, RowBand band)
{
    const int32_t left = std::max(rect.left, 0);
    const int32_t right = std::min(rect.right, target.width);
    const int32_t top = std::max({rect.top, band.top, 0});
    const int32_t bottom = std::min({rect.bottom, band.bottom, target.height});
    if (!target.pixels || left >= right) return;
    for (int32_t y = top; y < bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(target.pixels + target.pitch * y);
        FillSpan(BlendMode::Replace, row + left, static_cast<uint32_t>(right - left), color);
    }
}

}  // namespace platform::gfx
