/*
 * Tests the animation core of CClipObject through TestClipObject, which only stores what it is
 * given. The cases cover how the timer's time maps to animation time for each type and direction,
 * which key span a time falls in, and how colour, flip, angle and path coefficient are
 * interpolated. They also check key insertion and deletion, the timer driven by AnimTest's 20 ms
 * StepFrames, copying, and destruction after the application is gone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "anim/PathObject.h"
#include "core/Timer.h"
#include "tests/anim/AnimFixture.h"

using vorn::graphics::Color;
using vorn::misc::Vector;
using vorn::misc::anim::CClipObject;
using vorn::misc::anim::CClipObjectState;
using vorn::misc::anim::CPathObject;
using vorn::test::AnimTest;
using vorn::test::TestClipObject;

namespace {

// A state that differs only in x, with y always 0, plus the colour, flip, angle and coefficient a
// case needs.
CClipObjectState StateAt(float x, const Color& color = Color(), int flip = 0, float angle = 0, float coef = 0)
{
    CClipObjectState state;
    state.Pos = Vector<float>(x, 0);
    state.Color = color;
    state.FlipFlags = flip;
    state.Angle = angle;
    state.Coef = coef;
    return state;
}

}  // namespace

using AnimatedObject = AnimTest;

// Keys at 0 and 1000 make a span of 1000. Loop forward wraps, so 1001 gives 1; loop backward
// counts down, so 999 gives 1. Ping-pong runs back after 1000, so 1500 gives 500. Once clamps, so
// 5000 gives 1000 and -30 gives 0, and once backward turns 300 into 700. Type -1 gives 0.
TEST_F(AnimatedObject, AnimationTimeFollowsTypeAndDirection)
{
    struct Case {
        int type;
        int direction;
        int timer;
        int expected;
    };
    const Case cases[] = {
        {1, 0, 0, 0},       {1, 0, 999, 999},   {1, 0, 1000, 1000}, {1, 0, 1001, 1},    {1, 0, 2000, 1000},
        {1, 1, 0, 1000},    {1, 1, 999, 1},     {1, 1, 1000, 0},    {1, 1, 1001, 999},  {1, 1, 2000, 0},
        {2, 0, 500, 500},   {2, 0, 1000, 1000}, {2, 0, 1500, 500},  {2, 0, 2000, 0},    {2, 0, 2500, 500},
        {2, 1, 500, 500},   {2, 1, 1000, 0},    {2, 1, 1500, 500},  {2, 1, 2000, 1000}, {2, 1, 2500, 500},
        {0, 0, 5000, 1000}, {0, 0, 400, 400},   {0, 0, -30, 0},     {0, 1, 5000, 0},    {0, 1, 300, 700},
        {-1, 0, 500, 0},
    };
    for (const Case& c : cases) {
        TestClipObject object;
        object.InsertKeyState(0, false, StateAt(0), false);
        object.InsertKeyState(1000, false, StateAt(10), false);
        object.SetAnimationType(c.type);
        object.SetAnimationDirection(c.direction);
        object.SetTime(c.timer, false);
        EXPECT_EQ(object.GetTime(), c.expected)
            << "type " << c.type << " direction " << c.direction << " timer " << c.timer;
    }
}

// With no keys, SetTime and UpdateStateAtTime leave the time, the last time, the timer and the
// period at 0, and the position stays as set.
TEST_F(AnimatedObject, WithoutKeysTimeIsZeroAndNothingChanges)
{
    TestClipObject object;
    object.SetPosition(Vector<float>(7, 7));
    object.SetTime(500, true);
    object.UpdateStateAtTime(300);
    EXPECT_EQ(object.GetTime(), 0);
    EXPECT_EQ(object.GetLastTime(), 0);
    EXPECT_EQ(object.GetPos(), Vector<float>(7, 7));
    EXPECT_EQ(object.GetTimer()->GetTime(), 0);
    EXPECT_EQ(object.GetPeriodTime(), 0);
}

// Before 200 and from 1000 on, the last key's x of 60 shows. The key at 200 is held, so 10 lasts
// until 600. From 600 the value runs toward 60: 800 gives 20 + 0.5 * 40 = 40 and 999 gives 20 +
// 399/400 * 40 = 59.9. GetLastTime records the time given.
TEST_F(AnimatedObject, StateAtTimeTakesTheSpanStartingAtOrBeforeIt)
{
    TestClipObject object;
    object.InsertKeyState(200, false, StateAt(10), false);
    object.InsertKeyState(600, true, StateAt(20), false);
    object.InsertKeyState(1000, false, StateAt(60), false);
    struct Case {
        int time;
        float x;
    };
    // Before the first key and at or after the last the last key shows; a held key jumps at the next.
    const Case cases[] = {{0, 60},   {199, 60}, {200, 10},    {400, 10},  {599, 10},
                          {600, 20}, {800, 40}, {999, 59.9f}, {1000, 60}, {1200, 60}};
    for (const Case& c : cases) {
        object.UpdateStateAtTime(c.time);
        EXPECT_NEAR(object.GetPos().X, c.x, 1e-3) << c.time;
        EXPECT_EQ(object.GetLastTime(), c.time);
    }
}

// Colour channels are truncated: half of (255,100,3,10) is (127,50,1,5), and at 550, 10 - 0.55 *
// 10 = 4.5 becomes 4. Channels of -50 and 300 come out as 0 and 255. The from-key's flip holds at
// 998 and the to-key's shows at 999. Angles interpolate linearly: 0.999 * 6 = 5.994.
TEST_F(AnimatedObject, InterpolationTruncatesColoursAndFlipsAtTheEndOfTheSpan)
{
    struct Case {
        Color from, to;
        int fromFlip, toFlip;
        float fromAngle, toAngle;
        int time;  // of 1000
        Color color;
        int flip;
        float angle;
    };
    const Case cases[] = {
        {Color(0, 0, 0, 0), Color(255, 100, 3, 10), 0, 1, 0, 6, 500, Color(127, 50, 1, 5), 0, 3},
        {Color(10, 10, 10, 10), Color(0, 0, 0, 0), 0, 1, 0, 6, 550, Color(4, 4, 4, 4), 0, 3.3f},
        {Color(-50, 300, 0, 0), Color(-50, 300, 0, 0), 0, 3, 0, 6, 998, Color(0, 255, 0, 0), 0, 5.988f},
        {Color(0, 0, 0, 0), Color(0, 0, 0, 0), 0, 3, 0, 6, 999, Color(0, 0, 0, 0), 3, 5.994f},
        {Color(0, 0, 0, 0), Color(0, 0, 0, 0), 2, 1, 6, 0, 250, Color(0, 0, 0, 0), 2, 4.5f},
    };
    for (const Case& c : cases) {
        TestClipObject object;
        object.InsertKeyState(0, true, StateAt(0, c.from, c.fromFlip, c.fromAngle), false);
        object.InsertKeyState(1000, true, StateAt(0, c.to, c.toFlip, c.toAngle), false);
        object.UpdateStateAtTime(c.time);
        const Color color = object.GetColor();
        EXPECT_EQ(color, c.color) << c.time << ": " << color.Red << " " << color.Green << " " << color.Blue << " "
                                  << color.Alpha;
        EXPECT_EQ(object.GetFlipFlags(), c.flip) << c.time;
        EXPECT_NEAR(object.GetAngle(), c.angle, 1e-4) << c.time;
    }
}

TEST_F(AnimatedObject, CoefGoesTheShortWayRoundUnlessThePathIsOpen)
{
    CPathObject open;
    open.SetClosed(false);
    CPathObject closed;
    struct Case {
        float from, to, coef;
        CPathObject* path;
        float expected;
    };
    const Case cases[] = {
        {0.9f, 0.1f, 0, nullptr, 0.9f},    {0.9f, 0.1f, 0.25f, nullptr, 0.95f},
        {0.9f, 0.1f, 0.5f, nullptr, 1.0f}, {0.9f, 0.1f, 0.75f, nullptr, 0.05f},
        {0.9f, 0.1f, 1, nullptr, 0.1f},    {0.9f, 0.1f, 0.75f, &closed, 0.05f},
        {0.9f, 0.1f, 0.5f, &open, 0.5f},   {0.1f, 0.9f, 0.5f, nullptr, 1.0f},
        {0.2f, 0.4f, 0.5f, nullptr, 0.3f}, {-0.25f, 0.75f, 0.5f, nullptr, 0.75f},
        {2.5f, 0.5f, 1, nullptr, 0.5f},    {1.0005f, 1.0005f, 0, &open, 1.0005f},
        {0.5f, 0.5f, 0.5f, nullptr, 0.5f},
    };
    for (const Case& c : cases) {
        TestClipObject object;
        object.SetPath(c.path);
        EXPECT_NEAR(object.InterpolateCoef(c.from, c.to, c.coef), c.expected, 1e-5)
            << c.from << " -> " << c.to << " at " << c.coef << (c.path == &open ? " open" : "");
    }
}

// A duplicate time returns false without replacing the key, which keeps x 5. Deleting through
// another object's key returns false. Out-of-range type 3 and direction 2 fall back to once and
// forward. Ping-pong over keys 0 and 1000 has a period of 2000.
TEST_F(AnimatedObject, KeysInsertSortedAndDeleteOnlyTheirOwnRecord)
{
    TestClipObject object, other;
    EXPECT_TRUE(object.InsertKeyState(0, false, StateAt(0), false));
    EXPECT_TRUE(object.InsertKeyState(1000, false, StateAt(10), false));
    EXPECT_TRUE(object.InsertKeyState(500, true, StateAt(5), false));
    EXPECT_FALSE(object.InsertKeyState(500, false, StateAt(99), false));
    std::string order;
    for (auto it = object.GetKeyStates(); !it.IsEnd(); it.Next()) order += std::to_string(it.Get().Time) + " ";
    EXPECT_EQ(order, "0 500 1000 ");
    EXPECT_EQ(object.FindKeyState(500)->State.Pos.X, 5);
    EXPECT_EQ(object.FindKeyState(501), nullptr);

    other.InsertKeyState(500, true, StateAt(5), false);
    EXPECT_FALSE(object.DeleteKeyState(*other.FindKeyState(500), false));
    EXPECT_EQ(object.EnumKeyStates(), 3);
    EXPECT_TRUE(object.DeleteKeyState(*object.FindKeyState(500), true));
    EXPECT_EQ(object.EnumKeyStates(), 2);

    object.SetAnimationType(3);
    object.SetAnimationDirection(2);
    EXPECT_EQ(object.GetAnimationType(), CClipObject::AnimationTypeOnce);
    EXPECT_EQ(object.GetAnimationDirection(), CClipObject::AnimationDirectionForward);
    object.SetAnimationType(2);
    EXPECT_EQ(object.GetPeriodTime(), 2000);
}

// Each frame adds 20 ms, so five frames give 100, and a second Play does not speed the timer up.
// After one more frame the time is 120, and UpdateState puts x at 120 / 1000 * 100 = 12. The copy
// gets its own timer and its own keys.
TEST_F(AnimatedObject, TimerRunsOnlyWhilePlaying)
{
    TestClipObject object;
    object.InsertKeyState(0, true, StateAt(0), false);
    object.InsertKeyState(1000, false, StateAt(100), false);
    EXPECT_EQ(object.GetAnimationState(), CClipObject::AnimationStateStoped);
    StepFrames(3);
    EXPECT_EQ(object.GetTime(), 0);
    object.Play();
    object.Play();
    StepFrames(5);
    EXPECT_EQ(object.GetTime(), 100);
    object.Pause();
    StepFrames(5);
    EXPECT_EQ(object.GetTime(), 100);
    EXPECT_EQ(object.GetAnimationState(), CClipObject::AnimationStatePaused);
    object.Play();
    StepFrames(1);
    EXPECT_EQ(object.GetTime(), 120);
    object.UpdateState();
    EXPECT_NEAR(object.GetPos().X, 12, 1e-4);

    object.Stop();
    EXPECT_EQ(object.GetTime(), 0);
    EXPECT_NEAR(object.GetPos().X, 12, 1e-4) << "Stop applies no state";
    EXPECT_TRUE(object.GetTimer()->IsPaused());

    TestClipObject copy(object);
    ASSERT_NE(copy.GetTimer(), nullptr);
    EXPECT_NE(copy.GetTimer(), object.GetTimer());
    EXPECT_EQ(copy.EnumKeyStates(), 2);
    object.ClearKeyStates();
    EXPECT_EQ(object.EnumKeyStates(), 0);
    EXPECT_EQ(copy.EnumKeyStates(), 2);
}

// The second AnimApp makes itself the application, so the new object's timer belongs to that
// application's time manager.
TEST_F(AnimatedObject, DestructionAfterTheApplicationIsGoneTouchesNoTimer)
{
    auto other = std::make_unique<vorn::test::AnimApp>();
    auto object = std::make_unique<TestClipObject>();
    ASSERT_NE(object->GetTimer(), nullptr);
    other.reset();  // its time manager deletes the object's timer
    object.reset();
    // The second application's destructor cleared the current application; the fixture's app is
    // made current again for the teardown that follows.
    vorn::core::SetApplication(&app);
}
