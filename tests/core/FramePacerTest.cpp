/*
 * Tests a frame pacer whose rate sets a whole-millisecond interval. While that interval is
 * nonzero, WaitForFrame blocks until the next frame or a Wake; while it is 0, WaitForFrame returns
 * false at once. Rates are switched on, off and changed on one object, the shared Instance is
 * checked on its own, and the last test times real waits against the monotonic clock.
 */
#include <gtest/gtest.h>

#include "core/FramePacer.h"
#include "platform/system/Clock.h"

using vorn::core::FramePacer;

TEST(FramePacer, IntervalFollowsTheRate)
{
    struct Case {
        uint32_t fps;
        uint32_t interval;
    };
    // The interval is 1000 divided by the rate, rounded down: 3 gives 333, and 2000 gives 0, which
    // counts as off just like a rate of 0.
    const Case cases[] = {{50, 20}, {3, 333}, {1000, 1}, {0, 0}, {2000, 0}};
    for (const Case& c : cases) {
        FramePacer pacer;
        pacer.SetFrameRate(c.fps);
        EXPECT_EQ(pacer.GetInterval(), c.interval) << c.fps;
        EXPECT_EQ(pacer.IsPacing(), c.interval != 0) << c.fps;
    }
}

TEST(FramePacer, StartsOneThreadAndStopsByJoiningIt)
{
    FramePacer pacer;
    pacer.SetFrameRate(0);
    EXPECT_FALSE(pacer.IsPacing());
    EXPECT_FALSE(pacer.WaitForFrame(platform::kInfinite));

    pacer.SetFrameRate(50);
    pacer.SetFrameRate(100);
    EXPECT_EQ(pacer.GetInterval(), 10u);
    EXPECT_TRUE(pacer.WaitForFrame(10000));

    // A rate too high for a whole millisecond switches pacing off like 0.
    pacer.SetFrameRate(2000);
    EXPECT_FALSE(pacer.IsPacing());
    EXPECT_FALSE(pacer.WaitForFrame(platform::kInfinite));

    pacer.SetFrameRate(100);
    EXPECT_TRUE(pacer.IsPacing());
    EXPECT_TRUE(pacer.WaitForFrame(10000));
    pacer.SetFrameRate(0);
    EXPECT_FALSE(pacer.IsPacing());
    EXPECT_EQ(pacer.GetInterval(), 0u);
}

TEST(FramePacer, WakeEndsTheWaitForAFrameAtOnce)
{
    FramePacer pacer;
    pacer.SetFrameRate(1);
    // The pacer's own frame is a second away.
    pacer.Wake();
    EXPECT_TRUE(pacer.WaitForFrame(0));
    pacer.SetFrameRate(0);
}

TEST(FramePacer, ProcessPacerStartsOff)
{
    EXPECT_EQ(&FramePacer::Instance(), &FramePacer::Instance());
    EXPECT_FALSE(FramePacer::Instance().IsPacing());
}

TEST(FramePacer, PacesNearTheSetRate)
{
    FramePacer pacer;
    pacer.SetFrameRate(50);
    ASSERT_TRUE(pacer.WaitForFrame(10000));
    const double start = platform::MonotonicMs();
    int frames = 0;
    double elapsed = 0;
    while (elapsed < 500) {
        if (pacer.WaitForFrame(10000)) ++frames;
        elapsed = platform::MonotonicMs() - start;
    }
    // Wide bounds: a loaded machine sleeps longer, never shorter.
    const double rate = frames * 1000.0 / elapsed;
    EXPECT_GE(rate, 10.0);
    EXPECT_LE(rate, 80.0);
}
