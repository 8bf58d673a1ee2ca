// Synthesizes the game's eight short sound clips and encodes them as 16-bit
// mono WAV. Header-only so the generator and its tests share it. Output is
// deterministic: noise comes from a fixed-seed generator.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace haul::synth {

constexpr int kSampleRate = 22050;
constexpr double kTau = 6.283185307179586;

// xorshift32: the same noise on every machine and compiler.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1u) {}
  // Uniform in [-1, 1).
  double next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return double(state_) / 2147483648.0 - 1.0;
  }

 private:
  std::uint32_t state_;
};

inline int sampleCount(double seconds) {
  return int(std::lround(seconds * kSampleRate));
}
// A sample count or index as the vector's size type.
inline size_t at(int i) {
  return static_cast<size_t>(i);
}

// Short linear fades at both ends so no clip starts or stops with a click.
inline void fadeEnds(std::vector<double>& s, double inSeconds = 0.002, double outSeconds = 0.012) {
  const int n = int(s.size());
  const int fin = std::min(n, std::max(1, sampleCount(inSeconds)));
  const int fout = std::min(n, std::max(1, sampleCount(outSeconds)));
  for (int i = 0; i < fin; ++i) s[at(i)] *= double(i) / fin;
  for (int i = 0; i < fout; ++i) s[at(n - 1 - i)] *= double(i) / fout;
}

// One struck bell: inharmonic partials, each with its own decay.
inline void addBellStrike(std::vector<double>& s, double start, double f0) {
  struct Partial {
    double ratio, amp, decay;
  };
  const Partial partials[] = {
      {1.0, 1.0, 0.45}, {2.0, 0.55, 0.3}, {2.76, 0.4, 0.22}, {5.40, 0.22, 0.12}, {8.93, 0.12, 0.07}};
  const int first = sampleCount(start);
  for (int i = first; i < int(s.size()); ++i) {
    double t = double(i - first) / kSampleRate;
    double attack = std::min(1.0, t / 0.002);
    double v = 0;
    for (const Partial& p : partials) v += p.amp * std::exp(-t / p.decay) * std::sin(kTau * f0 * p.ratio * t);
    s[at(i)] += attack * v;
  }
}

// audio1: railway crossing warning bell, ding-ding.
inline std::vector<double> trainBell() {
  std::vector<double> s(at(sampleCount(1.2)), 0.0);
  addBellStrike(s, 0.0, 830);
  addBellStrike(s, 0.5, 830);
  return s;
}

// audio2: a short two-tone car horn (also the reward counter's tick).
inline std::vector<double> carHorn() {
  std::vector<double> s(at(sampleCount(0.25)), 0.0);
  const double tones[2] = {415, 523};
  for (int i = 0; i < int(s.size()); ++i) {
    double t = double(i) / kSampleRate;
    double env = std::min(1.0, t / 0.01) * std::min(1.0, (0.25 - t) / 0.04);
    double v = 0;
    for (double f : tones)
      for (int k = 1; k <= 8; ++k) v += std::sin(kTau * f * k * t) / k;
    s[at(i)] = env * std::tanh(0.6 * v);  // a little saturation for the brassy edge
  }
  return s;
}

// audio3: brake squeal over an air hiss.
inline std::vector<double> brakeSqueal() {
  std::vector<double> s(at(sampleCount(0.5)), 0.0);
  Noise noise(3);
  double phase = 0, prevIn = 0, hp = 0;
  for (int i = 0; i < int(s.size()); ++i) {
    double t = double(i) / kSampleRate;
    double f = 2600 + 40 * std::sin(kTau * 7 * t);
    phase += kTau * f / kSampleRate;
    double squeal = std::min(1.0, t / 0.06) * std::exp(-t / 0.25) * std::sin(phase);
    double in = noise.next();
    hp = 0.85 * (hp + in - prevIn);  // one-pole high-pass: a thin hiss
    prevIn = in;
    double hiss = std::min(1.0, t / 0.02) * std::exp(-t / 0.18) * hp;
    s[at(i)] = 0.55 * squeal + 0.45 * hiss;
  }
  return s;
}

// audio4: a dull hit: falling low tone and a short muffled knock.
inline std::vector<double> hitThud() {
  std::vector<double> s(at(sampleCount(0.4)), 0.0);
  Noise noise(4);
  double phase = 0, lp = 0;
  for (int i = 0; i < int(s.size()); ++i) {
    double t = double(i) / kSampleRate;
    double f = 40 + 70 * std::exp(-t / 0.06);
    phase += kTau * f / kSampleRate;
    double body = std::exp(-t / 0.12) * std::sin(phase);
    lp += 0.15 * (noise.next() - lp);  // one-pole low-pass
    double knock = std::exp(-t / 0.025) * lp * 3.0;
    s[at(i)] = 0.8 * body + 0.5 * knock;
  }
  return s;
}

// audio5: a box landing on the truck, a quick rising pop.
inline std::vector<double> boxPop() {
  std::vector<double> s(at(sampleCount(0.12)), 0.0);
  double phase = 0;
  for (int i = 0; i < int(s.size()); ++i) {
    double t = double(i) / kSampleRate;
    double f = 400 + 800 * std::min(1.0, t / 0.04);
    phase += kTau * f / kSampleRate;
    s[at(i)] = std::exp(-t / 0.035) * (std::sin(phase) + 0.25 * std::sin(2 * phase));
  }
  return s;
}

