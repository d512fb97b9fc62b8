/*
 * Tests particle clip objects. It checks how the object's contour, angle, position, flips and
 * colour map onto its particle system, how the system runs on its own timer and pre-simulates the
 * advance time, and how loading, saving and bad values behave. ParticleApp writes a white picture
 * and the descriptions, then loads them. The fixture advances a manual clock and updates the time
 * manager. DrawQuads turns the recorded draw calls into quads, and MiscLog and MiscErrors filter
 * the application log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "anim/ParticleObject.h"
#include "core/Settings.h"
#include "core/SettingsGroup.h"
#include "core/Timer.h"
#include "graphics/ParticleDescriptions.h"
#include "graphics/ParticleSystem.h"
#include "platform/graphics/RecordingDevice.h"
#include "platform/system/Clock.h"
#include "tests/anim/AnimFixture.h"
#include "tests/graphics/ImageFixtures.h"
#include "tests/graphics/TextFixture.h"

using namespace vorn;
using graphics::CParticleSystem;
using misc::Poly;
using misc::Vector;
using misc::anim::CClipObject;
using misc::anim::CParticleObject;
using platform::gfx::RecordingDevice;

namespace {

// A continuous emitter, a burst of one still-white 16 x 8 quad ("dot", on
// the 8 x 4 picture "dot" at size 2) shooting right at 1000 units a second,
// and a description with a number that does not convert.
const char* const kDescriptions = R"(<?xml version="1.0" encoding="UTF-8"?>
<Particles>
  <particle id="wide" emiter_size="200 100" emission="30" life_time_min="1000" life_time_max="1000"
            max_life_particles="1000" flags="2048"/>
  <particle id="small" emiter_size="20 20" emission="30" life_time_min="1000" life_time_max="1000"
            max_life_particles="1000" flags="2048"/>
  <particle id="steady" emission="100" life_time_min="5000" life_time_max="5000" max_life_particles="1000"
            flags="2048"/>
  <particle id="dot" tex_id="dot" emission="1" emiter_type="2" direction="1.5707964" start_speed_min="1000"
            start_speed_max="1000" life_time_min="5000" life_time_max="5000" size="2 2 2 0 0"
            start_color="#255 255 255 255" mid_color="#255 255 255 255" end_color="#255 255 255 255"
            max_life_particles="1" flags="4096"/>
  <particle id="fx &amp; &quot;q&quot;" emiter_size="60 60" emission="10" life_time_min="1000"
            life_time_max="1000" max_life_particles="100" flags="2048"/>
  <particle id="broken" emiter_size="80 80" emission="lots"/>
  <particle id="huge" emiter_size="80 80" max_life_particles="1e300"/>
</Particles>)";

class ParticleApp : public test::TextApp {
public:
    // The picture and its resource are loaded before the particle descriptions that use its
    // texture id.
    ParticleApp() : TextApp(128, 128)
    {
        // All 32 pixels are opaque white, so any drawn colour comes only from the tint.
        WriteFile("dot.png", test::EncodePngArgb(8, 4, std::vector<uint32_t>(8 * 4, 0xFFFFFFFF)));
        LoadResources(R"(<Resources><image id="dot" file="dot.png"/></Resources>)");
        WriteFile("properties/particle.xml", kDescriptions);
        graphics::LoadParticles(GetSettings(), false);
    }
};

// Every path name resolves to null, which is enough for elements without a path.
class NoPaths : public CClipObject::LoadPathHelper {
public:
    misc::anim::CPathObject* operator()(const std::wstring&) const override { return nullptr; }
};

// Corners are centred on the origin in the order the contour test reads them back: top-left,
// top-right, bottom-right, bottom-left when y grows downward.
Poly<4> Rectangle(float width, float height)
{
    Poly<4> poly;
    poly.Point(0) = Vector<float>(-width / 2, -height / 2);
    poly.Point(1) = Vector<float>(width / 2, -height / 2);
    poly.Point(2) = Vector<float>(width / 2, height / 2);
    poly.Point(3) = Vector<float>(-width / 2, height / 2);
    return poly;
}

// One drawn quad: the centre and size of its vertices' bounds and its colour.
struct Quad {
    float x, y, width, height;
    uint32_t color;
};

class ParticleObjectTest : public ::testing::Test {
protected:
    // The timer tree runs on this clock from the application's start.
    platform::ManualClock clock{1000};
    // Members are built in declaration order, so the clock exists before the application starts
    // its timers.
    ParticleApp app;

    void StepFrame(double ms)
    {
        clock.Advance(ms);
        // Timers see the new clock time only when the time manager updates.
        app.GetTimeManager().Update();
    }

    std::vector<Quad> DrawQuads(CClipObject& object)
    {
        // Records are cleared first so that only this draw is counted.
        app.Recorder().ClearRecords();
        EXPECT_TRUE(app.Renderer().BeginScene());
        object.Draw(app.Renderer());
        app.Renderer().EndScene();
        std::vector<Quad> quads;
        for (const RecordingDevice::Record& draw : app.Recorder().RecordsOf(RecordingDevice::Call::DrawPrimitive)) {
            const auto& v = draw.vertices;
            // Each run of six vertices, two triangles, is one quad; a short tail is ignored. Half
            // a unit is added to every coordinate before taking the bounds, so the expected
            // centres are whole numbers. The colour is that of the quad's first vertex.
            for (size_t i = 0; i + 5 < v.size(); i += 6) {
                float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
                for (size_t k = i; k < i + 6; ++k) {
                    x0 = std::min(x0, v[k].x + 0.5f);
                    y0 = std::min(y0, v[k].y + 0.5f);
                    x1 = std::max(x1, v[k].x + 0.5f);
                    y1 = std::max(y1, v[k].y + 0.5f);
                }
                quads.push_back({(x0 + x1) / 2, (y0 + y1) / 2, x1 - x0, y1 - y0, v[i].diffuse});
            }
        }
        return quads;
    }

    static std::string Saved(const CClipObject& object) { return test::SavedXml(object); }

    core::SettingsGroupPtr Parse(const std::string& xml) { return app.Parse(xml); }

    std::vector<std::wstring> MiscLog() const
    {
        std::vector<std::wstring> lines;
        for (const std::wstring& line : app.Log())
            if (line.rfind(L"misc/", 0) == 0) lines.push_back(line);
        return lines;
    }

    std::vector<std::wstring> MiscErrors() const
    {
        std::vector<std::wstring> lines;
        for (const std::wstring& line : app.Log())
            if (line.rfind(L"misc/30: ", 0) == 0) lines.push_back(line.substr(9));
        return lines;
    }
};

}  // namespace

TEST_F(ParticleObjectTest, TypeAndResourceAreTheParticle)
{
    CParticleObject object("wide");
    EXPECT_STREQ(CParticleObject::GetClassType(), "particle");
    EXPECT_STREQ(object.GetType(), "particle");
    EXPECT_EQ(object.GetParticleId(), "wide");
    EXPECT_EQ(object.GetResourceId(), "wide");
    EXPECT_EQ(object.GetParticleSystem().GetDescriptionId().GetString(), L"wide");
    // A new object has a fixed emitter and unscaled particles and is stopped.
    EXPECT_TRUE(object.IsFixEmitter());
    EXPECT_FALSE(object.IsScaleParticles());
    EXPECT_EQ(object.GetAnimationState(), CParticleObject::AnimationStateStoped);
}

TEST_F(ParticleObjectTest, SystemRunsOnItsOwnTopLevelTimer)
{
    CParticleObject object("steady");
    core::CTimer* timer = object.GetParticleSystem().GetTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_NE(timer, object.GetTimer());
    // At 100 particles a second, 50 ms gives 5 particles even while the object is paused, because
    // the system follows its own timer.
    object.Pause();
    StepFrame(50);
    object.Update();
    EXPECT_EQ(object.GetParticleSystem().GetLifeParticlesCount(), 5) << "a paused clip object does not freeze it";

    // The clone keeps the particles but gets a timer of its own.
    std::unique_ptr<CClipObject> copy(object.Clone());
    auto& cloned = static_cast<CParticleObject&>(*copy).GetParticleSystem();
    EXPECT_NE(cloned.GetTimer(), timer);
    EXPECT_EQ(cloned.GetLifeParticlesCount(), 5);
}

TEST_F(ParticleObjectTest, ContourSetsRatiosEmissionAndEmitterSize)
{
    const struct Case {
        const char* name;
        const char* particle;
        bool fix, scale;
        float width, height;
        Vector<float> ratio;
        float emission;
        Vector<float> emitterSize, particleScale, poly;
    } cases[] = {
        {"more emission from a bigger emitter",
         "wide",
         true,
         false,
         400,
         100,
         {2, 1},
         60,
         {400, 100},
         {1, 1},
         {400, 100}},
        {"base below the minimum", "small", true, false, 100, 100, {2, 2}, 120, {40, 40}, {1, 1}, {100, 100}},
        {"free emitter unscaled", "wide", false, false, 400, 100, {2, 1}, 60, {400, 100}, {1, 1}, {400, 100}},
        {"fixed emitter scales its particles",
         "wide",
         true,
         true,
         400,
         100,
         {2, 1},
         30,
         {400, 100},
         {2, 1},
         {400, 100}},
        {"free emitter scales in drawing", "wide", false, true, 400, 100, {2, 1}, 30, {200, 100}, {1, 1}, {400, 100}},
        {"zero contour emits nothing", "wide", true, false, 0, 100, {0, 1}, 0, {0, 100}, {1, 1}, {0, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CParticleObject object(c.particle);
        object.SetFixEmitter(c.fix);
        object.SetScaleParticles(c.scale);
        object.SetPoly(Rectangle(c.width, c.height));
        const CParticleSystem& system = object.GetParticleSystem();
        EXPECT_EQ(object.GetSizeRatio(), c.ratio);
        EXPECT_FLOAT_EQ(system.GetEmission(), c.emission);
        EXPECT_EQ(system.GetEmiterSize(), c.emitterSize);
        EXPECT_EQ(system.GetParticleScale(), c.particleScale);
        const Poly<4> poly = object.GetPoly();
        EXPECT_EQ(poly.Point(0), Vector<float>(-c.poly.X / 2, -c.poly.Y / 2));
        EXPECT_EQ(poly.Point(1), Vector<float>(c.poly.X / 2, -c.poly.Y / 2));
        EXPECT_EQ(poly.Point(2), Vector<float>(c.poly.X / 2, c.poly.Y / 2));
        EXPECT_EQ(poly.Point(3), Vector<float>(-c.poly.X / 2, c.poly.Y / 2));
    }
}

TEST_F(ParticleObjectTest, ResetPolyGivesTheBaseSize)
{
    const struct Case {
        const char* particle;
        Vector<float> size;
        float emission;
    } cases[] = {{"wide", {200, 100}, 30}, {"small", {50, 50}, 30}, {"no such particle", {50, 50}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.particle);
        CParticleObject object(c.particle);
        object.SetPoly(Rectangle(10, 300));
        object.ResetPoly();
        EXPECT_EQ(object.GetSizeRatio(), Vector<float>(1, 1));
        EXPECT_EQ(object.GetPoly().Point(2), Vector<float>(c.size.X / 2, c.size.Y / 2));
        EXPECT_FLOAT_EQ(object.GetParticleSystem().GetEmission(), c.emission);
    }
}

TEST_F(ParticleObjectTest, UnknownParticleLoadsAnEmptySystem)
{
    CParticleObject object("no such particle");
    EXPECT_EQ(object.GetParticleId(), "no such particle");
    EXPECT_EQ(object.GetParticleSystem().GetPoolSize(), 0);
    StepFrame(100);
    object.Update();
    EXPECT_EQ(object.GetParticleSystem().GetLifeParticlesCount(), 0);
    const std::vector<std::wstring> log = app.Log();
    // The unknown description has no texture, hence the texture error with an empty id.
    EXPECT_NE(std::find(log.begin(), log.end(), L"graphics/30: Error setting texture tex_id="), log.end());
}

TEST_F(ParticleObjectTest, AnObjectMadeBeforeItsParticleIdIsReadLogsNothing)
{
    // As the clip reader makes it: without an id, then loaded with "p_id".
    CParticleObject object;
    EXPECT_EQ(object.GetParticleId(), "");
    EXPECT_EQ(object.GetParticleSystem().GetPoolSize(), 0);
    // The particle loaded from "p_id" must log no graphics line, and an empty id before Load must
    // not log either.
    object.Load(*Parse(R"(<particle id="p" p_id="dot"/>)"), NoPaths());
    EXPECT_EQ(object.GetParticleId(), "dot");
    const std::vector<std::wstring> log = app.Log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::wstring& line) { return line.rfind(L"graphics/", 0) == 0; }),
              0);
}

TEST_F(ParticleObjectTest, BadNumberInTheDescriptionIsLoggedNotThrown)
{
    // One value is not a number and the other exceeds the largest int. Each must produce exactly
    // one error line and no exception.
    const std::pair<const char*, const wchar_t*> cases[] = {
        {"broken", LR"(Particle description "broken": "emission" = "lots" is not a number)"},
        {"huge", LR"(Particle description "huge": "max_life_particles" = "1e300" is above 2147483647)"},
    };
    for (const auto& [id, line] : cases) {
        std::unique_ptr<CParticleObject> object;
        ASSERT_NO_THROW(object = std::make_unique<CParticleObject>(id));
        EXPECT_EQ(MiscErrors(), std::vector<std::wstring>{line});
        EXPECT_EQ(object->GetParticleId(), id);
        // The emitter size read before the bad attribute is kept.
        EXPECT_EQ(object->GetParticleSystem().GetEmiterSize(), Vector<float>(80, 80)) << "what was read stays";
        app.ClearLog();
    }
}

TEST_F(ParticleObjectTest, AngleShiftsAFixedEmitterAndTurnsAFreeOnesDrawing)
{
    CParticleObject object("wide");
    object.SetAngle(0.5f);
    EXPECT_EQ(object.GetAngle(), 0.5f);
    EXPECT_EQ(object.GetParticleSystem().GetAngleShift(), 0.5f);
    // Switching to a free emitter clears the system's shift but keeps the object's angle.
    // Switching back applies the angle stored meanwhile, 0.25.
    object.SetFixEmitter(false);
    EXPECT_EQ(object.GetAngle(), 0.5f);
    EXPECT_EQ(object.GetParticleSystem().GetAngleShift(), 0.0f);
    object.SetAngle(0.25f);
    EXPECT_EQ(object.GetParticleSystem().GetAngleShift(), 0.0f);
    object.SetFixEmitter(true);
    EXPECT_EQ(object.GetParticleSystem().GetAngleShift(), 0.25f);
}

TEST_F(ParticleObjectTest, FixedEmitterFollowsThePositionFreeOneStays)
{
    CParticleObject object("wide");
    object.SetPos(Vector<float>(30, 20));
    EXPECT_EQ(object.GetPos(), Vector<float>(30, 20));
    EXPECT_EQ(object.GetParticleSystem().GetPosition(), Vector<float>(30, 20));
    object.SetFixEmitter(false);
    object.SetPos(Vector<float>(70, 60));
    EXPECT_EQ(object.GetPos(), Vector<float>(70, 60));
    // A free emitter's system keeps its old position; switching back to fixed moves it to the
    // object.
    EXPECT_EQ(object.GetParticleSystem().GetPosition(), Vector<float>(30, 20));
    object.SetFixEmitter(true);
    EXPECT_EQ(object.GetParticleSystem().GetPosition(), Vector<float>(70, 60));
}

TEST_F(ParticleObjectTest, DrawTransformsOfFixedAndFreeEmitters)
{
    // The dot is emitted at the emitter and shoots right. A fixed emitter is
    // drawn where its particles are, mirrored about the object's position
    // when flipped; a free one is drawn at the object's position, turned and,
    // with scaled particles, scaled and mirrored.
    const float kQuarter = 1.5707964f;
    const struct Case {
        const char* name;
        bool fix, scale;
        int flip;
        float angle;
        float width, height;
        Quad quad;
    } cases[] = {
        {"fixed", true, false, 0, 0, 50, 50, {40, 30, 16, 8, 0xFFFFFFFF}},
        {"fixed, mirrored", true, false, misc::anim::FlipHorizontal, 0, 50, 50, {80, 30, 16, 8, 0xFFFFFFFF}},
        {"fixed, upside down", true, false, misc::anim::FlipVertical, 0, 50, 50, {40, 50, 16, 8, 0xFFFFFFFF}},
        {"fixed, both flips",
         true,
         false,
         misc::anim::FlipHorizontal | misc::anim::FlipVertical,
         0,
         50,
         50,
         {80, 50, 16, 8, 0xFFFFFFFF}},
        {"free", false, false, 0, 0, 50, 50, {70, 40, 16, 8, 0xFFFFFFFF}},
        {"free ignores flips without scaling",
         false,
         false,
         misc::anim::FlipHorizontal,
         0,
         50,
         50,
         {70, 40, 16, 8, 0xFFFFFFFF}},
        {"free, scaled", false, true, 0, 0, 100, 50, {80, 40, 32, 8, 0xFFFFFFFF}},
        {"free, scaled and mirrored", false, true, misc::anim::FlipHorizontal, 0, 100, 50, {40, 40, 32, 8, 0xFFFFFFFF}},
        {"free, turned and scaled", false, true, 0, kQuarter, 100, 50, {60, 50, 16, 16, 0xFFFFFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CParticleObject object("dot");
        object.SetFixEmitter(c.fix);
        object.SetScaleParticles(c.scale);
        object.SetPoly(Rectangle(c.width, c.height));
        object.SetFlipFlags(c.flip);
        object.SetAngle(c.angle);
        if (c.fix) {
            // Emitted at (40, 30), left there when the object moves on.
            object.SetPos(Vector<float>(40, 30));
            object.Update();
            object.SetPos(Vector<float>(60, 40));
        } else {
            // Emitted at the system's origin, 10 units to the right after 10 ms.
            object.SetPos(Vector<float>(60, 40));
            object.Update();
            // The first Update emits at the system's origin. The 10 ms step at 1000 units a second
            // then moves the particle 10.
            StepFrame(10);
            object.Update();
        }
        ASSERT_EQ(object.GetParticleSystem().GetLifeParticlesCount(), 1);
        const std::vector<Quad> quads = DrawQuads(object);
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_NEAR(quads[0].x, c.quad.x, 0.01f);
        EXPECT_NEAR(quads[0].y, c.quad.y, 0.01f);
        EXPECT_NEAR(quads[0].width, c.quad.width, 0.01f);
        EXPECT_NEAR(quads[0].height, c.quad.height, 0.01f);
        EXPECT_EQ(quads[0].color, c.quad.color);
    }
}

TEST_F(ParticleObjectTest, DrawTintsWithTheColourAndSkipsWhenHidden)
{
    CParticleObject object("dot");
    object.SetPos(Vector<float>(40, 30));
    object.Update();
    object.SetColor(graphics::Color(255, 0, 255, 128));
    const graphics::Color before = app.Renderer().GetColor();
    std::vector<Quad> quads = DrawQuads(object);
    ASSERT_EQ(quads.size(), 1u);
    // The packed colour carries alpha in its top byte: 128 with red and blue at 255.
    EXPECT_EQ(quads[0].color, 0x80FF00FFu);
    EXPECT_EQ(app.Renderer().GetColor(), before) << "the state is restored";

    object.SetVisible(false);
    EXPECT_TRUE(DrawQuads(object).empty());
}

TEST_F(ParticleObjectTest, AdditiveBlendIsTheSystemsFlag)
{
    CParticleObject object("wide");
    object.SetAdditiveBlend(true);
    EXPECT_TRUE(object.IsAdditiveBlend());
    // Additive blending is stored only as a system flag, next to the continuous flag from the
    // description.
    EXPECT_EQ(object.GetParticleSystem().GetFlags(),
              int(CParticleSystem::IsContinuous | CParticleSystem::ParticleFlagAdditive));
    object.SetAdditiveBlend(false);
    EXPECT_FALSE(object.IsAdditiveBlend());
    EXPECT_EQ(object.GetParticleSystem().GetFlags(), int(CParticleSystem::IsContinuous));
}

TEST_F(ParticleObjectTest, AdvanceTimeRunsOnlyWhenPlayStartsFromStopped)
{
    // 100 particles a second: 200 ms ahead are 20 particles.
    CParticleObject object("steady");
    const CParticleSystem& system = object.GetParticleSystem();
    // Setting the advance time alone simulates nothing.
    object.SetAdvanceTime(200);
    EXPECT_EQ(system.GetLifeParticlesCount(), 0);

    // Play from stopped simulates 200 ms, which gives 20 particles and moves the system's timer to
    // 200.
    object.Play();
    EXPECT_EQ(system.GetLifeParticlesCount(), 20);
    EXPECT_EQ(system.GetTimer()->GetTime(), 200.0f);
    EXPECT_EQ(system.GetSystemAge(), 200.0f);

    // 100 ms more makes 30 particles.
    StepFrame(100);
    object.Update();
    EXPECT_EQ(system.GetLifeParticlesCount(), 30);
    object.Play();
    EXPECT_EQ(system.GetLifeParticlesCount(), 30) << "already playing";
    object.Pause();
    object.Play();
    EXPECT_EQ(system.GetLifeParticlesCount(), 30) << "from paused";
    EXPECT_EQ(system.GetTimer()->GetTime(), 300.0f);

    object.Stop();
    EXPECT_EQ(system.GetLifeParticlesCount(), 30) << "stopping keeps the particles";
    // After Stop, Play re-simulates from the start: the 30 particles are replaced by 20, and the
    // timer goes back to 200.
    object.Play();
    EXPECT_EQ(system.GetLifeParticlesCount(), 20);
    EXPECT_EQ(system.GetTimer()->GetTime(), 200.0f);
    EXPECT_EQ(system.GetSystemAge(), 200.0f);
}

TEST_F(ParticleObjectTest, LoadingPreSimulatesTheAdvanceTime)
{
    CParticleObject object;
    object.Load(*Parse(R"(<particle id="p" p_id="steady" adv_time="2000" fix_emit="true"
                               py="-25 -25 25 -25 25 25 -25 25"/>)"),
                NoPaths());
    // Load itself simulates the 2000 ms, giving 200 particles at 100 a second. The Play that
    // follows simulates nothing more.
    EXPECT_EQ(object.GetAdvanceTime(), 2000);
    EXPECT_EQ(object.GetParticleSystem().GetSystemAge(), 2000.0f);
    EXPECT_EQ(object.GetParticleSystem().GetLifeParticlesCount(), 200);
    object.Play();
    EXPECT_EQ(object.GetParticleSystem().GetSystemAge(), 2000.0f);
    EXPECT_EQ(object.GetParticleSystem().GetLifeParticlesCount(), 200);
}

TEST_F(ParticleObjectTest, SaveAndLoadGiveBackTheObject)
{
    CParticleObject object("fx & \"q\"");
    object.SetId("spark & \"one\"");
    object.SetFixEmitter(false);
    object.SetScaleParticles(true);
    object.SetAdvanceTime(1500);
    object.SetPos(Vector<float>(12, 34));
    object.SetPoly(Rectangle(120, 30));
    object.SetAngle(0.5f);
    object.SetColor(graphics::Color(10, 20, 30, 40));
    object.SetAdditiveBlend(true);
    object.SetFlipFlags(misc::anim::FlipVertical);
    misc::anim::CClipObjectState state = object.GetState();
    object.InsertKeyState(0, true, state, false);
    state.Pos = Vector<float>(50, 60);
    object.InsertKeyState(400, false, state, false);
    object.SetSound(400, "pop");

    const std::string saved = Saved(object);
    // Ids in the saved text are escaped, and the particle attributes follow vis in this order.
    EXPECT_NE(saved.find("<particle id=\"spark &amp; &quot;one&quot;\" "), std::string::npos) << saved;
    EXPECT_NE(saved.find(" vis=\"true\" p_id=\"fx &amp; &quot;q&quot;\" fix_emit=\"false\" adv_time=\"1500\" "
                         "scale=\"true\""),
              std::string::npos)
        << saved;

    CParticleObject loaded;
    loaded.Load(*Parse(saved), NoPaths());
    EXPECT_EQ(loaded.GetId(), "spark & \"one\"");
    EXPECT_EQ(loaded.GetParticleId(), "fx & \"q\"");
    EXPECT_EQ(loaded.GetParticleSystem().GetDescriptionId().GetString(), L"fx & \"q\"");
    EXPECT_FALSE(loaded.IsFixEmitter());
    EXPECT_TRUE(loaded.IsScaleParticles());
    EXPECT_EQ(loaded.GetAdvanceTime(), 1500);
    EXPECT_EQ(loaded.GetPos(), Vector<float>(12, 34));
    // A contour of 120 by 30 over the base of 60 by 60 of "fx & \"q\"" gives a ratio of (2, 0.5).
    EXPECT_EQ(loaded.GetSizeRatio(), Vector<float>(2, 0.5f));
    EXPECT_EQ(loaded.GetAngle(), 0.5f);
    EXPECT_EQ(loaded.GetColor(), graphics::Color(10, 20, 30, 40));
    EXPECT_TRUE(loaded.IsAdditiveBlend());
    EXPECT_EQ(loaded.GetFlipFlags(), misc::anim::FlipVertical);
    ASSERT_EQ(loaded.EnumKeyStates(), 2);
    EXPECT_EQ(loaded.GetKeyStateList().back().State.Pos, Vector<float>(50, 60));
    EXPECT_EQ(loaded.GetSound(400), "pop");
    // Saving the loaded object must give the same text again.
    EXPECT_EQ(Saved(loaded), saved);
}

TEST_F(ParticleObjectTest, AbsentParticleAttributesKeepOrReset)
{
    CParticleObject object("wide");
    object.SetAdvanceTime(300);
    object.SetScaleParticles(true);
    object.Load(*Parse(R"(<particle id="p" py="-100 -50 100 -50 100 50 -100 50"/>)"), NoPaths());
    // Without p_id the particle and the advance time stay, while fix_emit and scale fall back to
    // false.
    EXPECT_EQ(object.GetParticleId(), "wide") << "no p_id reloads the particle it has";
    EXPECT_EQ(object.GetAdvanceTime(), 300);
    EXPECT_FALSE(object.IsFixEmitter());
    EXPECT_FALSE(object.IsScaleParticles());
    // A contour of 200 by 100 equals the base of "wide", so the ratio is 1 and the emission stays
    // at 30.
    EXPECT_EQ(object.GetSizeRatio(), Vector<float>(1, 1));
    EXPECT_FLOAT_EQ(object.GetParticleSystem().GetEmission(), 30);
}

TEST_F(ParticleObjectTest, AdvanceTimeAboveAMinuteIsCutWithALogLine)
{
    // Every 20 ms of advance time is a step of the system: a clip file must
    // not make loading or playing run for hours.
    const std::wstring kCut =
        L"misc/20: Advance time 600000 ms of particle object \"p\" is above 60000 ms; "
        L"60000 ms is used";
    const struct Case {
        const char* loaded;
        int advanceTime;
        std::vector<std::wstring> log;
    } cases[] = {
        {"60000", 60000, {}},
        {"600000", 60000, {kCut}},
        {"-5", -5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loaded);
        app.ClearLog();
        CParticleObject object;
        object.Load(*Parse(std::string(R"(<particle id="p" p_id="steady" adv_time=")") + c.loaded + "\"/>"), NoPaths());
        EXPECT_EQ(object.GetAdvanceTime(), c.advanceTime);
        EXPECT_EQ(object.GetParticleSystem().GetSystemAge(), std::max(0.0f, float(c.advanceTime)));
        EXPECT_EQ(MiscLog(), c.log);
    }

    app.ClearLog();
    CParticleObject object("steady");
    object.SetId("p");
    // SetAdvanceTime cuts the value and logs the same line as Load, and Play then simulates the
    // 60000 ms.
    object.SetAdvanceTime(600000);
    EXPECT_EQ(object.GetAdvanceTime(), 60000);
    EXPECT_EQ(MiscLog(), std::vector<std::wstring>{kCut});
    object.Play();
    EXPECT_EQ(object.GetParticleSystem().GetSystemAge(), 60000.0f);
}

TEST_F(ParticleObjectTest, BadValuesAreLoggedAndCountAsAbsent)
{
    const std::string kContour = R"(py="-100 -50 100 -50 100 50 -100 50")";
    const struct Case {
        std::string attributes;
        int advanceTime;
        Vector<float> ratio;
        std::vector<std::wstring> log;
    } cases[] = {
        {R"(adv_time="soon" )" + kContour,
         300,
         {1, 1},
         {LR"(Not a number in particle object "p", element "particle", attribute "adv_time": "soon")"}},
        {R"(adv_time="12.5" )" + kContour,
         300,
         {1, 1},
         {LR"(Not a number in particle object "p", element "particle", attribute "adv_time": "12.5")"}},
        {R"(adv_time="" )" + kContour, 0, {1, 1}, {}},
        {R"(adv_time="40" py="a b c d")",
         40,
         {0, 0},
         {LR"(Not a number in clip object "p", element "particle", attribute "py": "a b c d")"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        app.ClearLog();
        CParticleObject object("wide");
        object.SetAdvanceTime(300);
        const std::string xml = R"(<particle id="p" p_id="wide" fix_emit="true" )" + c.attributes + "/>";
        ASSERT_NO_THROW(object.Load(*Parse(xml), NoPaths()));
        EXPECT_EQ(object.GetAdvanceTime(), c.advanceTime);
        EXPECT_EQ(object.GetSizeRatio(), c.ratio);
        EXPECT_EQ(MiscErrors(), c.log);
    }
}
