/*
 * Checks how a CAlphaEffect drives an object's alpha override on a manual clock: a linear fade in
 * or out, or a held opaque value, written each sweep until the effect's time passes its duration,
 * after which the override reads -1 and the effect leaves the list. Further cases cover a parent
 * timer that is paused or sped up, fades cut short by clearing or releasing, a null object, the
 * ownership of the effect's timer, the application being killed mid-fade, and
 * CSceneGroup::SetCurrent choosing which states to fade. Every effect goes through the
 * CEffectsList singleton, so each test starts and ends with it empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/Timer.h"
#include "quest/AlphaEffect.h"
#include "quest/Area.h"
#include "quest/EffectsList.h"
#include "quest/SceneGroup.h"
#include "tests/quest/ManualTimeApp.h"

using hobe::CAlphaEffect;
using hobe::CArea;
using hobe::CBaseSceneObject;
using hobe::CEffectsList;
using hobe::CSceneGroup;
using hobe::EffectPtr;
using vorn::core::CTimer;

namespace {

// Fades on a manual clock: each frame steps the clock, the timer tree and
// then sweeps the effects list, as the game's frame does.
class AlphaEffectTest : public ::testing::Test {
protected:
    // The effects list is a process-wide singleton, so it is emptied on both sides of every test
    // to keep effects from one test out of the counts of the next.
    void SetUp() override { List().Clear(); }
    void TearDown() override { List().Clear(); }

    static CEffectsList& List() { return CEffectsList::Instance(); }
    // A bare CArea is enough to carry an id, the hidden flag and an alpha override.
    static CBaseSceneObject::Ptr State(const std::wstring& id, bool hidden)
    {
        CBaseSceneObject::Ptr state(new CArea);
        state->SetId(id);
        if (hidden) state->RaiseObjectFlag(CBaseSceneObject::ObjectFlagHidden);
        return state;
    }
    // The clock and timer tree are stepped before the list sweep so that each effect reads the new
    // time in that same frame.
    void SweepAt(double ms)
    {
        app.RunTo(ms);
        List().Update();
    }

    vorn::test::ManualTimeApp app;
};

TEST_F(AlphaEffectTest, FadesWriteTheAlphaOverrideUntilTheirTimeHasPassedTheDuration)
{
    struct Step {
        double time;
        float alpha;
        bool running;
    };
    struct Case {
        const char* name;
        bool fadeIn;
        bool hold;
        float duration;
        std::vector<Step> steps;
    };
    // Linear fades give alpha = elapsed / duration for a fade in and 1 - elapsed / duration for a
    // fade out, e.g. 250 of 1000 ms gives 0.25 and 0.75. At exactly the duration the effect still
    // runs; only a later sweep removes it and leaves -1.
    const Case cases[] = {
        {"fade in", true, false, 1000, {{0, 0, true}, {250, 0.25f, true}, {1000, 1, true}, {1050, -1, false}}},
        {"fade out", false, false, 1000, {{250, 0.75f, true}, {1000, 0, true}, {1001, -1, false}}},
        {"hold opaque", false, true, 400, {{0, 1, true}, {200, 1, true}, {400, 1, true}, {450, -1, false}}},
        // Too short to fade: the override is left alone until the end.
        {"0.1 ms", true, false, 0.1f, {{0, 0.5f, true}, {1, -1, false}}},
        {"0 ms", false, true, 0, {{0, 0.5f, true}, {1, -1, false}}},
        {"not a number", true, false, std::numeric_limits<float>::quiet_NaN(), {{0, 0.5f, true}, {1, -1, false}}},
    };
    for (const Case& c : cases) {
        // Each case starts from a restarted clock, so step times count from that case's own
        // effect.
        app.Restart();
        const CBaseSceneObject::Ptr object = State(L"door", false);
        object->SetAlphaOverride(0.5f);
        List().AddEffect(new CAlphaEffect(object, c.fadeIn, c.hold, c.duration));
        for (const Step& step : c.steps) {
            SweepAt(step.time);
            EXPECT_EQ(object->GetAlphaOverride(), step.alpha) << c.name << " at " << step.time;
            EXPECT_EQ(List().GetCount(), step.running ? 1u : 0u) << c.name << " at " << step.time;
        }
    }
}

TEST_F(AlphaEffectTest, APausedParentTimerFreezesTheFade)
{
    CTimer* parent = app.Timers().AttachTimer(L"scene", nullptr);
    const CBaseSceneObject::Ptr object = State(L"door", false);
    // At 300 ms of 1000 the fade stands at 0.3. The 500 ms of pause add nothing. Then 100 ms at a
    // rate of 2 add 200 ms, giving 500 / 1000 = 0.5.
    List().AddEffect(new CAlphaEffect(object, true, false, 1000, parent));
    SweepAt(300);
    parent->Pause(true);
    SweepAt(800);
    EXPECT_FLOAT_EQ(object->GetAlphaOverride(), 0.3f);
    parent->Pause(false);
    parent->SetK(2);
    SweepAt(900);
    EXPECT_FLOAT_EQ(object->GetAlphaOverride(), 0.5f);
    // The effect is cleared before its parent timer is destroyed.
    List().Clear();
    parent->Destroy();
}

TEST_F(AlphaEffectTest, AFadeCutShortPutsBackNoOverride)
{
    struct Case {
        const char* name;
        bool inList;  // cleared from the list, else its last reference dropped
    };
    for (const Case c : {Case{"cleared", true}, Case{"released", false}}) {
        app.Restart();
        const CBaseSceneObject::Ptr object = State(L"old", true);
        // A fade out of 500 ms reads 1 - 100 / 500 = 0.8 after 100 ms.
        EffectPtr effect(new CAlphaEffect(object, false, false, 500));
        if (c.inList) {
            List().AddEffect(effect);
            effect.reset();
            SweepAt(100);
        } else {
            // Held outside the list, the effect is updated by hand after the clock step.
            app.RunTo(100);
            effect->Update();
        }
        ASSERT_FLOAT_EQ(object->GetAlphaOverride(), 0.8f) << c.name;
        if (c.inList) {
            List().Clear();
        } else {
            effect.reset();
        }
        // A hidden state whose fade stopped midway is no longer drawn.
        EXPECT_EQ(object->GetAlphaOverride(), -1.0f) << c.name;
    }
}

TEST_F(AlphaEffectTest, AnEffectWithoutAnObjectWritesNothingAndLeaves)
{
    List().AddEffect(new CAlphaEffect(nullptr, true, true, 1000));
    SweepAt(10);
    EXPECT_EQ(List().GetCount(), 0u);
}

TEST_F(AlphaEffectTest, ItsTimerIsNotForScriptsToRemoveAndGoesWithTheEffect)
{
    // The parent timer is marked not owned, so only the effect's own timer under it can make
    // IsOwnedWithin true.
    CTimer* parent = app.Timers().AttachTimer(L"", nullptr);
    parent->SetOwned(false);  // as a timer a script attached
    const CBaseSceneObject::Ptr object = State(L"door", false);
    List().AddEffect(new CAlphaEffect(object, true, false, 100, parent));
    EXPECT_TRUE(app.Timers().IsOwnedWithin(parent));
    SweepAt(150);
    EXPECT_EQ(List().GetCount(), 0u);
    // Once the 100 ms fade has ended and been swept away, nothing owned is left under the parent.
    EXPECT_FALSE(app.Timers().IsOwnedWithin(parent));
    parent->Destroy();
}

TEST_F(AlphaEffectTest, OnceTheApplicationIsGoneTheTimerIsLeftAlone)
{
    const CBaseSceneObject::Ptr running = State(L"running", false);
    const CBaseSceneObject::Ptr held = State(L"held", false);
    List().AddEffect(new CAlphaEffect(running, true, false, 1000));
    EffectPtr effect(new CAlphaEffect(held, true, false, 1000));
    SweepAt(100);
    // This effect is outside the list, so it is updated once by hand and then outlives the timers.
    effect->Update();
    app.Kill();       // deletes every timer of its tree
    List().Update();  // no time left to fade in: the fade ends
    EXPECT_EQ(List().GetCount(), 0u);
    EXPECT_EQ(running->GetAlphaOverride(), -1.0f);
    effect.reset();
    EXPECT_EQ(held->GetAlphaOverride(), -1.0f);
}

// A group of states "a" (front), "b", "c" and "d" (back).
struct GroupCase {
    const char* name;
    std::vector<bool> hidden;  // front to back
    std::wstring current;
    // The fade duration in milliseconds given to SetCurrent. With 500, one 100 ms frame leaves a
    // fading-out state at 0.8.
    float time;
    std::vector<float> alphas;  // after one frame of 100 ms, front to back
};

TEST_F(AlphaEffectTest, SetCurrentFadesOnlyTheStatesItChangesAndHoldsTheFirstFade)
{
    // Only states whose hidden flag changes fade. The first fade, taken back to front, holds at 1,
    // and the others fade out. Unchanged states stay at -1. With no matching id, "a" is hidden
    // and, as the only change, holds at 1. A 0.01 ms fade is over within the frame, so every
    // override is back at -1.
    const GroupCase cases[] = {
        // Back to front: "c" fades in first (held opaque), then "a" fades out.
        {"fade", {false, true, true, true}, L"c", 500, {0.8f, -1, 1, -1}},
        {"shown already", {true, true, false, true}, L"c", 500, {-1, -1, -1, -1}},
        {"two shown", {false, false, true, true}, L"d", 500, {0.8f, 0.8f, -1, 1}},
        {"no such state", {false, true, true, true}, L"x", 500, {1, -1, -1, -1}},
        {"at once", {false, true, true, true}, L"c", 0.01f, {-1, -1, -1, -1}},
    };
    for (const GroupCase& c : cases) {
        app.Restart();
        CSceneGroup group;
        const wchar_t* const ids[] = {L"a", L"b", L"c", L"d"};
        // Inserting "d" first and "a" last gives the a, b, c, d child order the case tables list
        // front to back.
        for (int i = 3; i >= 0; --i) group.InsertChild(State(ids[i], c.hidden[i]), nullptr);
        group.SetCurrent(c.current, true, c.time, nullptr);
        SweepAt(100);
        std::vector<float> alphas;
        std::wstring shown;
        for (auto it = group.GetChilds(); !it.IsEnd(); it.Next()) {
            const CBaseSceneObject::Ptr& state = it.Get();
            alphas.push_back(state->GetAlphaOverride());
            if (!state->ReadObjectFlag(CBaseSceneObject::ObjectFlagHidden)) shown += state->GetIdRef();
        }
        EXPECT_EQ(alphas, c.alphas) << c.name;
        // An unknown id leaves no state shown.
        EXPECT_EQ(shown, c.current == L"x" ? L"" : c.current) << c.name;
        // The group's fades are cleared so they do not carry into the next case.
        List().Clear();
    }
}

}  // namespace
