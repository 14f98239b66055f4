// make_sounds OUTDIR: synthesises the game's own short sounds as 16-bit mono WAV files, so the
// build ships sounds nobody else owns. Deterministic: the same bytes on every build.
//
//   bell.wav    the school bell: a struck bell, rung by its clapper
//   jingle.wav  the start jingle: a bright rising arpeggio with a sparkle on top
//   dance.wav   the dance track: eight bars at 120 bpm with a sing-along tune, looping without a seam
//   pop.wav     a dance hit: a bubble pop and a little chime
//   countin.wav the dance battle's start: three ticks and a bright "go" chord, five seconds long
//   coin.wav    the coin blip: two quick square-wave notes
//   click.wav   the button click: a short soft tick
//   beep.wav    the race countdown's 3, 2, 1: a short round beep
//   go.wav      the race countdown's GO: the beep an octave up, twice
//   spin.wav    the prize wheel: a ratchet ticking fast, then slower and slower, and a little chime
//   shutter.wav the photo camera: a soft two-part click and a little sparkle for the flash
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

// A tiny LCG: noise must not change between builds or machines.
struct Noise {
  uint32_t state = 12345;
  double Next() {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 24) * 2.0 - 1.0;
  }
};

double Note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

size_t At(double seconds) { return size_t(std::lround(seconds * kRate)); }

void Grow(Samples& s, size_t n) {
  if (s.size() < n) s.resize(n, 0.0);
}

// A soft-edged tone: triangle-ish (sine plus a little third harmonic), attack then exponential decay.
void AddTone(Samples& s, double start, double length, double freq, double gain, double decay, double attack = 0.005) {
  const size_t a = At(start), n = At(length);
  Grow(s, a + n);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    const double env = std::min(1.0, t / attack) * std::exp(-t * decay) * std::min(1.0, (length - t) / 0.01);
    const double ph = 2 * kPi * freq * t;
    s[a + i] += gain * env * (std::sin(ph) + 0.18 * std::sin(3 * ph));
  }
}

void AddSquare(Samples& s, double start, double length, double freq, double gain) {
  const size_t a = At(start), n = At(length);
  Grow(s, a + n);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    const double env = std::min(1.0, t / 0.002) * std::min(1.0, (length - t) / 0.015);
    const double phase = std::fmod(freq * t, 1.0);
    s[a + i] += gain * env * (phase < 0.5 ? 1.0 : -1.0);
  }
}

// Inharmonic partials of a small hand bell, each dying at its own rate.
void AddBellStrike(Samples& s, double start, double gain) {
  static constexpr double kPartials[][3] = {
      {1.0, 1.0, 3.0}, {2.0, 0.6, 4.5}, {2.76, 0.45, 6.0}, {5.4, 0.25, 9.0}, {8.93, 0.12, 14.0}};
  const double base = 1046.5;  // C6
  const double length = 1.6;
  const size_t a = At(start), n = At(length);
  Grow(s, a + n);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    double v = 0;
    for (const auto& p : kPartials) v += p[1] * std::sin(2 * kPi * base * p[0] * t) * std::exp(-t * p[2]);
    s[a + i] += gain * std::min(1.0, t / 0.001) * v * std::min(1.0, (length - t) / 0.05);
  }
}

void AddKick(Samples& s, double start, double gain) {
  const double length = 0.22;
  const size_t a = At(start), n = At(length);
  Grow(s, a + n);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    const double freq = 50 + 110 * std::exp(-t * 30);  // the pitch drop is what makes it a kick
    phase += 2 * kPi * freq / kRate;
    s[a + i] += gain * std::sin(phase) * std::exp(-t * 14) * std::min(1.0, (length - t) / 0.02);
  }
}

void AddHat(Samples& s, double start, double gain, Noise& noise) {
  const double length = 0.05;
  const size_t a = At(start), n = At(length);
  Grow(s, a + n);
  double prev = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    const double white = noise.Next();
    const double high = white - prev;  // a first difference: only the hiss stays
    prev = white;
    s[a + i] += gain * high * std::exp(-t * 70);
  }
}

void AddClap(Samples& s, double start, double gain, Noise& noise) {
  const double length = 0.16;
  const size_t a = At(start), n = At(length);
  Grow(s, a + n);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    // Three quick bursts, as several hands never clap at once.
    const double burst = std::max({std::exp(-t * 120), 0.8 * std::exp(-std::max(0.0, t - 0.012) * 120) * (t > 0.012),
                                   0.7 * std::exp(-std::max(0.0, t - 0.024) * 25) * (t > 0.024)});
    s[a + i] += gain * noise.Next() * burst;
  }
}

Samples Bell() {
  Samples s;
  // The clapper hits about eleven times a second for a little over a second.
  for (int i = 0; i < 13; ++i) AddBellStrike(s, i * 0.09, i % 2 ? 0.22 : 0.28);
  return s;
}

