// Writes the console's sound files (eight ring tones, the alarm, the stop click) as 8 kHz 16-bit
// mono PCM WAV.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 8000;
constexpr double kAmplitude = 0.35 * 32767;

using Samples = std::vector<std::int16_t>;

// A tone of one or two mixed frequencies with 5 ms ramps, so that cadence edges do not click.
void addTone(Samples& out, double f1, double f2, double seconds) {
    const int n = static_cast<int>(seconds * kRate);
    const int ramp = kRate / 200;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = std::sin(2 * std::numbers::pi * f1 * t);
        if (f2 > 0) v = 0.5 * (v + std::sin(2 * std::numbers::pi * f2 * t));
        const double edge =
            std::min({1.0, static_cast<double>(i) / ramp, static_cast<double>(n - i) / ramp});
        out.push_back(static_cast<std::int16_t>(kAmplitude * edge * v));
    }
}

void addSilence(Samples& out, double seconds) {
    out.insert(out.end(), static_cast<size_t>(seconds * kRate), 0);
}

struct RingPattern {
    double f1;
    double f2;
    std::vector<double> cadence;  // on, off, on, off, ... in seconds
};

// Eight tones that differ in pitch and in cadence, so that an operator can tell them apart.
const RingPattern kRings[8] = {
    {440, 480, {1.0, 1.0}},
    {400, 450, {0.4, 0.2, 0.4, 1.0}},
    {523, 659, {0.25, 0.25, 0.25, 0.25, 0.25, 0.75}},
    {600, 0, {0.8, 0.4}},
    {350, 440, {1.6, 0.8}},
    {784, 988, {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 1.0}},
    {660, 0, {0.5, 0.5}},
    {880, 1320, {0.2, 0.1, 0.6, 1.1}},
};

Samples ring(const RingPattern& p) {
    Samples s;
    for (size_t i = 0; i < p.cadence.size(); ++i) {
        if (i % 2 == 0)
            addTone(s, p.f1, p.f2, p.cadence[i]);
        else
            addSilence(s, p.cadence[i]);
    }
    return s;
}

// A two-pitch warble, unlike any ring tone.
Samples alarm() {
    Samples s;
    for (int i = 0; i < 4; ++i) {
        addTone(s, 950, 0, 0.25);
        addTone(s, 1400, 0, 0.25);
    }
    return s;
}

// A short decaying click.
Samples stopClick() {
    Samples s;
    const int n = kRate * 40 / 1000;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        s.push_back(static_cast<std::int16_t>(kAmplitude * std::exp(-t * 120) *
                                              std::sin(2 * std::numbers::pi * 1000 * t)));
    }
    return s;
}

void put32(std::ofstream& f, std::uint32_t v) {
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                       char((v >> 24) & 0xFF)};
    f.write(b, 4);
}
void put16(std::ofstream& f, std::uint16_t v) {
    const char b[2] = {char(v & 0xFF), char((v >> 8) & 0xFF)};
    f.write(b, 2);
}

bool writeWav(const std::string& path, const Samples& samples) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    f.write("RIFF", 4);
    put32(f, 36 + dataBytes);
    f.write("WAVEfmt ", 8);
    put32(f, 16);
    put16(f, 1);  // PCM
    put16(f, 1);  // mono
    put32(f, kRate);
    put32(f, kRate * 2);
    put16(f, 2);
    put16(f, 16);
    f.write("data", 4);
    put32(f, dataBytes);
    for (std::int16_t v : samples) put16(f, static_cast<std::uint16_t>(v));
    return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-sounds OUTPUT_DIR\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    bool ok = true;
    for (int i = 0; i < 8; ++i)
        ok &= writeWav(dir + "ring" + std::to_string(i + 1) + ".wav", ring(kRings[i]));
    // The overview screen asks for the eighth tone in capitals.
    ok &= writeWav(dir + "RING8.WAV", ring(kRings[7]));
    ok &= writeWav(dir + "alm.wav", alarm());
    ok &= writeWav(dir + "STOP.WAV", stopClick());
    ok &= writeWav(dir + "Stop.WAV", stopClick());
    if (!ok) std::fprintf(stderr, "make-sounds: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
