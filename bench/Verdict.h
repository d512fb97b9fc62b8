// How a benchmark line is judged, apart from any measuring: whether its
// figure meets its target, and when it does not, whether the engine or the
// machine is slow.
#pragma once

#include <cmath>

namespace vorn::bench {

enum class Answer {
    Met,
    // The figure misses, but the engine's part of it, scaled to the
    // reference machine, holds.
    MachineSlow,
    // The figure misses, and so does the engine's part: the line fails.
    EngineSlow,
};

// A figure against its limit (at most, or at least for a rate). factor is
// how many times the reference machine's time this machine took over the
// figure for the same work: the engine's part of a time is the figure over
// it, of a rate the figure times it. A ratio of two sides run alike has the
// factor 1. A figure that is not a number never holds, and a factor that was
// not measured (not a positive number) says nothing of the machine.
inline Answer Judge(double figure, double limit, double factor, bool atMost = true)
{
    const auto holds = [&](double value) { return !std::isnan(value) && (atMost ? value <= limit : value >= limit); };
    if (holds(figure)) return Answer::Met;
    if (!(factor > 0) || std::isnan(figure)) return Answer::EngineSlow;
    return holds(atMost ? figure / factor : figure * factor) ? Answer::MachineSlow : Answer::EngineSlow;
}

// The factor of a figure in wall time: speed is the machine's factor on
// plain work in processor time, and machineWaits the part of the figure
// its threads spent runnable but waiting for a processor, as the system
// measured it. The engine's part is what is left, at the machine's speed:
// the engine's own waits (a wake-up, a hand-over, a sleep) stay in it.
inline double WallFactor(double figure, double speed, double machineWaits)
{
    if (!(speed > 0) || !(figure > 0)) return speed;
    const double waits = machineWaits > 0 ? std::fmin(machineWaits, figure) : 0;
    const double enginePart = (figure - waits) / speed;
    return enginePart > 0 ? figure / enginePart : HUGE_VAL;
}

// The factor of a figure on several processors drawn against one: share is
// how the machine itself split plain work over the same processors at the
// same time (the wall time of the work cut in one part per processor, all
// drawn at once, over the whole on one of them alone), which is 1 / n on
// idle processors of their own. Processors that slow each other when all
// work (shared caches, memory bandwidth) or that others' work takes from the
// split give more: the figure is the machine's to that extent. A split no
// slower than ideal, or one not measured, says nothing of the machine.
inline double SplitFactor(double share, unsigned processors)
{
    if (!(share > 0) || processors < 2) return 1;
    return std::fmax(1.0, share * processors);
}

// The factor of a ratio of two sides timed in processor time one after the
// other, on a machine whose load slows work more at some moments than at
// others (others' work in the caches and memory a processor shares, a host's
// processors shared among its guests). Each side's typical time (its median
// over the rounds) over its quiet time (its lower quartile: the rounds the
// load slowed least) is how much the load slowed it; the side held to the
// target's over its floor's is how much more the load slowed that side, as
// it slows one with more memory work of its own more. The ratio is the
// machine's by that much, and what is left is the ratio of the sides' quiet
// times. Sides the load slowed alike, or not measured, say nothing.
inline double UnevenLoadFactor(double oursTypical, double oursQuiet, double floorTypical, double floorQuiet)
{
    const double ours = oursTypical / oursQuiet, floor = floorTypical / floorQuiet;
    if (!(oursQuiet > 0) || !(floorQuiet > 0) || !std::isfinite(ours) || !std::isfinite(floor) || !(floor > 0))
        return 1;
    return std::fmax(1.0, ours / floor);
}

// The lines a benchmark printed and what its exit code says of them: a line
// missed by the engine fails the benchmark; a smoke run's figures count for
// nothing.
class Lines {
public:
    // The words that end a line, counting the engine's miss.
    const char* Say(Answer answer, bool smoke)
    {
        if (smoke) return "(smoke run)";
        switch (answer) {
            case Answer::Met: return "met";
            case Answer::MachineSlow: return "met: the machine is slow or busy, not the engine";
            case Answer::EngineSlow: break;
        }
        ++m_Missed;
        return "NOT MET";
    }
    int Missed() const { return m_Missed; }
    // 1 once a check failed or a line was missed by the engine.
    int ExitCode(bool failedCheck) const { return failedCheck || m_Missed > 0 ? 1 : 0; }

private:
    int m_Missed = 0;
};

}  // namespace vorn::bench
