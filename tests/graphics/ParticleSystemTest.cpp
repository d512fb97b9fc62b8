/*
 * Tests a particle system, its random generator, the loading of particle descriptions and the
 * drawing of particles, driving each system with hand-set frame times so that every count, age,
 * position and colour can be predicted. Each test builds a description from XML attributes, loads
 * it into a system whose timer hangs on a private timer tree, and seeds the generator. It then
 * calls Emit, UpdateParticles, Advance or Render and checks what the pool holds or what reached a
 * recording device. A log observer gathers every log line, so the tests can check that size limits
 * and load errors are reported, and reported once. The rendering tests run inside a small text
 * application with a 128 x 128 window whose device calls are kept as records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/LogClient.h"
#include "core/Settings.h"
#include "core/TimeManager.h"
#include "core/Timer.h"
#include "graphics/ParticleRandom.h"
#include "graphics/ParticleSystem.h"
#include "graphics/Renderer.h"
#include "graphics/ResourceManager.h"
#include "platform/graphics/RecordingDevice.h"
#include "platform/system/Folders.h"
#include "platform/system/Text.h"
#include "tests/graphics/ImageFixtures.h"
#include "tests/graphics/TextFixture.h"
#include "tests/support/TempFolder.h"

using namespace vorn;
using graphics::CParticleSystem;
using graphics::Particle;
using graphics::ParticleRandom;
using platform::gfx::RecordingDevice;

namespace {

// Every log line of the process while it lives, as "channel/level: text".
class LogCapture {
public:
    // Installs the observer for the whole life of the object; the destructor removes it again,
    // because the lambda holds this and must not outlive it.
    LogCapture()
    {
        core::CLogClient::Instance().SetObserver(
            [this](const std::wstring& channel, int level, const std::wstring& text) {
                std::lock_guard<std::mutex> lock(m_Mutex);
                // Each line is channel, slash, numeric level, colon and text, e.g. "graphics/20:
                // ...", so the tests below can match whole lines.
                m_Lines.push_back(channel + L"/" + std::to_wstring(level) + L": " + text);
            });
    }
    ~LogCapture() { core::CLogClient::Instance().SetObserver(nullptr); }
    // Returns a copy taken under the lock, so callers can filter it while logging goes on.
    std::vector<std::wstring> Lines() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Lines;
    }

private:
    // Mutable so that the const Lines can lock it; it guards m_Lines between the observer and
    // Lines.
    mutable std::mutex m_Mutex;
    std::vector<std::wstring> m_Lines;
};

// A "particle" description from its attributes.
class Descriptions {
public:
    // Parses a one-element document and returns its root particle element; the reference stays
    // good as long as this object lives, because the tree is kept in m_Trees.
    const core::CSettingsGroup& Make(const std::string& attributes)
    {
        // The attributes are pasted in as they are, so callers must quote each value themselves,
        // as Flags does.
        const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<particle " + attributes + "/>";
        auto settings = std::make_shared<core::CSettings>();
        // EXPECT rather than ASSERT, since gtest's ASSERT macros cannot be used in a function that
        // returns a reference.
        EXPECT_TRUE(settings->ParseXml(xml.data(), xml.size()));
        m_Trees.push_back(settings);
        return *settings->GetFirstChild();
    }

private:
    // Owns every parsed tree; without it the shared pointer would drop the tree on return from
    // Make and the returned reference would dangle.
    std::vector<std::shared_ptr<core::CSettings>> m_Trees;
};

// A system on a timer of a private timer tree, the generator at its start.
struct Fixture {
    // Members are built in declaration order: the log exists before Load, so lines written while
    // loading are captured, and timers exists before system, which takes its timer from it.
    LogCapture log;
    Descriptions descriptions;
    core::CTimeManager timers;
    // The timer is attached, with an empty name and a null second argument, to this fixture's own
    // tree, so one test's timing cannot reach another's.
    CParticleSystem system{timers.AttachTimer(std::wstring(), nullptr)};

    explicit Fixture(const std::string& attributes = std::string())
    {
        // Seeding before Load makes every draw of the generator, and so every random life, speed
        // and position, repeat from run to run.
        ParticleRandom::SetState(ParticleRandom::kSeed);
        // An empty attribute string leaves the system as constructed, with nothing loaded.
        if (!attributes.empty()) system.Load(descriptions.Make(attributes));
    }
    // One frame of dt ms: existing particles age and die first, then new ones are emitted, so a
    // particle emitted here has age 0 until the next Step.
    void Step(float dt)
    {
        system.UpdateParticles(dt);
        system.Emit(dt);
    }
    // Reads the pool by index; the tests treat indices below GetLifeParticlesCount as the living
    // particles.
    const Particle& At(unsigned i) const { return system.GetPool()[i]; }
};

// Renders a flag mask as the flags attribute, e.g. Flags(5) gives flags="5".
std::string Flags(uint32_t flags)
{
    return "flags=\"" + std::to_string(flags) + "\"";
}

// The log lines about the pool's size.
std::vector<std::wstring> PoolLines(const Fixture& f)
{
    // Keeps only the lines about pool size, so the tests can count pool messages apart from any
    // other logging.
    std::vector<std::wstring> lines = f.log.Lines();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::wstring& line) { return line.find(L"a pool of") == std::wstring::npos; }),
                lines.end());
    return lines;
}

// The particle descriptions of a game folder's files as the game merges them,
// each loaded into a system: their ids with the systems' pool sizes.
std::vector<std::pair<std::wstring, int>> LoadedDescriptions(const std::string& folder)
{
    // LoadParticles runs with the game folder as the current folder, where the description files
    // sit under properties/particles; the old folder is restored right after, so later tests see
    // it unchanged.
    const std::string old = platform::CurrentFolder();
    platform::SetCurrentFolder(folder);
    core::CSettings root;
    EXPECT_TRUE(graphics::LoadParticles(root, false));
    platform::SetCurrentFolder(old);
    std::vector<std::pair<std::wstring, int>> loaded;
    for (const core::SettingsGroupPtr& description : root.GetChild(L"Particles")->GetChildren()) {
        // A system with no timer can still load a description and size its pool, which is all that
        // is read here.
        CParticleSystem system(nullptr);
        system.Load(*description);
        // Pairs the id attribute with the pool size that Load computed, in merge order.
        loaded.emplace_back(description->GetValue(L"id"), system.GetPoolSize());
    }
    return loaded;
}

}  // namespace

// Pins the first four draws after seeding: each NextValue must return the listed value and leave
// the listed state, so any change to how the state advances or how a value is taken from it shows
// here.
TEST(ParticleRandom, FirstDrawsFollowTheMultiplicativeSequence)
{
    ParticleRandom::SetState(ParticleRandom::kSeed);
    const struct {
        uint32_t state;
        uint32_t value;
    } cases[] = {{117649u, 1u}, {1977326743u, 30171u}, {2768600449u, 9477u}, {192061479u, 2930u}};
    for (const auto& c : cases) {
        EXPECT_EQ(ParticleRandom::NextValue(), c.value);
        EXPECT_EQ(ParticleRandom::GetState(), c.state);
    }
    // Reseeding replays the first draw; Next is expected to give that first value, 1, as 1/32767.
    ParticleRandom::SetState(ParticleRandom::kSeed);
    EXPECT_FLOAT_EQ(ParticleRandom::Next(), 1.0f / 32767.0f);
}

TEST(ParticleSystem, ContinuousEmissionCountsFramesWithTheAccumulator)
{
    // At 10 per second one particle is due every 100 ms. Frames of 30 ms bring the time to 30, 60,
    // 90 and 120, so only the fourth frame emits, leaving 120 - 100 = 20. With zero emission or
    // the stop flag nothing accumulates; at 1e-30 per second the interval is so long that all 120
    // ms are kept.
    const struct Case {
        const char* name;
        std::string attributes;
        std::vector<unsigned> counts;  // after each frame of 30 ms
        float accumulator;
    } cases[] = {
        {"ten per second",
         "emission=\"10\" life_time_min=\"1000\" life_time_max=\"1000\" max_life_particles=\"100\" " +
             Flags(CParticleSystem::IsContinuous),
         {0, 0, 0, 1},
         20},
        {"no emission",
         "emission=\"0\" life_time_max=\"1000\" max_life_particles=\"100\" " + Flags(CParticleSystem::IsContinuous),
         {0, 0, 0, 0},
         0},
        {"stopped",
         "emission=\"10\" life_time_max=\"1000\" max_life_particles=\"100\" " +
             Flags(CParticleSystem::IsContinuous | CParticleSystem::IsStopEmit),
         {0, 0, 0, 0},
         0},
        {"a tiny emission keeps its time",
         "emission=\"1e-30\" life_time_max=\"1000\" max_life_particles=\"100\" " + Flags(CParticleSystem::IsContinuous),
         {0, 0, 0, 0},
         120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case reseeds the generator, so cases do not depend on each other's
        // draws.
        Fixture f(c.attributes);
        for (size_t frame = 0; frame < c.counts.size(); ++frame) {
            f.Step(30);
            EXPECT_EQ(f.system.GetLifeParticlesCount(), int(c.counts[frame])) << "frame " << frame + 1;
        }
        EXPECT_FLOAT_EQ(f.system.GetEmissionAccumulator(), c.accumulator);
    }
}

// A burst emits its whole emission at once, limited by max_life_particles: 25 fit in 100, but only
// 10 fit in 10. It does not emit again on later frames until Reset.
TEST(ParticleSystem, BurstEmitsOnceAndAgainAfterReset)
{
    const struct Case {
        int maxLife;
        int expected;
    } cases[] = {{100, 25}, {10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxLife);
        Fixture f("emission=\"25\" life_time_min=\"1000\" life_time_max=\"1000\" max_life_particles=\"" +
                  std::to_string(c.maxLife) + "\" " + Flags(CParticleSystem::ParticleFlagBurst));
        EXPECT_TRUE(f.system.IsDead()) << "a burst not yet emitted counts as dead";
        f.Step(30);
        EXPECT_EQ(f.system.GetLifeParticlesCount(), c.expected);
        EXPECT_FALSE(f.system.IsDead());
        // Life is 1000 ms, so after 60 ms the whole burst is still alive and none were added.
        f.Step(30);
        EXPECT_EQ(f.system.GetLifeParticlesCount(), c.expected);
        // Reset empties the pool and rewinds both the timer and the system age, which rearms the
        // burst.
        f.system.Reset();
        EXPECT_EQ(f.system.GetLifeParticlesCount(), 0);
        EXPECT_EQ(f.system.GetTimer()->GetTime(), 0.0f);
        EXPECT_EQ(f.system.GetSystemAge(), 0.0f);
        f.Step(30);
        EXPECT_EQ(f.system.GetLifeParticlesCount(), c.expected);
    }
}

// With system_life_time 1000 and frames of 100 ms, emission runs on frames 1 to 9 and has ended by
// frame 10. The count climbs 1, 2, 3, holds at 3, then falls 2, 1, 0.
TEST(ParticleSystem, TimedSystemStopsEmittingAndDiesWithItsLastParticle)
{
    Fixture f(
        "emission=\"10\" life_time_min=\"200\" life_time_max=\"200\" system_life_time=\"1000\" "
        "max_life_particles=\"100\"");
    // Frames of 100 ms: one particle a frame while the age is below 1000,
    // each living three frames.
    const struct {
        unsigned count;
        bool dead;
    } frames[] = {{1, false}, {2, false}, {3, false}, {3, false}, {3, false}, {3, false},
                  {3, false}, {3, false}, {3, false}, {2, false}, {1, false}, {0, true}};
    for (size_t i = 0; i < sizeof frames / sizeof frames[0]; ++i) {
        f.Step(100);
        EXPECT_EQ(f.system.GetLifeParticlesCount(), int(frames[i].count)) << "frame " << i + 1;
        // IsDead turns true only when the last particle is gone, not when emission stops.
        EXPECT_EQ(f.system.IsDead(), frames[i].dead) << "frame " << i + 1;
    }
}

TEST(ParticleSystem, PoolIsSizedFromEmissionAndLifeAndGrowsWithEmission)
{
    // The expected sizes follow pool = emission x factor: 20 x 3 = 60 and 40 x 3 = 120 for a life
    // of 2000 ms, and 20 x 1.5 = 30 and 40 x 1.5 = 60 when the system life of 1000 ms is shorter.
    // A factor of -1 goes with a pool fixed at max_life_particles (50) or with no bound (0). A
    // burst takes its emission, 25, at factor 1 and keeps it when emission drops to 10. An
    // emission of 0 keeps the pool of 60.
    const struct Case {
        const char* name;
        std::string attributes;
        int pool;
        float factor;
        float newEmission;
        int grownPool;
    } cases[] = {
        {"continuous",
         "emission=\"20\" life_time_max=\"2000\" max_life_particles=\"100\" " + Flags(CParticleSystem::IsContinuous),
         60, 3, 40, 120},
        {"bounded",
         "emission=\"20\" life_time_max=\"2000\" max_life_particles=\"50\" " + Flags(CParticleSystem::IsContinuous), 50,
         -1, 40, 50},
        {"timed uses the shorter life",
         "emission=\"20\" life_time_max=\"2000\" system_life_time=\"1000\" "
         "max_life_particles=\"100\"",
         30, 1.5f, 40, 60},
        {"burst",
         "emission=\"25\" life_time_max=\"2000\" max_life_particles=\"100\" " +
             Flags(CParticleSystem::ParticleFlagBurst),
         25, 1, 10, 25},
        {"no bound", "emission=\"20\" life_time_max=\"2000\" " + Flags(CParticleSystem::IsContinuous), 0, -1, 40, 0},
        {"zero emission keeps the pool",
         "emission=\"20\" life_time_max=\"2000\" max_life_particles=\"100\" " + Flags(CParticleSystem::IsContinuous),
         60, 3, 0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.attributes);
        EXPECT_EQ(f.system.GetPoolSize(), c.pool);
        // The reported size and the pool's real element count are checked separately, so a size
        // that is recorded but not allocated fails.
        EXPECT_EQ(f.system.GetPool().size(), size_t(c.pool));
        EXPECT_FLOAT_EQ(f.system.GetPoolFactor(), c.factor);
        f.system.SetEmission(c.newEmission);
        EXPECT_EQ(f.system.GetPoolSize(), c.grownPool);
        EXPECT_EQ(f.system.GetPool().size(), size_t(c.grownPool));
        EXPECT_EQ(f.system.GetEmission(), c.newEmission);
    }
}

// A pool is capped at 65536 however much is asked, and the cap is logged as one line naming the
// asked size; in the second case an emission of 1e30 is reported as asking 2147483647, the int
// range.
TEST(ParticleSystem, PoolsLargerThanAFrameCanDrawAreCappedWithOneLine)
{
    const struct Case {
        const char* name;
        std::string attributes;
        const wchar_t* line;
    } cases[] = {
        {"16,777,216 asked",
         "id=\"snow\" emission=\"16777216\" life_time_max=\"1000\" max_life_particles=\"16777216\" " +
             Flags(CParticleSystem::ParticleFlagBurst),
         L"graphics/20: Particle system \"snow\": a pool of 16777216 particles asked; it holds 65536, the most one "
         L"system may have"},
        {"the int range asked",
         "id=\"storm\" emission=\"1e30\" life_time_max=\"2000\" max_life_particles=\"2147483647\" " +
             Flags(CParticleSystem::IsContinuous),
         L"graphics/20: Particle system \"storm\": a pool of 2147483647 particles asked; it holds 65536, the most "
         L"one system may have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.attributes);
        EXPECT_EQ(f.system.GetPoolSize(), 65536);
        EXPECT_EQ(f.system.GetPool().size(), 65536u);
        EXPECT_EQ(PoolLines(f), std::vector<std::wstring>{c.line});
        // More emission asks for no more and says nothing more.
        f.system.SetEmission(1e9f);
        f.system.SetEmission(2e9f);
        EXPECT_EQ(f.system.GetPoolSize(), 65536);
        EXPECT_EQ(PoolLines(f).size(), 1u);
        // A frame still runs within the capped pool.
        f.Step(100);
        EXPECT_LE(f.system.GetLifeParticlesCount(), 65536);
        // A copy holds the capped pool, not what was asked.
        const CParticleSystem copy(f.system);
        EXPECT_EQ(copy.GetPool().size(), 65536u);
    }
}

// At 20 per second with factor 3 the pool is 60. An emission of 1e6 asks for 1e6 x 3 = 3000000,
// which is capped and logged. 1e7 asks again without a second line, so the only line names
// 3000000.
TEST(ParticleSystem, PoolGrowingWithTheEmissionStopsAtTheCap)
{
    Fixture f("id=\"rain\" emission=\"20\" life_time_max=\"2000\" max_life_particles=\"100\" " +
              Flags(CParticleSystem::IsContinuous));
    EXPECT_EQ(f.system.GetPoolSize(), 60);
    f.system.SetEmission(1e6f);
    EXPECT_EQ(f.system.GetPoolSize(), 65536);
    f.system.SetEmission(1e7f);
    EXPECT_EQ(PoolLines(f), std::vector<std::wstring>{L"graphics/20: Particle system \"rain\": a pool of 3000000 "
                                                      L"particles asked; it holds 65536, the most one system may "
                                                      L"have"});
}

TEST(ParticleSystem, UnknownTextureIsLoggedAndLeavesNoTexture)
{
    // A tex_id that names no resource leaves a null texture and logs a level-30 graphics line
    // naming the id.
    Fixture f("tex_id=\"nowhere\" emission=\"1\"");
    EXPECT_EQ(f.system.GetTexture(), nullptr);
    const std::vector<std::wstring> lines = f.log.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"graphics/30: Error setting texture tex_id=nowhere"), lines.end());
}

// At 50 per second one particle is due every 20 ms, so Emit(40) makes two. Both are spread along
// the move from (0, 0) to (100, 40) by their age: the one of age 0 sits at the new location, and
// the one of age 20 sits 20/40 of the way back, at (50, 20). EmissionX records the same x.
TEST(ParticleSystem, ParticlesOfOneFrameSpreadAlongThePathWithTheirAge)
{
    Fixture f(
        "emission=\"50\" life_time_min=\"1000\" life_time_max=\"1000\" emiter_type=\"2\" "
        "max_life_particles=\"100\" " +
        Flags(CParticleSystem::IsContinuous));
    // Two calls to SetLocation give the old and the new position between which this frame's
    // particles are spread.
    f.system.SetLocation(0, 0);
    f.system.SetLocation(100, 40);
    f.system.Emit(40);
    ASSERT_EQ(f.system.GetLifeParticlesCount(), 2);
    const struct {
        float age, x, y;
    } expected[] = {{0, 100, 40}, {20, 50, 20}};
    for (unsigned i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(f.At(i).Age, expected[i].age);
        EXPECT_FLOAT_EQ(f.At(i).X, expected[i].x);
        EXPECT_FLOAT_EQ(f.At(i).Y, expected[i].y);
        EXPECT_FLOAT_EQ(f.At(i).EmissionX, expected[i].x);
    }
    // DropOldPos forgets the old position, so the next Emit places its particles at (10, 10)
    // rather than along the move from (100, 40).
    f.system.DropOldPos();
    f.system.SetLocation(10, 10);
    f.system.Emit(40);
    ASSERT_EQ(f.system.GetLifeParticlesCount(), 4);
    EXPECT_FLOAT_EQ(f.At(3).X, 10) << "after DropOldPos the move leaves no trail";
    EXPECT_FLOAT_EQ(f.At(3).Y, 10);
}

// Over a life of 1000 ms, red runs from 0 to 100 in the first 500 ms at 0.2 per ms, then from 100
// to 300 at 0.4 per ms. At age 499 red is 99.8. One more ms, taken at the second-half rate, gives
// 100.2, and 500 more reach 300.2 at age 1000. One ms past the life removes the particle.
TEST(ParticleSystem, ColourFollowsTheFirstHalfRatesThenTheSecond)
{
    Fixture f(
        "emission=\"1\" life_time_min=\"1000\" life_time_max=\"1000\" emiter_type=\"2\" "
        "start_color=\"#0 0 0 0\" mid_color=\"#0 100 0 0\" end_color=\"#0 300 0 0\" "
        "max_life_particles=\"10\" " +
        Flags(CParticleSystem::ParticleFlagBurst));
    // A burst emits on Emit(0) too; no time has to pass.
    f.system.Emit(0);
    ASSERT_EQ(f.system.GetLifeParticlesCount(), 1);
    const struct {
        float dt;
        float red;
        int count;
    } steps[] = {{499, 99.8f, 1}, {1, 100.2f, 1}, {500, 300.2f, 1}, {1, 0, 0}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.dt);
        f.system.UpdateParticles(s.dt);
        ASSERT_EQ(f.system.GetLifeParticlesCount(), s.count);
        // A removed particle has no colour to compare.
        if (s.count) {
            EXPECT_NEAR(f.At(0).Red, s.red, 0.001f);
        }
    }
}

// With no life time given, the rates are 0 rather than the result of dividing by a zero life. The
// particle survives an update of 0 ms and is removed by one of 1 ms.
TEST(ParticleSystem, ZeroLifeTimeGivesZeroRates)
{
    Fixture f(
        "emission=\"1\" emiter_type=\"2\" size=\"1 2 3 0 0\" spin=\"1 2 3 0 0\" start_color=\"#0 0 0 0\" "
        "max_life_particles=\"10\" " +
        Flags(CParticleSystem::ParticleFlagBurst));
    f.system.Emit(0);
    ASSERT_EQ(f.system.GetLifeParticlesCount(), 1);
    const Particle& p = f.At(0);
    for (int half = 0; half < 2; ++half) {
        EXPECT_EQ(p.SizeRate[half], 0.0f);
        EXPECT_EQ(p.SpinRate[half], 0.0f);
        for (float rate : p.ColorRate[half]) EXPECT_EQ(rate, 0.0f);
    }
    f.system.UpdateParticles(0);
    EXPECT_EQ(f.system.GetLifeParticlesCount(), 1);
    // Size keeps its start value of 1 and the angle stays finite, which an infinite or NaN rate
    // would break.
    EXPECT_EQ(f.At(0).Size, 1.0f);
    EXPECT_TRUE(std::isfinite(f.At(0).Angle));
    f.system.UpdateParticles(1);
    EXPECT_EQ(f.system.GetLifeParticlesCount(), 0);
}

// Wind 100 acting for 100 ms adds 10 to VelocityX. The by-size flag alone doubles that to 20 at
// size 2. With both size flags the 10 is divided by the size instead, 10 / 2 = 5, and a zero size
// gives 0 rather than an infinity. Without the wind flag the size flags add nothing.
TEST(ParticleSystem, WindScalesWithSizeAndADivisionByZeroSizeGivesNone)
{
    const struct Case {
        const char* name;
        uint32_t flags;
        const char* size;
        float velocityX;
    } cases[] = {
        {"plain", CParticleSystem::ParticleFlagWind, "0 0 0 0 0", 10},
        {"by size", CParticleSystem::ParticleFlagWind | CParticleSystem::ParticleFlagWindBySize, "2 2 2 0 0", 20},
        {"divided by size",
         CParticleSystem::ParticleFlagWind | CParticleSystem::ParticleFlagWindBySize |
             CParticleSystem::ParticleFlagWindDivBySize,
         "2 2 2 0 0", 5},
        {"divided by a zero size",
         CParticleSystem::ParticleFlagWind | CParticleSystem::ParticleFlagWindBySize |
             CParticleSystem::ParticleFlagWindDivBySize,
         "0 0 0 0 0", 0},
        {"no wind flag", CParticleSystem::ParticleFlagWindBySize, "2 2 2 0 0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(std::string("emission=\"1\" life_time_min=\"1000\" life_time_max=\"1000\" emiter_type=\"2\" "
                              "wind_min=\"100\" wind_max=\"100\" max_life_particles=\"10\" size=\"") +
                  c.size + "\" " + Flags(c.flags | CParticleSystem::ParticleFlagBurst));
        f.system.Emit(0);
        ASSERT_EQ(f.system.GetLifeParticlesCount(), 1);
        f.system.UpdateParticles(100);
        EXPECT_NEAR(f.At(0).VelocityX, c.velocityX, 1e-4f);
        // Wind pushes along x only here, so y stays 0.
        EXPECT_NEAR(f.At(0).VelocityY, 0, 1e-4f);
    }
}

// Advance runs whole steps, then the remainder. At 10 per second one particle comes every 100 ms.
// 250 by 100 runs 100, 100 and 50, leaving particles 150 and 50 old. 100 by 250 runs a single 100
// and leaves one particle of age 0. A zero or negative total, or a zero step, does nothing.
TEST(ParticleSystem, AdvanceRunsWholeStepsThenTheRest)
{
    const struct Case {
        float total, step;
        std::vector<float> ages;  // particles emitted one per 100 ms, in pool order
        float systemAge;
    } cases[] = {
        {250, 100, {150, 50}, 250},
        {200, 100, {100, 0}, 200},
        {100, 250, {0}, 100},
        {0, 100, {}, 0},
        {100, 0, {}, 0},
        {-5, 10, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " by " + std::to_string(c.step));
        Fixture f(
            "emission=\"10\" life_time_min=\"1000\" life_time_max=\"1000\" emiter_type=\"2\" "
            "max_life_particles=\"100\" " +
            Flags(CParticleSystem::IsContinuous));
        // The timer starts at 1000, so the check below can tell that Advance moves it by exactly
        // the total, and not at all when it does nothing.
        f.system.GetTimer()->SetTime(1000);
        f.system.Advance(c.total, c.step);
        std::vector<float> ages;
        for (int i = 0; i < f.system.GetLifeParticlesCount(); ++i) ages.push_back(f.At(i).Age);
        EXPECT_EQ(ages, c.ages);
        EXPECT_EQ(f.system.GetSystemAge(), c.systemAge);
        EXPECT_EQ(f.system.GetTimer()->GetTime(), 1000 + (c.total > 0 && c.step > 0 ? c.total : 0));
    }
}

// emiter_type 1 is checked as an ellipse and 0 as a rectangle, each 100 x 50 about (300, 200), so
// the half-extents are 50 and 25. Each of the 100 particles that 100 ms at 1000 per second makes
// must lie on the outline.
TEST(ParticleSystem, OutlineEmittersPlaceParticlesOnTheShape)
{
    // Offsets are normalised with the quick reciprocal square root, which is
    // off by up to about 0.2 %, so points lie on the outline to that ratio.
    const struct Case {
        const char* name;
        int type;
        // The point's relative distance from the outline of 100 x 50.
        float (*distance)(float x, float y);
    } cases[] = {
        {"ellipse", 1, [](float x, float y) { return std::sqrt(x * x / (50 * 50) + y * y / (25 * 25)) - 1; }},
        {"rectangle", 0,
         [](float x, float y) {
             // The larger of the two axis ratios is exactly 1 on the rectangle's border, below 1
             // inside and above 1 outside.
             const float outside = std::max(std::fabs(x) / 50, std::fabs(y) / 25);
             return outside - 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f("emission=\"1000\" life_time_min=\"1000\" life_time_max=\"1000\" emiter_type=\"" +
                  std::to_string(c.type) + "\" emiter_size=\"100 50\" pos=\"300 200\" max_life_particles=\"500\" " +
                  Flags(CParticleSystem::IsContinuous | CParticleSystem::ParticleFlagOutline));
        f.system.Emit(100);
        ASSERT_EQ(f.system.GetLifeParticlesCount(), 100);
        // The allowance of 2.5e-3 covers the normalisation error noted above.
        for (int i = 0; i < 100; ++i)
            EXPECT_NEAR(c.distance(f.At(i).X - 300, f.At(i).Y - 200), 0, 2.5e-3f) << "particle " << i;
    }
}

TEST(ParticleSystem, AngleShiftTurnsDirectionSpinAndEmitterShape)
{
    // A flat emitter 100 wide shooting up: a quarter turn makes it stand
    // upright and shoot to the right, and every particle starts turned.
    const struct Case {
        const char* name;
        float shift;
        bool upright;
        float velocityX, velocityY;
    } cases[] = {
        {"none", 0, false, 0, -100},
        {"quarter turn", 1.5707964f, true, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(
            "emission=\"1000\" life_time_min=\"1000\" life_time_max=\"1000\" emiter_size=\"100 0\" "
            "start_speed_min=\"100\" start_speed_max=\"100\" max_life_particles=\"100\" " +
            Flags(CParticleSystem::IsContinuous));
        f.system.SetAngleShift(c.shift);
        EXPECT_EQ(f.system.GetAngleShift(), c.shift);
        f.system.Emit(20);
        ASSERT_EQ(f.system.GetLifeParticlesCount(), 20);
        float spreadX = 0, spreadY = 0;
        for (int i = 0; i < 20; ++i) {
            spreadX = std::max(spreadX, std::fabs(f.At(i).X));
            spreadY = std::max(spreadY, std::fabs(f.At(i).Y));
            EXPECT_NEAR(f.At(i).VelocityX, c.velocityX, 1e-3f);
            EXPECT_NEAR(f.At(i).VelocityY, c.velocityY, 1e-3f);
            // Each particle's starting angle equals the shift.
            EXPECT_NEAR(f.At(i).Angle, c.shift, 1e-6f);
        }
        // Along the emitter's long axis the 20 particles spread wider than 20; across it they stay
        // within 0.2. This tells whether the shape was turned.
        EXPECT_GT(c.upright ? spreadY : spreadX, 20.0f);
        EXPECT_LT(c.upright ? spreadX : spreadY, 0.2f);
    }
}

TEST(ParticleSystem, EmitterSizeAndParticleScaleReadBack)
{
    Fixture f("emission=\"1000\" life_time_max=\"1000\" emiter_size=\"30 20\" max_life_particles=\"10\" " +
              Flags(CParticleSystem::IsContinuous));
    EXPECT_EQ(f.system.GetEmiterSize(), misc::Vector<float>(30, 20));
    f.system.SetEmiterSize(misc::Vector<float>(60, 5));
    EXPECT_EQ(f.system.GetEmiterSize(), misc::Vector<float>(60, 5));
    EXPECT_EQ(f.system.GetParticleScale(), misc::Vector<float>(1, 1));
    // At 1000 per second, Emit(1) gives one particle before the scale changes and one after.
    f.system.Emit(1);
    f.system.SetParticleScale(2, 3);
    EXPECT_EQ(f.system.GetParticleScale(), misc::Vector<float>(2, 3));
    f.system.Emit(1);
    ASSERT_EQ(f.system.GetLifeParticlesCount(), 2);
    EXPECT_EQ(f.At(0).ScaleX, 1.0f) << "a particle keeps the scale it was born with";
    EXPECT_EQ(f.At(1).ScaleX, 2.0f);
    EXPECT_EQ(f.At(1).ScaleY, 3.0f);
}

// A system built with a null timer still loads a description, but Update, Emit, Advance and Render
// leave it empty and unaged, even with no renderer passed to Render.
TEST(ParticleSystem, WithoutTimerNothingMovesOrDraws)
{
    LogCapture log;
    Descriptions descriptions;
    CParticleSystem system(nullptr);
    system.Load(descriptions.Make("emission=\"5\" life_time_max=\"1000\" max_life_particles=\"10\" " +
                                  Flags(CParticleSystem::ParticleFlagBurst)));
    system.Update();
    system.Emit(100);
    system.Advance(100, 10);
    system.Render(nullptr);
    EXPECT_EQ(system.GetLifeParticlesCount(), 0);
    EXPECT_EQ(system.GetSystemAge(), 0.0f);
    system.Reset();
    EXPECT_EQ(system.GetTimer(), nullptr);
    EXPECT_EQ(CParticleSystem().GetTimer(), nullptr) << "no application, no timer";
}

namespace {

// A game folder with a still picture "dot" (8 x 4) and a renderer whose
// device calls are recorded.
class ParticleApp : public test::TextApp {
public:
    // A white 8 x 4 image is loaded as resource dot, so quads have a known size: at particle size
    // 2 a quad is 16 x 8.
    ParticleApp() : TextApp(128, 128)
    {
        WriteFile("dot.png", test::EncodePngArgb(8, 4, std::vector<uint32_t>(8 * 4, 0xFFFFFFFF)));
        LoadResources(R"(<Resources><image id="dot" file="dot.png"/></Resources>)");
    }
};

// Each drawn quad as "x,y wxh #AARRGGBB" and each line as "line x0,y0 x1,y1 #AARRGGBB".
std::vector<std::string> Drawn(RecordingDevice& recorder)
{
    std::vector<std::string> drawn;
    char text[120];
    for (const RecordingDevice::Record& draw : recorder.RecordsOf(RecordingDevice::Call::DrawPrimitive)) {
        const auto& v = draw.vertices;
        // A line list holds pairs of vertices, one line per pair.
        if (draw.type == platform::gfx::D3DPT_LINELIST) {
            for (size_t i = 0; i + 1 < v.size(); i += 2) {
                std::snprintf(text, sizeof text, "line %g,%g %g,%g #%08X", v[i].x + 0.5f, v[i].y + 0.5f,
                              v[i + 1].x + 0.5f, v[i + 1].y + 0.5f, v[i].diffuse);
                drawn.push_back(text);
            }
            continue;
        }
        // Other primitives are read six vertices to a quad, with vertex 0 and vertex 5 as opposite
        // corners. For example, 32,16 to 48,24 gives "32,16 16x8". The 0.5 added back gives
        // whole-pixel numbers.
        for (size_t i = 0; i + 5 < v.size(); i += 6) {
            std::snprintf(text, sizeof text, "%g,%g %gx%g #%08X", v[i].x + 0.5f, v[i].y + 0.5f, v[i + 5].x - v[i].x,
                          v[i + 5].y - v[i].y, v[i].diffuse);
            drawn.push_back(text);
        }
    }
    return drawn;
}

// True when any SetRenderState call set the destination blend to one, the setting that additive
// blending uses.
bool AdditiveBlendSet(RecordingDevice& recorder)
{
    for (const RecordingDevice::Record& r : recorder.RecordsOf(RecordingDevice::Call::SetRenderState))
        if (r.type == platform::gfx::D3DRENDERSTATE_DESTBLEND && r.value == platform::gfx::D3DBLEND_ONE) return true;
    return false;
}

}  // namespace

// Particles at (10, 10) and (40, 20), each a 16 x 8 quad centred on its position, draw as 2,6 and
// 32,16, the newer one first. Colour 200, 10, 20, 30 packs to C8, 0A, 14, 1E. The 20 x 10 emitter
// about (40, 20) is outlined from 30,15 to 50,25, clockwise.
TEST(ParticleSystemRender, QuadsLastToFirstWithSizeColourBlendAndEmitter)
{
    const struct Case {
        const char* name;
        uint32_t flags;
        std::vector<std::string> drawn;
        bool additive;
    } cases[] = {
        {"plain", 0, {"32,16 16x8 #C80A141E", "2,6 16x8 #C80A141E"}, false},
        {"additive", CParticleSystem::ParticleFlagAdditive, {"32,16 16x8 #C80A141E", "2,6 16x8 #C80A141E"}, true},
        {"with emitter",
         CParticleSystem::ParticleFlagShowEmitter,
         {"32,16 16x8 #C80A141E", "2,6 16x8 #C80A141E", "line 30,15 50,15 #FFFFFFFF", "line 50,15 50,25 #FFFFFFFF",
          "line 50,25 30,25 #FFFFFFFF", "line 30,25 30,15 #FFFFFFFF"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleApp app;
        Descriptions descriptions;
        CParticleSystem system;
        ASSERT_NE(system.GetTimer(), nullptr);
        system.Load(
            descriptions.Make("tex_id=\"dot\" emission=\"10\" life_time_min=\"1000\" life_time_max=\"1000\" "
                              "emiter_type=\"2\" emiter_size=\"20 10\" size=\"2 2 2 0 0\" "
                              "start_color=\"#200 10 20 30\" mid_color=\"#200 10 20 30\" "
                              "end_color=\"#200 10 20 30\" max_life_particles=\"10\" " +
                              Flags(c.flags | CParticleSystem::IsContinuous)));
        ASSERT_NE(system.GetTexture(), nullptr);
        // DropOldPos after each SetLocation stops the move from spreading particles along a path,
        // so each particle lands exactly at its location.
        system.SetLocation(10, 10);
        system.DropOldPos();
        // At 10 per second, 100 ms gives exactly one particle each time.
        system.Emit(100);
        system.SetLocation(40, 20);
        system.DropOldPos();
        system.Emit(100);
        ASSERT_EQ(system.GetLifeParticlesCount(), 2);

        // Records left from loading are cleared, so only this frame's drawing is compared.
        app.Recorder().ClearRecords();
        ASSERT_TRUE(app.Renderer().BeginScene());
        system.Render(&app.Renderer());
        EXPECT_EQ(app.Renderer().GetBlendMode(), graphics::CRenderer::BlendNormal) << "the state is restored";
        app.Renderer().EndScene();
        EXPECT_EQ(Drawn(app.Recorder()), c.drawn);
        EXPECT_EQ(AdditiveBlendSet(app.Recorder()), c.additive);
    }
}

TEST(ParticleSystemRender, ParticleRotatesAboutItsCentre)
{
    ParticleApp app;
    Descriptions descriptions;
    CParticleSystem system;
    system.Load(
        descriptions.Make("tex_id=\"dot\" emission=\"1\" life_time_min=\"1000\" life_time_max=\"1000\" "
                          "emiter_type=\"2\" size=\"2 2 2 0 0\" spin=\"1.5707964 1.5707964 1.5707964 0 0\" "
                          "pos=\"40 40\" start_color=\"#255 255 255 255\" mid_color=\"#255 255 255 255\" "
                          "end_color=\"#255 255 255 255\" max_life_particles=\"1\" " +
                          Flags(CParticleSystem::ParticleFlagBurst)));
    system.Emit(0);
    ASSERT_EQ(system.GetLifeParticlesCount(), 1);
    app.Recorder().ClearRecords();
    ASSERT_TRUE(app.Renderer().BeginScene());
    system.Render(&app.Renderer());
    app.Renderer().EndScene();
    // A quarter turn makes the 16 x 8 quad 8 wide and 16 high about (40, 40).
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const RecordingDevice::Record& draw : app.Recorder().RecordsOf(RecordingDevice::Call::DrawPrimitive))
        for (const auto& v : draw.vertices) {
            x0 = std::min(x0, v.x + 0.5f);
            y0 = std::min(y0, v.y + 0.5f);
            x1 = std::max(x1, v.x + 0.5f);
            y1 = std::max(y1, v.y + 0.5f);
        }
    // The bounding box of every drawn vertex must be 8 x 16 and centred on (40, 40).
    EXPECT_NEAR(x0, 36, 0.01f);
    EXPECT_NEAR(x1, 44, 0.01f);
    EXPECT_NEAR(y0, 32, 0.01f);
    EXPECT_NEAR(y1, 48, 0.01f);
}

// The pixels of the app's window the drawn quads cover, clipped to it.
double FilledPixels(ParticleApp& app)
{
    // Each quad's area is its bounding box clipped to 0..128 on both axes, so a quad reaching past
    // the window counts only its visible part.
    double filled = 0;
    for (const RecordingDevice::Record& draw : app.Recorder().RecordsOf(RecordingDevice::Call::DrawPrimitive)) {
        const auto& v = draw.vertices;
        for (size_t i = 0; i + 5 < v.size(); i += 6) {
            float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
            for (size_t k = i; k < i + 6; ++k) {
                x0 = std::min(x0, v[k].x + 0.5f);
                y0 = std::min(y0, v[k].y + 0.5f);
                x1 = std::max(x1, v[k].x + 0.5f);
                y1 = std::max(y1, v[k].y + 0.5f);
            }
            filled += double(std::max(0.0f, std::min(x1, 128.0f) - std::max(x0, 0.0f))) *
                      double(std::max(0.0f, std::min(y1, 128.0f) - std::max(y0, 0.0f)));
        }
    }
    return filled;
}

size_t QuadsDrawn(ParticleApp& app)
{
    size_t quads = 0;
    for (const RecordingDevice::Record& draw : app.Recorder().RecordsOf(RecordingDevice::Call::DrawPrimitive))
        quads += draw.vertices.size() / 6;
    return quads;
}

// A frame may cover at most 16 windows' worth, 16 x 128 x 128 pixels. A 64 x 32 quad is 2048
// pixels, an eighth of the window, so 128 of them reach the limit. 200 such quads are 25 windows
// and lose 72; 120 are 15 windows and all draw. Quads larger than the window count one window each
// once clipped, so 16 of 65536 draw and 65520 do not. Zero-size quads draw nothing.
TEST(ParticleSystemRender, AFrameFillsTheWindowAtMostSixteenTimesOverWithOneLine)
{
    const struct Case {
        const char* name;
        std::string attributes;
        size_t live;
        size_t quads;         // drawn in a frame
        const wchar_t* line;  // on the first frame only
    } cases[] = {
        {"a full pool of quads larger than any window",
         "id=\"blizzard\" emission=\"16777216\" max_life_particles=\"16777216\" size=\"1e30 1e30 1e30 0 0\" " +
             Flags(CParticleSystem::ParticleFlagBurst),
         65536, 16,
         L"graphics/20: Particle system \"blizzard\": its particles would fill the window more than 16 times over "
         L"in one frame; 65520 of them are not drawn"},
        {"quads of an eighth of the window, 25 windows' worth",
         "id=\"fog\" emission=\"200\" max_life_particles=\"200\" size=\"8 8 8 0 0\" " +
             Flags(CParticleSystem::ParticleFlagBurst),
         200, 128,
         L"graphics/20: Particle system \"fog\": its particles would fill the window more than 16 times over in "
         L"one frame; 72 of them are not drawn"},
        {"quads of an eighth of the window, 15 windows' worth",
         "id=\"mist\" emission=\"120\" max_life_particles=\"120\" size=\"8 8 8 0 0\" " +
             Flags(CParticleSystem::ParticleFlagBurst),
         120, 120, nullptr},
        {"quads of no size reach no device",
         "id=\"dust\" emission=\"65536\" max_life_particles=\"65536\" " + Flags(CParticleSystem::ParticleFlagBurst),
         65536, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleApp app;
        Descriptions descriptions;
        CParticleSystem system;
        // The 8 x 4 dot at size 8 is 64 x 32 about the window's centre: an eighth of 128 x 128.
        system.Load(
            descriptions.Make("tex_id=\"dot\" life_time_min=\"1000\" life_time_max=\"1000\" pos=\"64 64\" "
                              "start_color=\"#255 255 255 255\" mid_color=\"#255 255 255 255\" "
                              "end_color=\"#255 255 255 255\" " +
                              c.attributes));
        // Placed with no trail, so every quad sits about the window's centre.
        system.SetLocation(64, 64);
        system.DropOldPos();
        system.Emit(0);
        ASSERT_EQ(size_t(system.GetLifeParticlesCount()), c.live);
        // Two frames: the line must appear on the first and not again on the second, while the
        // fill limit holds on both.
        for (int frame = 0; frame < 2; ++frame) {
            app.Recorder().ClearRecords();
            // ClearLog empties the application's own log, so each frame's lines are checked on
            // their own.
            app.ClearLog();
            ASSERT_TRUE(app.Renderer().BeginScene());
            system.Render(&app.Renderer());
            app.Renderer().EndScene();
            EXPECT_LE(FilledPixels(app), 16 * 128.0 * 128.0);
            EXPECT_EQ(QuadsDrawn(app), c.quads);
            std::vector<std::wstring> lines = app.Log();
            lines.erase(std::remove_if(lines.begin(), lines.end(),
                                       [](const std::wstring& line) {
                                           return line.find(L"fill the window") == std::wstring::npos;
                                       }),
                        lines.end());
            // Said once, on the first frame past the limit.
            std::vector<std::wstring> expected;
            if (c.line && frame == 0) expected.push_back(c.line);
            EXPECT_EQ(lines, expected);
        }
    }
}

// A copy gets a timer of its own along with the original's particles and pool. Resetting the copy
// leaves the original's 3 particles. Assigning the copy back empties the original, while the two
// still keep different timers.
TEST(ParticleSystem, CopyRunsOnItsOwnTimer)
{
    ParticleApp app;
    Descriptions descriptions;
    CParticleSystem system;
    system.Load(descriptions.Make("emission=\"3\" life_time_max=\"1000\" max_life_particles=\"10\" " +
                                  Flags(CParticleSystem::ParticleFlagBurst)));
    // The burst of 3 arrives at once.
    system.Emit(10);
    CParticleSystem copy(system);
    ASSERT_NE(copy.GetTimer(), nullptr);
    EXPECT_NE(copy.GetTimer(), system.GetTimer());
    EXPECT_EQ(copy.GetLifeParticlesCount(), 3);
    EXPECT_EQ(copy.GetPoolSize(), 3);
    copy.Reset();
    EXPECT_EQ(system.GetLifeParticlesCount(), 3);
    system = copy;
    EXPECT_EQ(system.GetLifeParticlesCount(), 0);
    EXPECT_NE(copy.GetTimer(), system.GetTimer());
}

// The files under properties/particles are merged into one Particles group, giving the ids sparks,
// smoke, rain across a.xml and b.xml.
TEST(ParticleDescriptions, LoadParticlesMergesTheParticleFiles)
{
    test::TempFolder game;
    const std::string old = platform::CurrentFolder();
    platform::SetCurrentFolder(game.Path());
    game.Write("properties/particles/a.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
        <Particles><particle id="sparks"/><particle id="smoke"/></Particles>)");
    game.Write("properties/particles/b.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
        <Particles><particle id="rain"/></Particles>)");
    core::CSettings root;
    EXPECT_TRUE(graphics::LoadParticles(root, false));
    core::SettingsGroupPtr merged = root.GetChildRef(L"Particles");
    ASSERT_NE(merged, nullptr);
    std::vector<std::wstring> ids;
    for (const core::SettingsGroupPtr& p : merged->GetChildren()) ids.push_back(p->GetValue(L"id"));
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"sparks", L"smoke", L"rain"}));
    platform::SetCurrentFolder(old);
}

// a.xml stops inside the smoke tag, yet both of its particles load, followed by rain. One level-30
// core line reports the damage and where the file is cut.
TEST(ParticleDescriptions, AFileCutShortGivesWhatComesBeforeTheCutAndSaysSoOnce)
{
    test::TempFolder game;
    game.Write("properties/particles/a.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
        <Particles><particle id="sparks" emission="4"/><particle id="smoke" emission="2" life_ti)");
    game.Write("properties/particles/b.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
        <Particles><particle id="rain"/></Particles>)");
    LogCapture log;
    std::vector<std::wstring> ids;
    for (const auto& [id, pool] : LoadedDescriptions(game.Path())) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"sparks", L"smoke", L"rain"}));
    const std::vector<std::wstring> lines = log.Lines();
    // Exactly one core error line is allowed, so the damage is not reported twice.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::wstring& line) { return line.rfind(L"core/30: ", 0) == 0; }),
              1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         L"core/30: CSettings::LoadXml: file properties/particles/a.xml is damaged at line 2, column "
                         L"97 (offset 135): the file ends inside a tag; what could be read is loaded"),
              1);
}

// The demo game's descriptions load in the order motes, halo, hint_mark, sparks, embers, and each
// one sizes a pool above zero.
TEST(ParticleDescriptions, DemoDescriptionsLoadIntoSystemsWithPools)
{
    LogCapture log;
    std::vector<std::wstring> ids;
    for (const auto& [id, pool] : LoadedDescriptions(std::string(VORN_SOURCE_DIR) + "/demo")) {
        ids.push_back(id);
        EXPECT_GT(pool, 0) << platform::WideToUtf8(id);
    }
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"motes", L"halo", L"hint_mark", L"sparks", L"embers"}));
}
