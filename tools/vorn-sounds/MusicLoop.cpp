#include "tools/vorn-sounds/MusicLoop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vorn::sounds {

namespace {

constexpr uint32_t kRate = 44100;
constexpr size_t kBeatFrames = 33075;  // 80 beats a minute
constexpr size_t kBarFrames = 4 * kBeatFrames;
constexpr size_t kBars = 4;
constexpr size_t kLoopFrames = kBars * kBarFrames;
constexpr size_t kEighthFrames = kBeatFrames / 2;
constexpr double kPi = 3.14159265358979323846;

double Seconds(size_t frames)
{
    return double(frames) / kRate;
}
size_t Frames(double seconds)
{
    return size_t(seconds * kRate + 0.5);
}
double NoteHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// The noise that excites the plucked strings: a fixed 32-bit LCG.
class Noise {
public:
    double Next()
    {
        m_State = m_State * 1664525u + 1013904223u;
        return double(m_State >> 8) / double(1u << 23) - 1.0;
    }

private:
    uint32_t m_State = 0x2545F491u;
};

// Two channels of the loop's length; what is added past the end lands at the start.
class LoopBus {
public:
    LoopBus() : m_Left(kLoopFrames, 0.0), m_Right(kLoopFrames, 0.0) {}

    void Add(size_t frame, double left, double right)
    {
        m_Left[frame % kLoopFrames] += left;
        m_Right[frame % kLoopFrames] += right;
    }
    double& Left(size_t frame) { return m_Left[frame]; }
    double& Right(size_t frame) { return m_Right[frame]; }

private:
    std::vector<double> m_Left, m_Right;
};

// Equal-power gains for a pan of -1 (left) .. 1 (right).
void PanGains(double pan, double& left, double& right)
{
    const double angle = (pan + 1.0) * kPi / 4.0;
    left = std::cos(angle);
    right = std::sin(angle);
}

// A raised-cosine rise from 0 to 1 over the given frames.
double Rise(size_t frame, size_t frames)
{
    return frame >= frames ? 1.0 : 0.5 - 0.5 * std::cos(kPi * double(frame) / double(frames));
}

struct Chord {
    int bass;
    int pad[4];
};

// Dmaj7, Bm7, Gmaj7, A add9: one bar each.
const Chord kChords[kBars] = {
    {38, {50, 57, 61, 66}},
    {35, {47, 54, 57, 62}},
    {43, {55, 59, 62, 66}},
    {45, {57, 61, 64, 71}},
};

// The melody in eighth notes, -1 a rest. The last note leads back into the first.
const int kMelody[kBars * 8] = {
    74, -1, 78, 81, 78, -1, 76, 74, 71, -1, 74, 78, 76, 74, -1, 71,
    71, 74, 79, -1, 78, -1, 74, 71, 73, -1, 76, 81, -1, 78, 76, 73,
};

// A soft tone: the fundamental with a little of the second and third harmonic.
double PadWave(double phase)
{
    return std::sin(phase) + 0.25 * std::sin(2 * phase) + 0.08 * std::sin(3 * phase);
}

// Each chord swells in over the bar and fades out over the next one; three
// slightly detuned oscillators per note spread it across the two sides.
void AddPad(LoopBus& bus)
{
    const size_t attack = Frames(0.9), release = Frames(1.8);
    const double gain = 0.045;
    for (size_t bar = 0; bar < kBars; ++bar)
        for (size_t voice = 0; voice < 4; ++voice) {
            const double hz = NoteHz(kChords[bar].pad[voice]);
            const double detune = std::pow(2.0, 6.0 / 1200.0);
            const double offset = 0.7 * double(voice);
            const size_t start = bar * kBarFrames;
            for (size_t i = 0; i < kBarFrames + release; ++i) {
                double envelope = Rise(i, attack);
                if (i >= kBarFrames) envelope *= 1.0 - Rise(i - kBarFrames, release);
                // A slow swell, four times a loop, so it too meets itself at the loop point.
                const double swell = 1.0 + 0.08 * std::sin(2 * kPi * Seconds((start + i) % kLoopFrames) / 3.0);
                const double t = Seconds(i);
                const double centre = PadWave(2 * kPi * hz * t + offset);
                const double low = PadWave(2 * kPi * hz / detune * t + offset + 1.3);
                const double high = PadWave(2 * kPi * hz * detune * t + offset + 2.1);
                const double level = gain * envelope * swell;
                bus.Add(start + i, level * (low + 0.6 * centre), level * (high + 0.6 * centre));
            }
        }
}

// The root on the first beat and the fifth on the third, each a soft thump that rings out.
void AddBass(LoopBus& bus)
{
    const size_t attack = Frames(0.012), length = Frames(1.5), fade = Frames(0.2);
    for (size_t bar = 0; bar < kBars; ++bar)
        for (int half = 0; half < 2; ++half) {
            const double hz = NoteHz(kChords[bar].bass + (half == 0 ? 0 : 7));
            const size_t start = bar * kBarFrames + size_t(half) * 2 * kBeatFrames;
            for (size_t i = 0; i < length; ++i) {
                const double t = Seconds(i);
                double envelope = Rise(i, attack) * std::exp(-t / 0.8);
                if (i + fade > length) envelope *= 1.0 - Rise(i + fade - length, fade);
                const double phase = 2 * kPi * hz * t;
                const double value = 0.2 * envelope * (std::sin(phase) + 0.3 * std::sin(2 * phase));
                bus.Add(start + i, value, value);
            }
        }
}

// Plucked strings (a delay line of one period, fed back through a two-tap
// average), panned a little left and right in turn.
void AddMelody(LoopBus& bus)
{
    Noise noise;
    const size_t length = Frames(1.8), fade = Frames(0.08);
    for (size_t step = 0; step < kBars * 8; ++step) {
        if (kMelody[step] < 0) continue;
        const double velocity = step % 2 == 0 ? 0.32 : 0.24;
        double left, right;
        PanGains(step % 2 == 0 ? -0.2 : 0.3, left, right);
        // The averaging adds half a frame to the period.
        const size_t period = size_t(std::lround(kRate / NoteHz(kMelody[step]) - 0.5));
        std::vector<double> line(period);
        double previous = 0.0;
        for (double& sample : line) {
            const double value = noise.Next();
            sample = 0.5 * (value + previous);
            previous = value;
        }
        const size_t start = step * kEighthFrames;
        for (size_t i = 0; i < length; ++i) {
            const size_t at = i % period;
            double value = line[at];
            line[at] = 0.996 * 0.5 * (line[at] + line[(at + 1) % period]);
            if (i + fade > length) value *= 1.0 - Rise(i + fade - length, fade);
            value *= velocity;
            bus.Add(start + i, left * value, right * value);
        }
    }
}

// A ping-pong echo a dotted eighth behind. It runs over the loop twice and
// keeps the second pass, so the echoes of the last notes sound at the start.
void AddEcho(LoopBus& dry, LoopBus& mix)
{
    const size_t delay = 3 * kEighthFrames / 2;
    const double feedback = 0.35, wet = 0.3;
    std::vector<double> first(delay, 0.0), second(delay, 0.0);
    size_t at = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < kLoopFrames; ++i) {
            const double a = first[at], b = second[at];
            first[at] = 0.5 * (dry.Left(i) + dry.Right(i)) + feedback * b;
            second[at] = feedback * a;
            at = (at + 1) % delay;
            if (pass == 1) mix.Add(i, dry.Left(i) + wet * a, dry.Right(i) + wet * b);
        }
}

}  // namespace

SoundBuffer ComposeMusicLoop()
{
    LoopBus mix, melody;
    AddPad(mix);
    AddBass(mix);
    AddMelody(melody);
    AddEcho(melody, mix);

    double peak = 0.0;
    for (size_t i = 0; i < kLoopFrames; ++i) peak = std::max({peak, std::fabs(mix.Left(i)), std::fabs(mix.Right(i))});
    // Three decibels below full scale leaves room for the encoder's ripple.
    const double scale = peak > 0.0 ? 0.7 / peak : 0.0;
    SoundBuffer sound;
    sound.rate = kRate;
    sound.channels = 2;
    sound.samples.reserve(2 * kLoopFrames);
    for (size_t i = 0; i < kLoopFrames; ++i) {
        sound.samples.push_back(float(mix.Left(i) * scale));
        sound.samples.push_back(float(mix.Right(i) * scale));
    }
    return sound;
}

}  // namespace vorn::sounds