Samples Jingle() {
  Samples s;
  const int notes[] = {3, 7, 10, 15, 19};  // C5 E5 G5 C6 E6
  for (int i = 0; i < 5; ++i) AddTone(s, i * 0.11, 0.5, Note(notes[i]), 0.32, 5.0);
  AddTone(s, 0.55, 0.9, Note(15), 0.30, 3.0);  // a held C6 chord to land on
  AddTone(s, 0.55, 0.9, Note(19), 0.22, 3.0);
  AddTone(s, 0.55, 0.9, Note(22), 0.18, 3.0);
  for (int i = 0; i < 6; ++i) AddTone(s, 0.6 + i * 0.07, 0.15, Note(31 + (i % 3) * 2), 0.06, 20.0);  // sparkle
  return s;
}

// A plucked note: the tone with its octave, for a bright, toy-like lead.
void AddPluck(Samples& s, double start, double length, double freq, double gain) {
  AddTone(s, start, length, freq, gain, 5.0);
  AddTone(s, start, length * 0.6, freq * 2, gain * 0.3, 9.0);
}

// A rising sine from `from` to `to` Hz with a quick fade: a bubble popping.
void AddSweep(Samples& s, double start, double length, double from, double to, double gain) {
  const size_t a = At(start), n = At(length);
  Grow(s, a + n);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / kRate, u = t / length;
    phase += 2 * kPi * (from + (to - from) * u) / kRate;
    s[a + i] += gain * std::sin(phase) * std::exp(-u * 5) * std::min(1.0, t / 0.002);
  }
}

Samples Dance() {
  Samples s;
  Noise noise;
  const double beat = 0.5;  // 120 bpm, a steady step for small feet
  const int bars = 8;
  const double total = bars * 4 * beat;
  // I - vi - IV - V in C twice; bass on the roots with an octave bounce, chords on the off-beats.
  const int roots[] = {-21, -24, -28, -26, -21, -24, -28, -26};  // C3 A2 F2 G2
  const int chords[][3] = {{3, 7, 10}, {0, 3, 7}, {-4, 0, 3}, {-2, 2, 5}};
  for (int bar = 0; bar < bars; ++bar) {
    for (int b = 0; b < 4; ++b) {
      const double t = (bar * 4 + b) * beat;
      AddKick(s, t, 0.55);
      AddHat(s, t + beat * 0.5, 0.35, noise);
      if (b == 1 || b == 3) AddClap(s, t, 0.24, noise);
      AddTone(s, t, beat * 0.45, Note(roots[bar]), 0.28, 6.0);
      AddTone(s, t + beat * 0.5, beat * 0.45, Note(roots[bar] + 12), 0.2, 6.0);
      for (int k = 0; k < 3; ++k) AddTone(s, t + beat * 0.5, beat * 0.3, Note(chords[bar % 4][k]), 0.06, 9.0);
    }
  }
  // The tune: a hook that climbs, answers itself, and lands home on the last bar.
  struct N {
    double beat, length;
    int note;
  };
  const std::vector<N> tune[] = {
      {{0, .5, 10}, {.5, .5, 7}, {1, .5, 10}, {1.5, .5, 12}, {2, 1, 10}, {3, .5, 7}, {3.5, .5, 5}},
      {{0, .5, 3}, {.5, .5, 7}, {1, 1, 12}, {2, .5, 10}, {2.5, .5, 7}, {3, 1, 3}},
      {{0, .5, 8}, {.5, .5, 12}, {1, .5, 15}, {1.5, .5, 12}, {2, 1, 8}, {3, .5, 10}, {3.5, .5, 12}},
      {{0, 1.5, 10}, {1.5, .5, 8}, {2, .5, 7}, {2.5, .5, 5}, {3, 1, 2}},
  };
  const std::vector<N> ending = {{0, .5, 5}, {.5, .5, 7}, {1, .5, 8}, {1.5, .5, 10}, {2, 2, 15}};
  for (int bar = 0; bar < bars; ++bar) {
    const std::vector<N>& notes = bar == bars - 1 ? ending : tune[bar % 4];
    for (const N& n : notes) AddPluck(s, (bar * 4 + n.beat) * beat, n.length * beat * 0.9, Note(n.note), 0.11);
  }
  // Whatever rings past the last beat wraps to the start, so the loop has no seam.
  const size_t n = At(total);
  for (size_t i = n; i < s.size(); ++i) s[i - n] += s[i];
  s.resize(n);
  return s;
}

Samples Pop() {
  Samples s;
  AddSweep(s, 0.0, 0.07, 380, 1300, 0.5);
  AddTone(s, 0.05, 0.18, Note(22), 0.16, 18.0);  // G6
  AddTone(s, 0.09, 0.16, Note(27), 0.12, 20.0);  // C7
  return s;
}

