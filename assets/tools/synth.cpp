// Synthesises the game's sound effects as 16-bit PCM mono 44.1 kHz WAV files.
//
//   dolve_synth <sound> <out.wav>
//
// Every sound is built from sines and seeded noise, so the output is the same
// on every build. Each one starts and ends on silence (no clicks) and is
// normalised to a peak well below full scale.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string_view>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kTau = 2.0 * std::numbers::pi;

using Samples = std::vector<double>;

Samples silence(double seconds) { return Samples(static_cast<size_t>(seconds * kRate), 0.0); }

double timeAt(size_t i) { return static_cast<double>(i) / kRate; }

// Deterministic white noise in [-1, 1].
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  double next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  uint32_t state_;
};

// Smooth 0 -> 1 ramp over [0, 1].
double smoothStep(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return 0.5 - 0.5 * std::cos(std::numbers::pi * x);
}

// Fades the first and last stretch of a sound so it starts and ends at zero.
void fadeEnds(Samples& s, double attack, double release) {
  const double length = timeAt(s.size() - 1);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = timeAt(i);
    s[i] *= smoothStep(t / attack) * smoothStep((length - t) / release);
  }
}

void normalise(Samples& s, double peak) {
  double loudest = 0.0;
  for (double v : s) loudest = std::max(loudest, std::abs(v));
  if (loudest > 0.0)
    for (double& v : s) v *= peak / loudest;
}

// A short decaying tone starting at `start`, added into `s`.
void addPing(Samples& s, double start, double freq, double amp, double decay, double harmonic2 = 0.0,
             double harmonic3 = 0.0) {
  const auto first = static_cast<size_t>(start * kRate);
  for (size_t i = first; i < s.size(); ++i) {
    const double t = timeAt(i - first);
    const double env = smoothStep(t / 0.003) * std::exp(-t / decay);
    const double ph = kTau * freq * t;
    s[i] += amp * env * (std::sin(ph) + harmonic2 * std::sin(2.0 * ph) + harmonic3 * std::sin(3.0 * ph));
  }
}

// Soft UI click: a quick falling blip with a breath of filtered noise.
Samples click() {
  Samples s = silence(0.040);
  Noise noise(0x1234u);
  double phase = 0.0;
  double low = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = timeAt(i);
    const double freq = 1200.0 + 900.0 * std::exp(-t / 0.004);
    phase += kTau * freq / kRate;
    low += 0.25 * (noise.next() - low);
    s[i] = std::sin(phase) * std::exp(-t / 0.007) + 0.35 * low * std::exp(-t / 0.003);
  }
  fadeEnds(s, 0.0008, 0.010);
  normalise(s, 0.35);
  return s;
}

// Power-up awarded: a bright rising C major arpeggio.
Samples bonus() {
  Samples s = silence(0.400);
  const double notes[] = {1046.5, 1318.5, 1568.0, 2093.0};
  for (int n = 0; n < 4; ++n) addPing(s, 0.060 * n, notes[n], 1.0, 0.110, 0.30, 0.12);
  // A faint octave shimmer on the top note.
  addPing(s, 0.180, 4186.0, 0.18, 0.080);
  fadeEnds(s, 0.001, 0.050);
  normalise(s, 0.5);
  return s;
}

// New blocks pop in: a round sine bloop that rises quickly in pitch.
Samples bloop() {
  Samples s = silence(0.150);
  const double length = timeAt(s.size() - 1);
  double phase = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = timeAt(i);
    const double rise = std::min(t / 0.070, 1.0);
    const double freq = 260.0 * std::pow(3.0, smoothStep(rise));
    phase += kTau * freq / kRate;
    const double tail = 1.0 - t / length;
    s[i] = (std::sin(phase) + 0.12 * std::sin(2.0 * phase)) * tail * tail;
  }
  fadeEnds(s, 0.004, 0.010);
  normalise(s, 0.5);
  return s;
}

// Power-up used: a noise whoosh sweeping upwards, a rising tone under it, and
// sparkles near the top.
Samples extend() {
  Samples s = silence(0.350);
  const double length = timeAt(s.size() - 1);
  Noise noise(0xBEEFu);
  double low = 0.0;
  double band = 0.0;
  double phase = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = timeAt(i);
    const double x = t / length;
    // State-variable band-pass with its centre sweeping 500 Hz -> 5 kHz.
    const double centre = 500.0 * std::pow(10.0, x);
    const double f = 2.0 * std::sin(std::numbers::pi * centre / kRate);
    const double q = 0.6;
    const double high = noise.next() - low - q * band;
    band += f * high;
    low += f * band;
    const double toneFreq = 400.0 * std::pow(4.0, x);
    phase += kTau * toneFreq / kRate;
    const double env = std::pow(std::sin(std::numbers::pi * x), 1.5);
    s[i] = env * (0.9 * band + 0.25 * std::sin(phase));
  }
  Noise pick(0x5EEDu);
  for (double start = 0.140; start < 0.300; start += 0.022) {
    const double freq = 3200.0 + 2800.0 * (0.5 + 0.5 * pick.next());
    addPing(s, start, freq, 0.22, 0.014);
  }
  fadeEnds(s, 0.002, 0.030);
  normalise(s, 0.5);
  return s;
}

// Level up: a clear bell with a decaying octave and a few inharmonic partials.
Samples ding() {
  Samples s = silence(0.600);
  struct Partial {
    double ratio, amp, decay;
  };
  const Partial partials[] = {{1.00, 1.00, 0.300}, {2.00, 0.40, 0.160}, {2.76, 0.18, 0.080}, {5.40, 0.08, 0.030}};
  for (const Partial& p : partials) addPing(s, 0.0, 1318.5 * p.ratio, p.amp, p.decay);
  fadeEnds(s, 0.0015, 0.080);
  normalise(s, 0.5);
  return s;
}

void put16(std::ofstream& out, uint16_t v) {
  const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  out.write(b, 2);
}

void put32(std::ofstream& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v & 0xFFFF));
  put16(out, static_cast<uint16_t>(v >> 16));
}

bool writeWav(const char* path, const Samples& s) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  const auto dataBytes = static_cast<uint32_t>(s.size() * 2);
  out.write("RIFF", 4);
  put32(out, 36 + dataBytes);
  out.write("WAVEfmt ", 8);
  put32(out, 16);         // fmt chunk size
  put16(out, 1);          // PCM
  put16(out, 1);          // mono
  put32(out, kRate);      // sample rate
  put32(out, kRate * 2);  // bytes per second
  put16(out, 2);          // bytes per frame
  put16(out, 16);         // bits per sample
  out.write("data", 4);
  put32(out, dataBytes);
  for (double v : s) {
    const long q = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
    put16(out, static_cast<uint16_t>(static_cast<int16_t>(q)));
  }
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <sound> <out.wav>\n", argv[0]);
    return 2;
  }
  const std::string_view name = argv[1];
  Samples s;
  if (name == "sfx_click2")
    s = click();
  else if (name == "sfx_bonus")
    s = bonus();
  else if (name == "sfx_bloop")
    s = bloop();
  else if (name == "sfx_extend4")
    s = extend();
  else if (name == "sfx_ding2")
    s = ding();
  else {
    std::fprintf(stderr, "%s: unknown sound '%s'\n", argv[0], argv[1]);
    return 2;
  }
  if (!writeWav(argv[2], s)) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  return 0;
}