// audio6: a box leaving the truck / a purchase, a short falling click.
inline std::vector<double> boxClick() {
  std::vector<double> s(at(sampleCount(0.12)), 0.0);
  Noise noise(6);
  double phase = 0;
  for (int i = 0; i < int(s.size()); ++i) {
    double t = double(i) / kSampleRate;
    double f = 700 + 700 * std::exp(-t / 0.02);
    phase += kTau * f / kSampleRate;
    double tone = std::exp(-t / 0.03) * (std::sin(phase) + 0.3 * std::sin(3 * phase));
    double tick = t < 0.003 ? noise.next() * (1 - t / 0.003) : 0.0;
    s[at(i)] = 0.8 * tone + 0.4 * tick;
  }
  return s;
}

// audio7: coins and an unlock, a bright rising arpeggio with sparkles.
inline std::vector<double> moneyChime() {
  std::vector<double> s(at(sampleCount(0.8)), 0.0);
  const double notes[4] = {1046.5, 1318.5, 1568.0, 2093.0};
  for (int n = 0; n < 4; ++n) {
    const int first = sampleCount(0.08 * n);
    for (int i = first; i < int(s.size()); ++i) {
      double t = double(i - first) / kSampleRate;
      double env = std::min(1.0, t / 0.003) * std::exp(-t / 0.22);
      s[at(i)] += 0.5 * env * (std::sin(kTau * notes[n] * t) + 0.3 * std::sin(kTau * 2 * notes[n] * t));
    }
  }
  Noise noise(7);
  for (int k = 0; k < 10; ++k) {
    double start = 0.1 + 0.055 * k + 0.02 * noise.next();
    double f = 3200 + 900 * noise.next();
    const int first = sampleCount(start);
    for (int i = first; i < std::min(int(s.size()), first + sampleCount(0.05)); ++i) {
      double t = double(i - first) / kSampleRate;
      s[at(i)] += 0.12 * std::exp(-t / 0.012) * std::sin(kTau * f * t);
    }
  }
  return s;
}

// audio8: a soft blip.
inline std::vector<double> softBlip() {
  std::vector<double> s(at(sampleCount(0.1)), 0.0);
  for (int i = 0; i < int(s.size()); ++i) {
    double t = double(i) / kSampleRate;
    double hann = 0.5 - 0.5 * std::cos(kTau * double(i) / double(s.size() - 1));
    s[at(i)] = hann * std::sin(kTau * 880 * t);
  }
  return s;
}

struct ClipSpec {
  const char* name;
  double seconds;
  double peak;  // loudest sample as a fraction of full scale
  std::vector<double> (*make)();
};

inline const std::vector<ClipSpec>& clipSpecs() {
  static const std::vector<ClipSpec> specs = {
      {"audio1", 1.2, 0.85, trainBell},  {"audio2", 0.25, 0.8, carHorn},  {"audio3", 0.5, 0.7, brakeSqueal},
      {"audio4", 0.4, 0.9, hitThud},     {"audio5", 0.12, 0.8, boxPop},   {"audio6", 0.12, 0.8, boxClick},
      {"audio7", 0.8, 0.75, moneyChime}, {"audio8", 0.1, 0.45, softBlip},
  };
  return specs;
}

// Fades the ends, scales the loudest sample to `peak` and rounds to 16 bits.
inline std::vector<std::int16_t> toPcm16(std::vector<double> s, double peak) {
  fadeEnds(s);
  double maxAbs = 0;
  for (double v : s) maxAbs = std::max(maxAbs, std::fabs(v));
  const double gain = maxAbs > 0 ? peak / maxAbs : 0;
  std::vector<std::int16_t> out(s.size());
  for (size_t i = 0; i < s.size(); ++i)
    out[i] = std::int16_t(std::clamp(std::lround(s[i] * gain * 32767.0), -32768L, 32767L));
  return out;
}

inline std::vector<std::int16_t> makeClip(const ClipSpec& spec) {
  return toPcm16(spec.make(), spec.peak);
}

// A canonical 44-byte RIFF/WAVE header (PCM, mono, 16-bit) and the samples, little-endian.
inline std::vector<std::uint8_t> encodeWav(const std::vector<std::int16_t>& pcm, int sampleRate = kSampleRate) {
  const std::uint32_t dataBytes = std::uint32_t(pcm.size() * 2);
  std::vector<std::uint8_t> out(44 + size_t(dataBytes));
  size_t at = 0;
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out[at++] = std::uint8_t(t[i]);
  };
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at++] = std::uint8_t(v >> (8 * i));
  };
  auto u16 = [&](std::uint16_t v) {
    out[at++] = std::uint8_t(v);
    out[at++] = std::uint8_t(v >> 8);
  };
  tag("RIFF");
  u32(36 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(std::uint32_t(sampleRate));
  u32(std::uint32_t(sampleRate) * 2);  // bytes per second
  u16(2);                              // bytes per frame
  u16(16);                             // bits per sample
  tag("data");
  u32(dataBytes);
  for (std::int16_t v : pcm) u16(std::uint16_t(v));
  return out;
}

}  // namespace haul::synth
