// Writes the page's theme music: 60.0 s of stereo 48 kHz synthesised here (pads, bass, arpeggio,
// lead, bells, drums and a room), encoded with libopus and packed into Ogg pages with libogg.
// Usage: vtx_make_theme <out.ogg>
// Nothing here reads a clock or a random source, so the same libraries give the same bytes.
#include <ogg/ogg.h>
#include <opus/opus.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The timing constants are tied together: BEAT is 0.625 s and CHORD_S 5 s, so the twelve entries
// of PROG fill exactly 60 s. Changing the tempo or the length alone breaks that fit, and the
// voices also use start and fade times written in plain seconds.
constexpr double PI = 3.14159265358979323846;
constexpr int RATE = 48000;
constexpr double LENGTH_S = 60.0;
constexpr int SAMPLES = static_cast<int>(RATE * LENGTH_S);
constexpr double BEAT = 60.0 / 96;  // 96 beats a minute: 24 bars of four in the minute
constexpr double CHORD_S = 8 * BEAT;  // a chord every two bars

// Note 69 gives 440 Hz and 12 steps double it. Fractions are valid, and pads() relies on that for
// its detuning and glides.
double midi_hz(double n) { return 440.0 * std::pow(2.0, (n - 69) / 12); }
// Eased ramp from 0 at e0 to 1 at e1, flat outside. The edges must differ, since their distance is
// the divisor. Fade-outs are written as 1 - smooth(...).
double smooth(double e0, double e1, double x) {
  double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// The dry mix that the voices add into, one float per channel and sample.
struct Stereo {
  std::vector<float> l, r;
  Stereo() : l(SAMPLES, 0.f), r(SAMPLES, 0.f) {}
  void add(int i, double v, double pan) {  // pan -1 left .. 1 right, equal power
    // Samples outside the track are dropped, so a voice may let a note ring past the end without
    // checking.
    if (i < 0 || i >= SAMPLES) return;
    // Maps pan to an angle from 0 to PI/2. At pan 0 both sides get 0.707 of v, so the summed power
    // stays the same wherever a voice sits.
    double a = (pan + 1) * PI / 4;
    l[i] += static_cast<float>(v * std::cos(a));
    r[i] += static_cast<float>(v * std::sin(a));
  }
};

// Band-limited sawtooth (polyBLEP): bright without the fizz of a naive ramp.
struct Saw {
  // Phase in cycles, kept in 0..1. One subtraction per step is enough as long as hz stays below
  // RATE.
  double ph = 0;
  double next(double hz) {
    double dt = hz / RATE;
    ph += dt;
    if (ph >= 1) ph -= 1;
    double v = 2 * ph - 1;
    // Within one step of the wrap the jump is replaced by two parabola pieces that meet at 0. At
    // 480 Hz dt is 0.01, so only phases below 0.01 or above 0.99 are altered.
    if (ph < dt) {
      double t = ph / dt;
      v -= t + t - t * t - 1;
    } else if (ph > 1 - dt) {
      double t = (ph - 1) / dt;
      v -= t * t + t + t + 1;
    }
    return v;
  }
};

// State-variable low-pass.
struct LowPass {
  // The state carries over between samples, so each independent signal needs its own LowPass.
  double lo = 0, band = 0;
  double next(double x, double hz, double q = 0.7) {
    // The cutoff is capped at 8000 Hz, where f reaches 2 * sin(PI / 6) = 1. With the default q, a
    // coefficient slightly above 1 would make the feedback loop diverge.
    double f = 2 * std::sin(PI * std::min(hz, RATE / 6.0) / RATE);
    // The order matters: lo moves with the previous band, then hi is taken from the new lo and
    // feeds band.
    lo += f * band;
    double hi = x - lo - band / q;
    band += f * hi;
    return lo;
  }
};

// Linear congruential generator that relies on 32-bit wraparound. The fixed seed repeats the same
// noise on each run.
struct Noise {
  std::uint32_t s = 0x2545F491u;
  double next() {
    s = s * 1664525u + 1013904223u;
    // Drops the low 8 bits, which repeat with short periods in such a generator, and scales the
    // other 24 to -1 up to just below 1.
    return (s >> 8) / double(1 << 24) * 2 - 1;
  }
};

// ---------------------------------------------------------------- the score
struct Chord {
  // The order of the notes matters: pads() glides each voice between equal positions of successive
  // chords, arpeggio() picks by index, and bells() takes the last one.
  std::array<int, 4> pad;  // MIDI notes
  int bass;
};
// D minor: i VI III VII | i VI iv V | i VI III i
const Chord PROG[12] = {
    {{50, 53, 57, 62}, 38}, {{50, 53, 58, 62}, 34}, {{48, 53, 57, 60}, 41}, {{48, 52, 55, 60}, 36},
    {{50, 53, 57, 62}, 38}, {{50, 53, 58, 62}, 34}, {{50, 55, 58, 62}, 43}, {{49, 52, 57, 61}, 45},
    {{50, 53, 57, 62}, 38}, {{50, 53, 58, 62}, 34}, {{48, 53, 57, 60}, 41}, {{50, 53, 57, 62}, 38},
};
// Clamped so that times at or past the end stay on the last chord: 12.5 s gives index 2, and 60 s
// would give 12 but yields 11.
const Chord& chord_at(double t) { return PROG[std::clamp(static_cast<int>(t / CHORD_S), 0, 11)]; }

struct Note {
  // Start and length, both in beats from the beginning of the track.
  double beat, beats;
  int midi;
};
// The lead enters on the sixth chord (beat 40) and sings five chords.
const std::vector<Note> LEAD = [] {
  std::vector<Note> out;
  const std::vector<std::vector<std::pair<int, double>>> bars = {
      {{74, 3}, {72, 1}, {74, 2}, {77, 2}},
      {{79, 3}, {77, 1}, {74, 2}, {70, 2}},
      {{73, 4}, {76, 2}, {73, 2}},
      {{74, 3}, {77, 1}, {81, 2}, {79, 1}, {77, 1}},
      {{77, 2}, {74, 2}, {72, 2}, {70, 2}},
      {{69, 7}},
  };
  // One running counter places all the notes, so a changed length shifts everything after it. The
  // first five rows add up to 8 beats each, which starts each following row on a chord change.
  double b = 40;
  for (const auto& bar : bars)
    for (auto [n, len] : bar) {
      out.push_back({b, len, n});
      b += len;
    }
  return out;
}();

// ---------------------------------------------------------------- voices
void pads(Stereo& mix) {
  const double detune[3] = {-0.07, 0.0, 0.07};
  for (int v = 0; v < 4; ++v) {
    // Oscillators and filter live outside the sample loop, so phase and filter state run on
    // through chord changes instead of restarting with a click.
    Saw osc[3];
    LowPass lp;
    for (int i = 0; i < SAMPLES; ++i) {
      double t = double(i) / RATE;
      // each chord change glides over a tenth of a second
      double ct = t / CHORD_S;
      int k = std::clamp(static_cast<int>(ct), 0, 11);
      double frac = ct - k;
      double n = PROG[k].pad[v];
      // The glide is linear in note number and needs a previous chord, hence k > 0. At 5.05 s, k
      // is 1 and the glide is half done, so voice 2 is at 57.5 on its way from 57 to 58.
      if (k > 0 && frac * CHORD_S < 0.1) n = PROG[k - 1].pad[v] + (n - PROG[k - 1].pad[v]) * (frac * CHORD_S / 0.1);
      double s = 0;
      for (int o = 0; o < 3; ++o) s += osc[o].next(midi_hz(n + detune[o]));
      // The filter opens from 380 Hz to 2480 Hz over the first 30 s, then closes from 46 s to 905
      // Hz at the end.
      double cutoff = 380 + 2100 * smooth(0, 30, t) * (1 - 0.75 * smooth(46, 60, t));
      double y = lp.next(s / 3, cutoff);
      double level = 0.07 * smooth(0, 6, t);
      mix.add(i, y * level, (v - 1.5) * 0.45);
    }
  }
}

void bass(Stereo& mix) {
  LowPass lp;
  Saw saw;
  // Phase is accumulated rather than computed from t, so the sine stays continuous when the chord
  // changes its frequency.
  double ph = 0;
  for (int i = 0; i < SAMPLES; ++i) {
    double t = double(i) / RATE;
    const Chord& c = chord_at(t);
    double hz = midi_hz(c.bass);
    ph += hz / RATE;
    // eighth-note pulses from the third chord, a held drone before that
    double e8 = std::fmod(t, BEAT / 2) / (BEAT / 2);
    // The pulse shapes both the loudness and the filter cutoff, so each note darkens as it decays:
    // the cutoff falls from 800 Hz to about 320 Hz within an eighth note.
    double pulse = t < 2 * CHORD_S ? 0.55 : std::exp(-e8 * 3.2);
    double s = 0.7 * std::sin(2 * PI * ph) + 0.3 * lp.next(saw.next(hz), 300 + 500 * pulse);
    double level = 0.22 * smooth(0, 4, t) * (1 - smooth(50, 59, t));
    mix.add(i, s * pulse * level, 0);
  }
}

void arpeggio(Stereo& mix) {
  const double step = BEAT / 4;
  const int order[8] = {0, 1, 2, 3, 2, 1, 3, 1};
  // The break is the only exit. Steps are 0.15625 s, so a chord spans 32 of them, four passes
  // through the order table.
  for (int k = 0;; ++k) {
    double start = 10.0 + k * step;
    if (start >= 52.5) break;
    // The chord is read once at the note's start, so a tail that rings over a chord change keeps
    // its pitch.
    const Chord& c = chord_at(start);
    double hz = midi_hz(c.pad[order[k % 8]] + 12);
    double gain = 0.055 * smooth(10, 14, start) * (1 - smooth(46, 52.5, start)) * (k % 4 == 0 ? 1.0 : 0.7);
    double pan = (k % 2 ? 0.55 : -0.55);
    // Each note lasts 0.5 s, longer than a step, so neighbouring tails overlap and simply add up.
    int i0 = static_cast<int>(start * RATE), n = static_cast<int>(0.5 * RATE);
    double ph = 0;
    for (int j = 0; j < n; ++j) {
      double tt = double(j) / RATE;
      ph += hz / RATE;
      // The 3 ms ramp avoids a click at the attack, and by the cut-off at 0.5 s the decay is down
      // to about 1 %.
      double env = std::exp(-tt * 9) * std::min(1.0, tt / 0.003);
      // a square softened into a few odd harmonics
      double s = std::sin(2 * PI * ph) + std::sin(6 * PI * ph) / 3 * std::exp(-tt * 20);
      mix.add(i0 + j, s * env * gain, pan);
    }
  }
}

void lead(Stereo& mix) {
  for (const Note& note : LEAD) {
    double start = note.beat * BEAT, len = note.beats * BEAT;
    double hz = midi_hz(note.midi);
    // The extra 0.6 s holds the release after the written length. It decays to under 1 % before
    // the note is cut, overlapping the next note.
    int i0 = static_cast<int>(start * RATE), n = static_cast<int>((len + 0.6) * RATE);
    Saw a, b;
    LowPass lp;
    for (int j = 0; j < n; ++j) {
      double tt = double(j) / RATE;
      // Vibrato of 0.4 % at 5.2 Hz that only sets in after a quarter second, so short notes stay
      // mostly straight.
      double vib = 1 + 0.004 * std::sin(2 * PI * 5.2 * tt) * smooth(0.25, 0.6, tt);
      double s = 0.6 * a.next(hz * vib) + 0.4 * b.next(hz * vib * 1.003);
      double env = std::min(1.0, tt / 0.04) * (tt < len ? 1.0 : std::exp(-(tt - len) * 8));
      double y = lp.next(s, 900 + 1600 * std::exp(-tt * 3));
      mix.add(i0 + j, y * env * 0.075, 0.1);
    }
  }
}

void bells(Stereo& mix) {
  for (int k = 0; k < 12; ++k) {
    // Skips chords 3, 5, 7 and 9.
    if (k >= 2 && k <= 9 && k % 2) continue;  // sparse in the middle
    double start = k * CHORD_S + (k ? 0.0 : 1.2);
    double hz = midi_hz(PROG[k].pad[3] + 12);
    int i0 = static_cast<int>(start * RATE), n = static_cast<int>(4.0 * RATE);
    for (int j = 0; j < n; ++j) {
      double tt = double(j) / RATE;
      // Frequency modulation at 3.5 times the carrier. The ratio is not whole, so the partials are
      // inharmonic and sound metallic; as the depth decays the tone settles into a plain sine.
      double mod = 2.2 * std::exp(-tt * 2.5) * std::sin(2 * PI * hz * 3.5 * tt);
      double s = std::sin(2 * PI * hz * tt + mod);
      double env = std::exp(-tt * 1.4) * std::min(1.0, tt / 0.002);
      mix.add(i0 + j, s * env * 0.06, k % 2 ? 0.4 : -0.4);
    }
  }
}

void drums(Stereo& mix) {
  Noise noise;
  for (int b = 0; b < 96; ++b) {
    double start = b * BEAT;
    // Kicks start with the third chord at 10 s and stop before 50 s, with a gain that rises from
    // zero until 20 s.
    if (start < 2 * CHORD_S || start >= 50) continue;
    int i0 = static_cast<int>(start * RATE), n = static_cast<int>(0.35 * RATE);
    double ph = 0, gain = (b % 4 == 0 ? 0.42 : 0.3) * smooth(10, 20, start);
    for (int j = 0; j < n; ++j) {
      double tt = double(j) / RATE;
      // The pitch drops from 155 Hz towards 45 Hz within about a tenth of a second, which gives
      // the thump.
      ph += (45 + 110 * std::exp(-tt * 30)) / RATE;
      mix.add(i0 + j, std::sin(2 * PI * ph) * std::exp(-tt * 9) * gain, 0);
    }
  }
  LowPass lp;
  for (int h = 0; h < 192; ++h) {  // hats on the off-beat eighths
    double start = h * BEAT / 2;
    if (h % 2 == 0 || start < 20 || start >= 50) continue;
    int i0 = static_cast<int>(start * RATE), n = static_cast<int>(0.06 * RATE);
    for (int j = 0; j < n; ++j) {
      double x = noise.next();
      // Subtracting the low-passed noise leaves the high part. Generator and filter run on from
      // hat to hat, so no two bursts are the same samples.
      double hi = x - lp.next(x, 7000);
      mix.add(i0 + j, hi * std::exp(-double(j) / RATE * 60) * 0.05, 0.25);
    }
  }
}

// A small room: four damped combs and two all-passes per side, with different lengths so that
// the sides decorrelate.
struct Room {
  struct Comb {
    std::vector<float> buf;
    std::size_t at = 0;
    double store = 0;
    double next(double x, double fb, double damp) {
      double y = buf[at];
      // Reading before overwriting makes the delay equal to the buffer length. The low-pass inside
      // the loop dulls each repeat, and fb must stay below 1 or the tail would grow.
      store = y * (1 - damp) + store * damp;
      buf[at] = static_cast<float>(x + store * fb);
      at = (at + 1) % buf.size();
      return y;
    }
  };
  struct AllPass {
    std::vector<float> buf;
    std::size_t at = 0;
    double next(double x) {
      double y = buf[at];
      buf[at] = static_cast<float>(x + y * 0.5);
      at = (at + 1) % buf.size();
      return y - x;
    }
  };
  // Comb and AllPass take their position modulo the buffer size, so they work only once the
  // constructor has sized the buffers.
  std::array<Comb, 4> comb;
  std::array<AllPass, 2> ap;
  explicit Room(int spread) {
    const int c[4] = {1557, 1617, 1491, 1422}, a[2] = {556, 441};
    // The spread is added before doubling: with 23 the first comb is 3160 samples long instead of
    // 3114.
    for (int i = 0; i < 4; ++i) comb[i].buf.assign(static_cast<std::size_t>(c[i] + spread) * 2, 0.f);
    for (int i = 0; i < 2; ++i) ap[i].buf.assign(static_cast<std::size_t>(a[i] + spread), 0.f);
  }
  double next(double x) {
    double s = 0;
    // The combs run in parallel on the same input, then the all-passes run in series on their sum.
    // The result is the wet signal only; render() adds the dry one.
    for (auto& k : comb) s += k.next(x, 0.86, 0.3);
    for (auto& p : ap) s = p.next(s);
    return s;
  }
};

std::vector<float> render() {
  Stereo mix;
  // The voices only add to the mix, so their order matters solely through float rounding.
  pads(mix);
  bass(mix);
  arpeggio(mix);
  lead(mix);
  bells(mix);
  drums(mix);
  Room rl(0), rr(23);
  double peak = 0;
  std::vector<double> out(2 * static_cast<std::size_t>(SAMPLES));
  for (int i = 0; i < SAMPLES; ++i) {
    double t = double(i) / RATE;
    double l = mix.l[i], r = mix.r[i];
    // Each side's room also hears 30 % of the other side, so a hard-panned sound still gets a tail
    // on both.
    double wl = rl.next(0.5 * (l + 0.3 * r)) * 0.09, wr = rr.next(0.5 * (r + 0.3 * l)) * 0.09;
    double fade = smooth(0, 1.5, t) * (1 - smooth(54, 60, t));
    // tanh rounds off peaks softly. The fade comes after it, so fading changes the level and not
    // the amount of saturation.
    out[2 * i] = std::tanh(1.3 * (l + wl)) * fade;
    out[2 * i + 1] = std::tanh(1.3 * (r + wr)) * fade;
    peak = std::max({peak, std::abs(out[2 * i]), std::abs(out[2 * i + 1])});
  }
  // The peak is known only after the whole track, hence the second pass. A peak of 0.6 gives a
  // gain of 1.483; silence keeps 1 rather than dividing by zero.
  double k = peak > 0 ? 0.89 / peak : 1;
  std::vector<float> pcm(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) pcm[i] = static_cast<float>(out[i] * k);
  return pcm;
}

// ---------------------------------------------------------------- Ogg Opus
void le16(std::string& s, unsigned v) {
  s.push_back(static_cast<char>(v & 0xff));
  s.push_back(static_cast<char>((v >> 8) & 0xff));
}
void le32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Wraps packets into Ogg pages and appends them to a string owned by the caller, which must
// outlive this object. Copying is disabled because the stream state owns buffers that the
// destructor frees.
class OggOut {
 public:
  // The stream serial is a constant, which keeps the output repeatable.
  explicit OggOut(std::string& out) : out_(out) { ogg_stream_init(&os_, 0x56545854); }
  ~OggOut() { ogg_stream_clear(&os_); }
  OggOut(const OggOut&) = delete;
  OggOut& operator=(const OggOut&) = delete;
  void packet(const std::string& data, std::int64_t granule, bool eos, bool flush) {
    ogg_packet p{};
    // The cast is harmless because libogg copies the bytes and does not write to them, so data
    // need only live for the call.
    p.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(data.data()));
    p.bytes = static_cast<long>(data.size());
    p.b_o_s = first_ ? 1 : 0;
    p.e_o_s = eos ? 1 : 0;
    p.granulepos = granule;
    p.packetno = packetno_++;
    first_ = false;
    ogg_stream_packetin(&os_, &p);
    ogg_page page;
    // With flush the loop drains what is pending into pages; without it libogg holds packets back
    // until a page is worth writing.
    while (flush ? ogg_stream_flush(&os_, &page) : ogg_stream_pageout(&os_, &page)) {
      out_.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
      out_.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
    }
  }

 private:
  std::string& out_;
  ogg_stream_state os_{};
  bool first_ = true;
  std::int64_t packetno_ = 0;
};

