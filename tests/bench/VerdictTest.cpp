#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "bench/Verdict.h"

using vorn::bench::Answer;
using vorn::bench::Judge;
using vorn::bench::Lines;
using vorn::bench::SplitFactor;
using vorn::bench::UnevenLoadFactor;
using vorn::bench::WallFactor;

namespace {

const char* Name(Answer answer)
{
    switch (answer) {
        case Answer::Met: return "met";
        case Answer::MachineSlow: return "machine slow";
        case Answer::EngineSlow: return "engine slow";
    }
    return "?";
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kFrame = 1000.0 / 60;

struct JudgeCase {
    double figure, limit, factor;
    bool atMost;
    Answer answer;
};

// A frame's time against one 60 Hz frame (at most), a ratio against its
// floor, and a rate against 0.7 (at least), on machines slower and faster
// than the reference.
TEST(BenchVerdict, JudgesEachFigureByTheEngineAndTheMachine)
{
    const JudgeCase cases[] = {
        {10.0, kFrame, 1.0, true, Answer::Met},
        {kFrame, kFrame, 1.0, true, Answer::Met},
        {10.0, kFrame, 3.0, true, Answer::Met},
        {10.0, kFrame, 0.5, true, Answer::Met},
        // The same machine as the reference: a miss is the engine's.
        {19.3, kFrame, 1.0, true, Answer::EngineSlow},
        // A machine a little faster than the reference.
        {19.3, kFrame, 0.95, true, Answer::EngineSlow},
        // A machine half as fast again: 19.3 ms here is 12.9 there.
        {19.3, kFrame, 1.5, true, Answer::MachineSlow},
        {24.9, kFrame, 1.5, true, Answer::MachineSlow},
        {25.1, kFrame, 1.5, true, Answer::EngineSlow},
        {40.0, kFrame, 1.5, true, Answer::EngineSlow},
        // A ratio of two sides run alike never blames the machine.
        {1.2, 1.15, 1.0, true, Answer::EngineSlow},
        {1.1, 1.15, 1.0, true, Answer::Met},
        // A factor not measured says nothing of the machine.
        {19.3, kFrame, 0.0, true, Answer::EngineSlow},
        {19.3, kFrame, -2.0, true, Answer::EngineSlow},
        {19.3, kFrame, kNaN, true, Answer::EngineSlow},
        // A figure that is not a number never holds.
        {kNaN, kFrame, 1.0, true, Answer::EngineSlow},
        {kNaN, kFrame, 3.0, true, Answer::EngineSlow},
        {kInfinity, kFrame, 3.0, true, Answer::EngineSlow},
        // All of a wall figure the machine's waits.
        {19.3, kFrame, kInfinity, true, Answer::MachineSlow},
        // Rates, at least 0.7.
        {0.8, 0.7, 1.0, false, Answer::Met},
        {0.5, 0.7, 1.0, false, Answer::EngineSlow},
        {0.5, 0.7, 1.5, false, Answer::MachineSlow},
        {0.5, 0.7, 1.2, false, Answer::EngineSlow},
        {0.5, 0.7, kNaN, false, Answer::EngineSlow},
        {kNaN, 0.7, 2.0, false, Answer::EngineSlow},
    };
    for (const JudgeCase& c : cases)
        EXPECT_STREQ(Name(Judge(c.figure, c.limit, c.factor, c.atMost)), Name(c.answer))
            << c.figure << (c.atMost ? " <= " : " >= ") << c.limit << " by factor " << c.factor;
}

struct WallCase {
    double wall, speed, machineWaits;
    Answer answer;
};

// A frame in wall time: the machine's waits for its processors, as the
// system counted them, are the machine's; what else the frame waits is the
// engine's, however fast the machine is.
TEST(BenchVerdict, CountsTheEnginesOwnWaitsInAWallFigure)
{
    const WallCase cases[] = {
        {12.0, 1.0, 0.0, Answer::Met},
        // An engine that waits 5 ms in a frame on a quiet machine as fast as
        // the reference: slow, not the machine.
        {19.3, 0.95, 0.0, Answer::EngineSlow},
        {19.3, 1.0, 1.0, Answer::EngineSlow},
        // The same frame with 5 ms of it spent waiting for processors.
        {19.3, 0.95, 5.0, Answer::MachineSlow},
        {19.3, 1.0, 2.7, Answer::MachineSlow},
        // A slow machine with no waits scales as processor time does.
        {19.3, 1.5, 0.0, Answer::MachineSlow},
        {30.0, 1.5, 0.0, Answer::EngineSlow},
        {30.0, 1.5, 6.0, Answer::MachineSlow},
        // Waits counted longer than the frame take all of it.
        {30.0, 1.0, 45.0, Answer::MachineSlow},
        // Waits not counted, or a speed not measured.
        {19.3, 1.0, -1.0, Answer::EngineSlow},
        {19.3, 1.0, kNaN, Answer::EngineSlow},
        {19.3, 0.0, 5.0, Answer::EngineSlow},
        {19.3, kNaN, 5.0, Answer::EngineSlow},
    };
    for (const WallCase& c : cases)
        EXPECT_STREQ(Name(Judge(c.wall, kFrame, WallFactor(c.wall, c.speed, c.machineWaits))), Name(c.answer))
            << c.wall << " ms wall at speed " << c.speed << " with " << c.machineWaits << " ms of the machine's waits";
}

struct SplitCase {
    double figure, limit, share;
    unsigned processors;
    bool atMost;
    Answer answer;
};

// A frame on several processors against one, judged by how the machine split
// plain work over the same processors: a split slower than 1 / n is the
// machine's part of the figure, no more.
TEST(BenchVerdict, TakesTheMachinesSplitOffABandedFigure)
{
    const SplitCase cases[] = {
        {0.58, 0.6, 0.55, 2, true, Answer::Met},
        // Processors that slow each other by a tenth when both work.
        {0.62, 0.6, 0.55, 2, true, Answer::MachineSlow},
        {0.66, 0.6, 0.55, 2, true, Answer::MachineSlow},
        {0.67, 0.6, 0.55, 2, true, Answer::EngineSlow},
        // A machine that splits plain work as well as idle processors do.
        {0.62, 0.6, 0.5, 2, true, Answer::EngineSlow},
        // Faster than ideal (caches of their own) excuses nothing.
        {0.62, 0.6, 0.45, 2, true, Answer::EngineSlow},
        // Four processors: the ideal is a quarter.
        {0.38, 0.35, 0.27, 4, true, Answer::EngineSlow},
        {0.38, 0.35, 0.28, 4, true, Answer::MachineSlow},
        // A rate against a frame in bands: SDL's time over ours.
        {4.8, 5.0, 0.55, 2, false, Answer::MachineSlow},
        {4.4, 5.0, 0.55, 2, false, Answer::EngineSlow},
        // A split not measured, or of one processor, says nothing.
        {0.62, 0.6, kNaN, 2, true, Answer::EngineSlow},
        {0.62, 0.6, 0.0, 2, true, Answer::EngineSlow},
        {0.62, 0.6, 0.55, 1, true, Answer::EngineSlow},
    };
    for (const SplitCase& c : cases)
        EXPECT_STREQ(Name(Judge(c.figure, c.limit, SplitFactor(c.share, c.processors), c.atMost)), Name(c.answer))
            << c.figure << " against " << c.limit << " with a split of " << c.share << " on " << c.processors;
}

struct UnevenCase {
    const char* name;
    double figure, limit;
    double oursTypical, oursQuiet, floorTypical, floorQuiet;  // medians and lower quartiles
    Answer answer;
};

// A ratio of two sides timed one after the other in processor time, judged
// by how much more the machine's load slowed the side held to the target
// than its floor from round to round: the ratio of their quiet times (the
// lower quartiles) is the engine's part.
TEST(BenchVerdict, TakesTheLoadThatSlowedOneSideMoreOffARatio)
{
    const UnevenCase cases[] = {
        {"a quiet machine", 1.15, 1.3, 6.9, 6.8, 6.0, 5.9, Answer::Met},
        {"builds on the other processors", 1.415, 1.3, 8.5, 7.0, 6.0, 5.9, Answer::MachineSlow},
        {"a load that came and went", 1.5, 1.3, 9.0, 7.0, 6.0, 6.0, Answer::MachineSlow},
        {"a slow engine on a busy machine", 1.9, 1.3, 11.4, 10.5, 6.0, 5.9, Answer::EngineSlow},
        {"a load that slowed both sides alike", 1.415, 1.3, 8.5, 7.0, 6.0, 4.94, Answer::EngineSlow},
        {"a load that slowed the floor more", 1.415, 1.3, 8.5, 8.4, 6.0, 5.0, Answer::EngineSlow},
        {"the loader on a busy machine", 1.71, 1.65, 43.6, 38.0, 25.4, 24.5, Answer::MachineSlow},
        {"a picture decoding 30 % slower", 1.85, 1.65, 50.0, 48.0, 27.0, 26.0, Answer::EngineSlow},
        {"no quiet time", 1.415, 1.3, 8.5, 0.0, 6.0, 5.9, Answer::EngineSlow},
        {"no quiet time of the floor", 1.415, 1.3, 8.5, 7.0, 6.0, 0.0, Answer::EngineSlow},
        {"no floor", 1.415, 1.3, 8.5, 7.0, 0.0, 0.0, Answer::EngineSlow},
        {"a time not measured", 1.415, 1.3, kNaN, 7.0, 6.0, 5.9, Answer::EngineSlow},
        {"a time without end", 1.415, 1.3, kInfinity, 7.0, 6.0, 5.9, Answer::EngineSlow},
        {"a figure not measured", kNaN, 1.3, 8.5, 7.0, 6.0, 5.9, Answer::EngineSlow},
    };
    for (const UnevenCase& c : cases)
        EXPECT_STREQ(
            Name(Judge(c.figure, c.limit, UnevenLoadFactor(c.oursTypical, c.oursQuiet, c.floorTypical, c.floorQuiet))),
            Name(c.answer))
            << c.name;
}

struct ExitCase {
    const char* name;
    std::vector<Answer> answers;
    bool smoke, failedCheck;
    int exitCode;
};

// Every line's answer reaches the benchmark's exit code.
TEST(BenchVerdict, FailsTheBenchmarkOnTheEnginesMiss)
{
    const ExitCase cases[] = {
        {"no line", {}, false, false, 0},
        {"every line met", {Answer::Met, Answer::Met}, false, false, 0},
        {"the machine slow", {Answer::Met, Answer::MachineSlow}, false, false, 0},
        {"the engine slow once", {Answer::Met, Answer::EngineSlow, Answer::MachineSlow}, false, false, 1},
        {"the engine slow last", {Answer::Met, Answer::EngineSlow}, false, false, 1},
        {"a check failed", {Answer::Met}, false, true, 1},
        {"a smoke run", {Answer::EngineSlow, Answer::Met}, true, false, 0},
        {"a smoke run's check", {Answer::EngineSlow}, true, true, 1},
    };
    for (const ExitCase& c : cases) {
        Lines lines;
        for (const Answer answer : c.answers) {
            const std::string words = lines.Say(answer, c.smoke);
            if (c.smoke) EXPECT_EQ(words, "(smoke run)") << c.name;
            else if (answer == Answer::EngineSlow) EXPECT_EQ(words, "NOT MET") << c.name;
            else EXPECT_EQ(words.substr(0, 3), "met") << c.name;
        }
        EXPECT_EQ(lines.ExitCode(c.failedCheck), c.exitCode) << c.name;
    }
}

}  // namespace