Samples CountIn() {
  Samples s;
  // Three ticks, one a second, then "go" at four seconds: the music starts one second later.
  for (int i = 0; i < 3; ++i) {
    AddTone(s, 1.0 + i, 0.18, Note(12), 0.3, 14.0);
    AddTone(s, 1.0 + i, 0.12, Note(24), 0.08, 24.0);
  }
  for (int k : {15, 19, 22, 27}) AddTone(s, 4.0, 0.9, Note(k), 0.14, 3.0);
  AddSweep(s, 4.0, 0.25, 500, 1600, 0.2);
  Grow(s, At(5.0));
  return s;
}

Samples Coin() {
  Samples s;
  AddSquare(s, 0.0, 0.07, Note(14), 0.3);   // B5
  AddSquare(s, 0.07, 0.22, Note(19), 0.3);  // E6
  for (size_t i = At(0.07); i < s.size(); ++i) s[i] *= std::exp(-double(i - At(0.07)) / kRate * 9);
  return s;
}

Samples Click() {
  Samples s;
  Noise noise;
  const size_t n = At(0.04);
  s.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    s[i] = (0.5 * std::sin(2 * kPi * 1400 * t) + 0.15 * noise.Next()) * std::exp(-t * 160);
  }
  return s;
}

Samples Beep() {
  Samples s;
  AddTone(s, 0.0, 0.22, Note(12), 0.42, 9.0);  // A5
  return s;
}

Samples Go() {
  Samples s;
  AddTone(s, 0.0, 0.16, Note(24), 0.36, 8.0);   // A6
  AddTone(s, 0.12, 0.45, Note(24), 0.4, 5.0);
  AddTone(s, 0.12, 0.45, Note(19), 0.2, 5.0);   // with the E below it
  return s;
}

Samples Spin() {
  Samples s;
  // Ticks of the pointer over the pegs: steady while the wheel is driven, then spreading out as it
  // coasts to a stop about seven seconds in.
  double t = 0, gap = 0.06;
  while (t < 6.6) {
    AddTone(s, t, 0.03, 2400, 0.35, 60.0, 0.001);
    AddTone(s, t, 0.02, 1200, 0.2, 80.0, 0.001);
    t += gap;
    if (t > 3.5) gap *= 1.09;
  }
  AddPluck(s, t + 0.1, 0.5, 1046.5, 0.5);
  AddPluck(s, t + 0.22, 0.6, 1568.0, 0.45);
  return s;
}

Samples Shutter() {
  Samples s;
  Noise noise;
  // Two clicks a blink apart, as a real shutter opens and closes, kept soft for small ears.
  for (double at : {0.0, 0.07}) {
    const size_t a = At(at), n = At(0.035);
    Grow(s, a + n);
    for (size_t i = 0; i < n; ++i) {
      const double t = double(i) / kRate;
      s[a + i] += (0.35 * noise.Next() + 0.3 * std::sin(2 * kPi * 2200 * t)) * std::exp(-t * 140);
    }
  }
  AddTone(s, 0.09, 0.3, Note(27), 0.08, 12.0);  // C7: the flash twinkles
  AddTone(s, 0.13, 0.3, Note(34), 0.05, 12.0);  // G7
  return s;
}

bool WriteWav(const std::filesystem::path& path, const Samples& samples) {
  double peak = 0;
  for (double v : samples) peak = std::max(peak, std::fabs(v));
  const double scale = peak > 0.89 ? 0.89 / peak : 1.0;  // headroom instead of clipping
  std::vector<int16_t> pcm(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) pcm[i] = int16_t(std::lround(samples[i] * scale * 32767));

  FILE* f = std::fopen(path.string().c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "make_sounds: cannot write %s\n", path.string().c_str());
    return false;
  }
  auto u32 = [&](uint32_t v) {
    const unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  auto u16 = [&](uint16_t v) {
    const unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  const uint32_t dataBytes = uint32_t(pcm.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(dataBytes);
  for (int16_t v : pcm) u16(uint16_t(v));
  const bool ok = std::ferror(f) == 0;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sounds OUTDIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "make_sounds: cannot make %s: %s\n", dir.string().c_str(), ec.message().c_str());
    return 1;
  }
  const struct {
    const char* name;
    Samples (*make)();
  } sounds[] = {{"bell", Bell}, {"jingle", Jingle}, {"dance", Dance}, {"coin", Coin}, {"click", Click},
               {"beep", Beep}, {"go", Go}, {"pop", Pop}, {"countin", CountIn},
               {"spin", Spin}, {"shutter", Shutter}};
  for (const auto& s : sounds)
    if (!WriteWav(dir / (std::string(s.name) + ".wav"), s.make())) return 1;
  return 0;
}