std::string encode(const std::vector<float>& pcm) {
  int err = 0;
  OpusEncoder* enc = opus_encoder_create(RATE, 2, OPUS_APPLICATION_AUDIO, &err);
  if (err != OPUS_OK || !enc) throw std::runtime_error(std::string("opus encoder: ") + opus_strerror(err));
  opus_encoder_ctl(enc, OPUS_SET_BITRATE(64000));
  opus_encoder_ctl(enc, OPUS_SET_COMPLEXITY(10));
  opus_encoder_ctl(enc, OPUS_SET_SIGNAL(OPUS_SIGNAL_MUSIC));
  opus_int32 lookahead = 0;
  // Must be read before the header is built, since it is stored there as the number of samples to
  // skip.
  opus_encoder_ctl(enc, OPUS_GET_LOOKAHEAD(&lookahead));

  std::string out;
  OggOut ogg(out);
  std::string head = "OpusHead";
  head.push_back(1);  // version
  head.push_back(2);  // channels
  le16(head, static_cast<unsigned>(lookahead));
  le32(head, RATE);
  le16(head, 0);      // output gain
  head.push_back(0);  // mapping family: mono or stereo
  // Flushed so that the identification header sits alone on the first page; flushing the tags
  // likewise makes audio begin on a fresh page, as Ogg Opus demands.
  ogg.packet(head, 0, false, true);
  std::string tags = "OpusTags";
  const std::string vendor = "vtx_make_theme";
  le32(tags, static_cast<std::uint32_t>(vendor.size()));
  tags += vendor;
  const std::string title = "TITLE=Vantorix theme";
  le32(tags, 1);
  le32(tags, static_cast<std::uint32_t>(title.size()));
  tags += title;
  ogg.packet(tags, 0, false, true);

  // The decoder drops `lookahead` samples at the start and the last page's granule trims the
  // padding at the end, so the stream plays exactly SAMPLES samples.
  const int frame = 960;
  const std::int64_t total = SAMPLES + lookahead;
  // Rounded up to whole 20 ms frames. With a lookahead of 312, total is 2880312 and needs 3001
  // frames, and the final granule cuts the last 648 samples.
  const std::int64_t frames = (total + frame - 1) / frame;
  std::vector<float> buf(2 * frame);
  std::vector<unsigned char> packet(4000);
  for (std::int64_t f = 0; f < frames; ++f) {
    for (int j = 0; j < frame; ++j) {
      std::int64_t i = f * frame + j;
      // Past the end of the music the encoder is fed silence, which pushes out the samples it
      // still holds back.
      bool in = i < SAMPLES;
      buf[2 * j] = in ? pcm[2 * i] : 0.f;
      buf[2 * j + 1] = in ? pcm[2 * i + 1] : 0.f;
    }
    opus_int32 n = opus_encode_float(enc, buf.data(), frame, packet.data(), static_cast<opus_int32>(packet.size()));
    if (n < 0) {
      opus_encoder_destroy(enc);
      throw std::runtime_error(std::string("opus encode: ") + opus_strerror(n));
    }
    bool last = f + 1 == frames;
    // Granules count samples up to the end of the packet, including the skipped ones at the start.
    std::int64_t granule = last ? total : (f + 1) * frame;
    ogg.packet(std::string(reinterpret_cast<const char*>(packet.data()), static_cast<std::size_t>(n)), granule, last, last);
  }
  opus_encoder_destroy(enc);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vtx_make_theme <out.ogg>\n";
    return 2;
  }
  try {
    // Everything is rendered and encoded before the file is opened, so a failure up to here leaves
    // an existing file untouched.
    std::string bytes = encode(render());
    std::ofstream out(argv[1], std::ios::binary);
    out << bytes;
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[1]);
    std::cout << "wrote " << argv[1] << " (" << bytes.size() << " bytes)\n";
  } catch (const std::exception& e) {
    std::cerr << "vtx_make_theme: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
