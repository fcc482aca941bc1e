// Writes the page's head model: a binary glTF 2.0 sci-fi helmet made here from formulas (shell,
// ear pods, crest fin) with one metal-roughness material and five PNG textures drawn from the
// same panel layout (base colour, metal/roughness, normal, occlusion, emission).
// Usage: vtx_make_helmet <out.glb>
// The output depends on nothing but this file: no clock, no random source, so a rebuild gives the
// same bytes as the committed model.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;

struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 unit(V3 a) {
  // A vector with almost no length has no direction; straight up is returned instead of dividing
  // by zero.
  double l = std::sqrt(dot(a, a));
  return l > 1e-12 ? a * (1.0 / l) : V3{0, 1, 0};
}

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }
// Eases from 0 at e0 to 1 at e1 with level ends. e0 may be the larger: smooth(-0.15, -0.8, -0.475)
// has t = 0.5 and gives 0.5, rising as x falls. The two must differ, as their difference is the
// divisor.
double smooth(double e0, double e1, double x) {
  double t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
// 1 inside [a, b], easing to 0 over `w` on either side.
double window(double x, double a, double b, double w) { return smooth(a - w, a, x) * (1 - smooth(b, b + w, x)); }
// Integer hash -> [0, 1): panel shades without a random source.
double hash01(int a, int b) {
  // Unsigned arithmetic wraps by definition, so the result is the same everywhere. Keeping 24 bits
  // and dividing by 2^24 keeps it below 1.
  std::uint32_t h = static_cast<std::uint32_t>(a) * 374761393u + static_cast<std::uint32_t>(b) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xffffff) / double(0x1000000);
}

// ---------------------------------------------------------------- shell
// u: around the head, the front at 0.5 and the seam at the back; s: top (0) to the neck (1).
constexpr double THETA_MAX = 0.80 * PI;
constexpr double SHELL_V = 0.8;  // the shell's share of the texture height; the rest is pods and fin

// Takes a direction on the unit sphere, pushes it in or out, then stretches and bends the point.
// For u = 0.5, s = 0.5, phi is 0 and th is 72 degrees, so d is about (0, 0.31, 0.95): the middle
// of the face, looking along +z. Since s ends at 144 degrees, the neck stays open.
V3 shell(double u, double s) {
  double phi = 2 * PI * (u - 0.5);
  double th = s * THETA_MAX;
  V3 d{std::sin(phi) * std::sin(th), std::cos(th), std::cos(phi) * std::sin(th)};
  // 1 at the middle of the face and 0 over the whole back half, so the terms using it leave the
  // back alone. Higher powers keep a feature closer to the middle line.
  double front = std::max(0.0, std::cos(phi));
  double y0 = d.y;
  double r = 1.0;
  r *= 1 + 0.05 * smooth(0.88, 1.0, s);                                  // neck flare
  r *= 1 + 0.035 * std::pow(front, 3) * std::exp(-std::pow((y0 - 0.47) / 0.06, 2));  // brow ridge
  V3 p{0.80 * d.x * r, 0.98 * d.y * r, 0.92 * d.z * r};
  p.z *= 1 - 0.13 * std::pow(front, 2) * std::exp(-std::pow((y0 - 0.08) / 0.42, 2));  // flatter face
  // Grows from 0 at y0 = -0.15 to 1 at -0.8, so the sides draw in gradually by up to 16 percent.
  double jaw = smooth(-0.15, -0.8, y0);
  p.x *= 1 - 0.16 * jaw;                                                  // narrower jaw
  p.z += 0.07 * std::pow(front, 4) * smooth(-0.25, -0.7, y0);             // chin guard
  return p;
}

// ---------------------------------------------------------------- panel layout (texture space)
// Each feature is a function of (u, s) on the shell, or of the pod/fin strip below it.
struct Texel {
  double height = 0;           // for the normal map and the occlusion
  // Has no default, so every path that makes a Texel must set it.
  std::array<double, 3> base;  // linear 0..1, written as sRGB
  double metal = 0.9, rough = 0.35;
  std::array<double, 3> glow{0, 0, 0};
  double ao = 1;
};

constexpr std::array<double, 3> GUNMETAL{0.16, 0.18, 0.22};
constexpr std::array<double, 3> LIGHT{0.62, 0.66, 0.72};
constexpr std::array<double, 3> GLASS{0.015, 0.03, 0.05};
constexpr std::array<double, 3> CYAN{0.10, 0.85, 1.0};
constexpr std::array<double, 3> AMBER{1.0, 0.62, 0.10};

std::array<double, 3> mix(std::array<double, 3> a, std::array<double, 3> b, double t) {
  return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}
// A groove of width w centred on x = c: 1 at the centre.
double groove(double x, double c, double w) { return 1 - smooth(0, w, std::abs(x - c)); }

// Builds the surface in layers. Each feature is a mask from 0 to 1, and each mix() covers what was
// there by that amount, so the order of the mixes decides what lies on top.
Texel shell_texel(double u, double s) {
  Texel t;
  double phi = 2 * PI * (u - 0.5);
  double aphi = std::abs(phi);
  // panels between the grooves, each its own shade
  int band = s < 0.30 ? 0 : s < 0.62 ? 1 : 2;
  // This comes down to floor(8 * u): u = 0.3 gives sector 2. The sectors run from 0 to 7 for u
  // below 1.
  int sector = static_cast<int>(std::floor((phi + PI) / (2 * PI) * 8));
  double shade = 0.85 + 0.3 * hash01(band, sector);
  t.base = {GUNMETAL[0] * shade, GUNMETAL[1] * shade, GUNMETAL[2] * shade};
  // Swapped arguments and the offset give a roughness that does not follow the panel's shade.
  t.rough = 0.30 + 0.12 * hash01(sector, band + 7);

  // a light crest stripe over the top, front to back
  double crest = window(aphi < PI / 2 ? phi : PI - aphi, -0.16, 0.16, 0.02) * (1 - smooth(0.25, 0.32, s));
  // On the back half the stripe's distance is measured from PI, where the seam lies, so it carries
  // on over the top; it fades out between s = 0.25 and 0.32.
  t.base = mix(t.base, LIGHT, crest);

  double g = 0;
  g = std::max(g, groove(s, 0.30, 0.012) * window(aphi, 0, 2.4, 0.05));
  g = std::max(g, groove(s, 0.62, 0.012));
  // Using the absolute angle mirrors each groove on both sides of the head. The window ends them
  // short of the crown and the neck.
  for (double c : {0.95, 1.9, 2.6}) g = std::max(g, groove(aphi, c, 0.02) * window(s, 0.12, 0.9, 0.03));
  g = std::max(g, groove(s, 0.86, 0.01));

  // visor: an inset band of dark glass across the face, with a glowing lower edge
  double visor = window(aphi, 0, 0.92, 0.04) * window(s, 0.395, 0.555, 0.012);
  // jaw grille: horizontal slats under the visor
  double grille = window(aphi, 0, 0.42, 0.04) * window(s, 0.64, 0.78, 0.01);
  // One slat per 0.028 of s, so the grille's span from 0.64 to 0.78 holds five whole ones.
  double slats = 0.5 + 0.5 * std::cos(2 * PI * (s - 0.64) / 0.028);

  // Everything is cut inward from a surface at 0. In the grille the depth swings between 0.3 and
  // 0.8.
  t.height = -0.6 * g - 0.9 * visor - grille * (0.3 + 0.5 * slats);
  t.base = mix(t.base, {0.05, 0.055, 0.065}, g);
  t.rough = t.rough + (0.75 - t.rough) * g;
  // Comes after the groove mix, so that full visor hides any groove crossing it.
  t.base = mix(t.base, GLASS, visor);
  t.metal = t.metal + (0.15 - t.metal) * visor;
  t.rough = t.rough + (0.06 - t.rough) * visor;
  t.base = mix(t.base, {0.04, 0.045, 0.05}, grille * slats);
  t.rough = t.rough + (0.6 - t.rough) * grille;

  double edge = window(aphi, 0, 0.9, 0.05) * groove(s, 0.55, 0.012);
  double top_edge = window(aphi, 0, 0.7, 0.05) * groove(s, 0.40, 0.008) * 0.5;
  double lamps = 0;
  // The product of an upright and a level groove leaves a dot where they cross: two amber lamps on
  // each side of the head.
  for (double c : {1.32, 1.5}) lamps = std::max(lamps, groove(aphi, c, 0.035) * groove(s, 0.48, 0.012));
  double crest_line = groove(aphi < PI / 2 ? phi : PI - aphi, 0, 0.008) * (1 - smooth(0.2, 0.3, s)) * 0.35;
  // The cyan lines take the strongest of the three rather than their sum, so crossings do not get
  // brighter.
  for (int k = 0; k < 3; ++k) t.glow[k] = CYAN[k] * std::max({edge, top_edge, crest_line}) + AMBER[k] * lamps;
  t.ao = 1 - 0.55 * g - 0.35 * visor - 0.4 * grille - 0.35 * smooth(0.8, 1.0, s);
  return t;
}

// The strip below the shell: the ear pods on the left half, the fin on the right half.
Texel strip_texel(double u, double w) {
  Texel t;
  if (u < 0.5) {  // pod: w 0..0.5 its side wall, 0.5..1 its cap (radius = distance from the centre)
    if (w < 0.5) {
      // The pod's u covers only 0 to 0.5, which is 12 full ribs, so the pattern meets itself
      // without a step.
      double ribs = 0.5 + 0.5 * std::cos(2 * PI * u * 24);
      t.base = mix(GUNMETAL, {0.08, 0.09, 0.1}, 0.6);
      t.height = -0.25 * ribs;
      t.rough = 0.45;
      t.ao = 0.8 + 0.2 * ribs;
    } else {
      // add_pod() puts the cap's centre at w = 0.75 and its rim at 0.998, which gives r = 0 and
      // 0.992.
      double r = std::abs(w - 0.75) * 4;  // 0 at the middle row, 1 at the rim
      t.base = mix(LIGHT, GUNMETAL, smooth(0.55, 0.6, r));
      t.height = -0.8 * groove(r, 0.58, 0.04) - 0.4 * groove(r, 0.3, 0.03);
      double ring = groove(r, 0.3, 0.04);
      for (int k = 0; k < 3; ++k) t.glow[k] = CYAN[k] * ring;
      t.ao = 1 - 0.4 * groove(r, 0.58, 0.05);
    }
  } else {  // fin: dark with an amber stripe along its top edge
    // add_fin() maps the top face to w from 0.3 to 0.7, so this runs along its middle and is gone
    // by 0.42 and 0.58.
    double stripe = groove(w, 0.5, 0.08);
    t.base = mix(mix(GUNMETAL, LIGHT, 0.35), AMBER, stripe);
    t.metal = 0.8;
    t.rough = 0.4;
    for (int k = 0; k < 3; ++k) t.glow[k] = AMBER[k] * 0.35 * stripe;
  }
  return t;
}

// Chooses the area by v and rescales it to 0..1 within that area: v = 0.4 is s = 0.5 on the shell,
// v = 0.9 is w = 0.5 in the strip. The mesh builders apply the reverse mapping and must keep to
// the same SHELL_V.
Texel texel(double u, double v) {
  if (v < SHELL_V) return shell_texel(u, v / SHELL_V);
  return strip_texel(u, (v - SHELL_V) / (1 - SHELL_V));
}

// ---------------------------------------------------------------- PNG
void put32(std::string& out, std::uint32_t v) {
  // Highest byte first, as PNG wants; the GLB container below uses the opposite order.
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void chunk(std::string& out, const char* type, const std::string& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so these two are joined first.
  std::string body = std::string(type, 4) + data;
  out += body;
  put32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}
// Picks whichever of left, above and upper-left is nearest to a + b - c. With a = 100, b = 110, c
// = 100 the estimate is 110, so b is chosen. The tie order a, b, c is fixed by PNG; a decoder
// following another order would rebuild wrong bytes.
int paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}
// 8-bit RGB, every row Paeth-filtered (smooth gradients pack best that way).
std::string png(int w, int h, const std::vector<std::uint8_t>& rgb) {
  std::string raw;
  raw.reserve(static_cast<std::size_t>(h) * (3 * w + 1));
  for (int y = 0; y < h; ++y) {
    // Each row begins with its filter number, and 4 is Paeth.
    raw.push_back(4);
    for (int x = 0; x < 3 * w; ++x) {
      int cur = rgb[static_cast<std::size_t>(y) * 3 * w + x];
      // The neighbour to the left is three bytes back, the same channel of the previous pixel.
      // Neighbours outside the image count as 0.
      int a = x >= 3 ? rgb[static_cast<std::size_t>(y) * 3 * w + x - 3] : 0;
      int b = y ? rgb[static_cast<std::size_t>(y - 1) * 3 * w + x] : 0;
      int c = x >= 3 && y ? rgb[static_cast<std::size_t>(y - 1) * 3 * w + x - 3] : 0;
      // The difference is kept modulo 256, which the decoder undoes by adding the same prediction.
      raw.push_back(static_cast<char>((cur - paeth(a, b, c)) & 0xff));
    }
  }
  // compress2() takes the room available in cap and leaves the real length there, hence the resize
  // afterwards.
  uLongf cap = compressBound(raw.size());
  std::string z(cap, '\0');
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &cap, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9) != Z_OK)
    throw std::runtime_error("deflate failed");
  z.resize(cap);
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  put32(ihdr, static_cast<std::uint32_t>(w));
  put32(ihdr, static_cast<std::uint32_t>(h));
  // Eight bits per channel, colour type 2 (RGB), then the standard compression and filter methods
  // and no interlacing. The explicit length is needed because the literal contains zero bytes.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", "");
  return out;
}

std::uint8_t byte(double x) { return static_cast<std::uint8_t>(std::lround(255 * clamp01(x))); }
double to_srgb(double c) {
  c = clamp01(c);
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

// Each string holds the bytes of one complete PNG file.
struct Textures {
  std::string base, mr, normal, ao, glow;
};

Textures draw_textures() {
  const int big = 512, small = 256;
  auto sample = [](int n) {
    std::vector<Texel> out(static_cast<std::size_t>(n) * n);
    // Samples at pixel centres, so u and v stay strictly between 0 and 1.
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) out[static_cast<std::size_t>(y) * n + x] = texel((x + 0.5) / n, (y + 0.5) / n);
    return out;
  };
  auto fill = [](int n, const std::vector<Texel>& tx, const std::function<std::array<double, 3>(const Texel&, int, int)>& f) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(n) * n * 3);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        auto c = f(tx[static_cast<std::size_t>(y) * n + x], x, y);
        for (int k = 0; k < 3; ++k) rgb[(static_cast<std::size_t>(y) * n + x) * 3 + k] = byte(c[k]);
      }
    return png(n, n, rgb);
  };
  Textures t;
  auto hi = sample(big);
  // glTF reads base colour and emission as sRGB, so those two are converted; the other three maps
  // hold plain numbers and are written as they are.
  t.base = fill(big, hi, [](const Texel& e, int, int) {
    return std::array<double, 3>{to_srgb(e.base[0]), to_srgb(e.base[1]), to_srgb(e.base[2])};
  });
  t.normal = fill(big, hi, [&hi](const Texel&, int x, int y) {
    auto h = [&hi](int xx, int yy) {
      // Across, the image wraps as the shell does, and adding big first keeps x - 1 = -1 from
      // giving a negative index. Downward it stops at the edge rows.
      xx = (xx + big) % big;
      yy = std::clamp(yy, 0, big - 1);
      return hi[static_cast<std::size_t>(yy) * big + xx].height;
    };
    const double k = 2.5;
    // Image rows run downward while the normal's second axis points up, hence -dx but +dy. A flat
    // area gives (0, 0, 1), stored as 128, 128, 255.
    double dx = (h(x + 1, y) - h(x - 1, y)) * k, dy = (h(x, y + 1) - h(x, y - 1)) * k;
    V3 n = unit({-dx, dy, 1});
    return std::array<double, 3>{0.5 + 0.5 * n.x, 0.5 + 0.5 * n.y, 0.5 + 0.5 * n.z};
  });
  auto lo = sample(small);
  // glTF takes roughness from green and metalness from blue; red is not used for either.
  t.mr = fill(small, lo, [](const Texel& e, int, int) { return std::array<double, 3>{1, e.rough, e.metal}; });
  t.ao = fill(small, lo, [](const Texel& e, int, int) { return std::array<double, 3>{e.ao, e.ao, e.ao}; });
  t.glow = fill(small, lo, [](const Texel& e, int, int) {
    return std::array<double, 3>{to_srgb(e.glow[0]), to_srgb(e.glow[1]), to_srgb(e.glow[2])};
  });
  return t;
}

// ---------------------------------------------------------------- mesh
struct Mesh {
  std::vector<float> pos, nrm, uv;
  std::vector<std::uint16_t> idx;
  // Appends one vertex to all three arrays, which must stay in step, and returns its index. The
  // index is cut to 16 bits, so main() checks the total once the mesh is built.
  std::uint16_t add(V3 p, V3 n, double u, double v) {
    pos.insert(pos.end(), {float(p.x), float(p.y), float(p.z)});
    n = unit(n);
    nrm.insert(nrm.end(), {float(n.x), float(n.y), float(n.z)});
    uv.insert(uv.end(), {float(u), float(v)});
    return static_cast<std::uint16_t>(pos.size() / 3 - 1);
  }
  // Quads of a (cols + 1) x (rows + 1) grid whose first vertex is `first`, wound so that the
  // normals face outward when `flip` says so.
  void grid(std::uint16_t first, int cols, int rows, bool flip) {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        // a and b are neighbours in one row, d and e lie below them in the next. With first = 0
        // and 112 columns, row 1 starts with a = 113, b = 114, d = 226, e = 227.
        auto a = static_cast<std::uint16_t>(first + r * (cols + 1) + c);
        auto b = static_cast<std::uint16_t>(a + 1);
        auto d = static_cast<std::uint16_t>(a + cols + 1);
        auto e = static_cast<std::uint16_t>(d + 1);
        if (flip) idx.insert(idx.end(), {a, d, b, b, d, e});
        else idx.insert(idx.end(), {a, b, d, b, e, d});
      }
  }
};

// Takes the slopes along u and s by small steps either way and crosses them, which points outward.
// s is held within 0..1, so the step is one-sided at the ends. The result is not of unit length.
V3 shell_normal(double u, double s) {
  const double e = 1e-4;
  V3 du = shell(u + e, s) - shell(u - e, s);
  V3 ds = shell(u, std::min(1.0, s + e)) - shell(u, std::max(0.0, s - e));
  V3 n = cross(ds, du);
  // At the crown all u meet in one point, the slope along u vanishes and the product has no
  // direction.
  if (s < 1e-3) return {0, 1, 0};
  return n;
}

void add_shell(Mesh& m) {
  const int cols = 112, rows = 72;
  auto first = static_cast<std::uint16_t>(m.pos.size() / 3);
  // The last column repeats the first one's positions with u = 1 instead of 0; sharing them would
  // squeeze the whole texture backwards into the last quad.
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= cols; ++c) {
      double u = double(c) / cols, s = double(r) / rows;
      m.add(shell(u, s), shell_normal(u, s), u, s * SHELL_V);
    }
  // the winding follows the parameter directions; one probe at the face decides it
  V3 n = shell_normal(0.5, 0.5);
  V3 a = shell(0.5, 0.5), b = shell(0.5 + 1.0 / cols, 0.5), d = shell(0.5, 0.5 + 1.0 / rows);
  // At the face b - a points to +x and d - a down, so their product points inward and flip is
  // false. grid() then gets true and uses the order a, d, b, which faces outward.
  bool flip = dot(cross(b - a, d - a), n) > 0;
  m.grid(first, cols, rows, !flip);
}

// Adds one ear pod, with side 1 or -1 choosing the half of x. The shell is more than 0.70 wide
// here, so starting the wall at x0 buries its open inner end.
void add_pod(Mesh& m, double side) {
  const int segs = 40;
  const double r = 0.25, x0 = 0.70, x1 = 0.86, cy = 0.02, cz = -0.06;
  // side wall
  auto first = static_cast<std::uint16_t>(m.pos.size() / 3);
  for (int k = 0; k <= 1; ++k)
    for (int i = 0; i <= segs; ++i) {
      double a = 2 * PI * i / segs;
      V3 n{0, std::cos(a), std::sin(a)};
      V3 p{side * (k ? x1 : x0), cy + r * std::cos(a), cz + r * std::sin(a)};
      m.add(p, n, 0.5 * i / segs, SHELL_V + (1 - SHELL_V) * (k ? 0.48 : 0.02));
    }
  // Mirroring in x turns triangles inside out, so the side at -x needs the other order; the cap
  // below does the same.
  m.grid(first, segs, 1, side < 0);
  // cap: a fan from the centre; the texture row 0.75 is its centre, 0.5 / 1.0 its rim
  auto centre = m.add({side * (x1 + 0.015), cy, cz}, {side, 0, 0}, 0.25, SHELL_V + (1 - SHELL_V) * 0.75);
  // The rim gets vertices of its own: it shares the wall's positions, but its normals point
  // sideways, which keeps the edge sharp.
  auto rim = static_cast<std::uint16_t>(m.pos.size() / 3);
  for (int i = 0; i <= segs; ++i) {
    double a = 2 * PI * i / segs;
    V3 p{side * x1, cy + r * std::cos(a), cz + r * std::sin(a)};
    m.add(p, {side, 0, 0}, 0.5 * i / segs, SHELL_V + (1 - SHELL_V) * 0.998);
  }
  for (int i = 0; i < segs; ++i) {
    auto a = static_cast<std::uint16_t>(rim + i), b = static_cast<std::uint16_t>(rim + i + 1);
    if (side > 0) m.idx.insert(m.idx.end(), {centre, a, b});
    else m.idx.insert(m.idx.end(), {centre, b, a});
  }
}

// A low ridge along the top of the shell from above the brow to the back of the head.
void add_fin(Mesh& m) {
  const int steps = 48;
  const double half_w = 0.035, height = 0.07;
  std::vector<V3> base, up;
  for (int i = 0; i <= steps; ++i) {
    double a = -0.30 + 0.75 * i / steps;  // < 0 over the front half, > 0 over the back
    // Makes the polar angle |a| * PI, so the ridge runs from 54 degrees in front of the crown to
    // 81 degrees behind it. u = 0.5 is the front middle line and 0 the back one.
    double u = a < 0 ? 0.5 : 0.0, s = std::abs(a) * PI / THETA_MAX;
    V3 p = shell(u, s);
    V3 n = unit(shell_normal(u, s));
    if (s < 1e-3) n = {0, 1, 0};
    // Rises over the first 12 percent and falls over the last 20. The ridge is 0.0175 high at its
    // ends and 0.07 in between.
    double taper = smooth(0.0, 0.12, double(i) / steps) * smooth(0.0, 0.2, 1 - double(i) / steps);
    // Sunk slightly below the surface so that no gap shows under the walls.
    base.push_back(p + n * -0.01);
    up.push_back(n * (height * (0.25 + 0.75 * taper)));
  }
  V3 side{1, 0, 0};
  for (double sgn : {-1.0, 1.0}) {  // the two walls
    auto first = static_cast<std::uint16_t>(m.pos.size() / 3);
    for (int k = 0; k <= 1; ++k)
      for (int i = 0; i <= steps; ++i) {
        // The foot stands at the full half width and the top at 0.6 of it, so the walls lean
        // inward.
        V3 p = base[i] + side * (sgn * half_w * (k ? 0.6 : 1.0)) + up[i] * double(k);
        m.add(p, side * sgn, 0.5 + 0.5 * i / steps, SHELL_V + (1 - SHELL_V) * (k ? 0.3 : 0.05));
      }
    m.grid(first, steps, 1, sgn < 0);
  }
  auto first = static_cast<std::uint16_t>(m.pos.size() / 3);  // the top face
  for (int k = 0; k <= 1; ++k)
    for (int i = 0; i <= steps; ++i) {
      double sgn = k ? 1.0 : -1.0;
      // Repeats the walls' top positions with upward normals, for a crisp edge.
      V3 p = base[i] + side * (sgn * half_w * 0.6) + up[i];
      m.add(p, unit(up[i]), 0.5 + 0.5 * i / steps, SHELL_V + (1 - SHELL_V) * (k ? 0.7 : 0.3));
    }
  // front-to-back along i, left-to-right along k: its normal is up when wound this way
  V3 a = base[steps / 2] + up[steps / 2], b = base[steps / 2 + 1] + up[steps / 2 + 1], d = a + side;
  // The same probe as in add_shell(), taken at the middle step against the upward direction.
  bool flip = dot(cross(b - a, d - a), up[steps / 2]) > 0;
  m.grid(first, steps, 1, !flip);
}

// ---------------------------------------------------------------- glb
struct Blob {
  std::string bin;
  std::string views;
  int count = 0;
  // Appends data as a new buffer view and returns its number. Zero bytes are added first until the
  // offset is a multiple of 4, as the float data needs: a blob of 10 bytes puts the next view at
  // 12. A target of 0 leaves that field out, as for images.
  int add(const void* data, std::size_t n, int target) {
    while (bin.size() % 4) bin.push_back('\0');
    std::size_t at = bin.size();
    bin.append(static_cast<const char*>(data), n);
    if (count) views += ",";
    views += "{\"buffer\":0,\"byteOffset\":" + std::to_string(at) + ",\"byteLength\":" + std::to_string(n);
    if (target) views += ",\"target\":" + std::to_string(target);
    views += "}";
    return count++;
  }
};

std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.6g", v);
  return b;
}

// Packs everything into one binary file: a header, a JSON chunk describing the scene and a chunk
// with the raw data. The JSON refers to accessors, textures and images by position, so the order
// in which they are written here must match the numbers in the material and the primitive.
std::string glb(const Mesh& m, const Textures& tex) {
  Blob blob;
  int vp = blob.add(m.pos.data(), m.pos.size() * 4, 34962);
  int vn = blob.add(m.nrm.data(), m.nrm.size() * 4, 34962);
  int vt = blob.add(m.uv.data(), m.uv.size() * 4, 34962);
  int vi = blob.add(m.idx.data(), m.idx.size() * 2, 34963);
  // This order fixes the texture numbers 0 to 4 used by the material, and names[] has to follow
  // it.
  const std::string* images[] = {&tex.base, &tex.mr, &tex.normal, &tex.ao, &tex.glow};
  const char* names[] = {"helmet_base_color", "helmet_metal_rough", "helmet_normal", "helmet_occlusion", "helmet_emissive"};
  int iv[5];
  for (int i = 0; i < 5; ++i) iv[i] = blob.add(images[i]->data(), images[i]->size(), 0);
  while (blob.bin.size() % 4) blob.bin.push_back('\0');

  // Starts beyond any vertex so that the first one replaces both bounds. glTF requires min and max
  // for positions.
  V3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
  for (std::size_t i = 0; i < m.pos.size(); i += 3) {
    lo = {std::min(lo.x, double(m.pos[i])), std::min(lo.y, double(m.pos[i + 1])), std::min(lo.z, double(m.pos[i + 2]))};
    hi = {std::max(hi.x, double(m.pos[i])), std::max(hi.y, double(m.pos[i + 1])), std::max(hi.z, double(m.pos[i + 2]))};
  }
  // float32 bounds, as the accessor stores them
  auto f = [](double v) { return num(static_cast<float>(v)); };
  std::size_t nv = m.pos.size() / 3;
  std::string j = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"vtx_make_helmet\"},\"scene\":0,"
                  "\"scenes\":[{\"name\":\"helmet\",\"nodes\":[0]}],"
                  "\"nodes\":[{\"name\":\"helmet\",\"mesh\":0}],"
                  "\"meshes\":[{\"name\":\"helmet\",\"primitives\":[{\"attributes\":{\"POSITION\":0,\"NORMAL\":1,\"TEXCOORD_0\":2},"
                  "\"indices\":3,\"material\":0}]}],"
                  "\"materials\":[{\"name\":\"helmet_shell\",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0},"
                  "\"metallicRoughnessTexture\":{\"index\":1},\"metallicFactor\":1,\"roughnessFactor\":1},"
                  "\"normalTexture\":{\"index\":2},\"occlusionTexture\":{\"index\":3},"
                  "\"emissiveTexture\":{\"index\":4},\"emissiveFactor\":[1,1,1]}],"
                  "\"samplers\":[{\"magFilter\":9729,\"minFilter\":9987,\"wrapS\":10497,\"wrapT\":33071}],"
                  "\"textures\":[";
  for (int i = 0; i < 5; ++i) j += std::string(i ? "," : "") + "{\"sampler\":0,\"source\":" + std::to_string(i) + "}";
  j += "],\"images\":[";
  for (int i = 0; i < 5; ++i)
    j += std::string(i ? "," : "") + "{\"name\":\"" + names[i] + "\",\"mimeType\":\"image/png\",\"bufferView\":" + std::to_string(iv[i]) + "}";
  j += "],\"accessors\":[";
  // The four accessors follow in the order the primitive names them: position, normal, texture
  // coordinate, indices.
  j += "{\"bufferView\":" + std::to_string(vp) + ",\"componentType\":5126,\"count\":" + std::to_string(nv) +
       ",\"type\":\"VEC3\",\"min\":[" + f(lo.x) + "," + f(lo.y) + "," + f(lo.z) + "],\"max\":[" + f(hi.x) + "," + f(hi.y) +
       "," + f(hi.z) + "]},";
  j += "{\"bufferView\":" + std::to_string(vn) + ",\"componentType\":5126,\"count\":" + std::to_string(nv) + ",\"type\":\"VEC3\"},";
  j += "{\"bufferView\":" + std::to_string(vt) + ",\"componentType\":5126,\"count\":" + std::to_string(nv) + ",\"type\":\"VEC2\"},";
  j += "{\"bufferView\":" + std::to_string(vi) + ",\"componentType\":5123,\"count\":" + std::to_string(m.idx.size()) +
       ",\"type\":\"SCALAR\"}";
  j += "],\"bufferViews\":[" + blob.views + "],\"buffers\":[{\"byteLength\":" + std::to_string(blob.bin.size()) + "}]}";
  while (j.size() % 4) j.push_back(' ');

  std::string out;
  // Lowest byte first, as GLB requires.
  auto le32 = [&out](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  out += "glTF";
  le32(2);
  // The 12-byte file header, two 8-byte chunk headers and both payloads. JSON is padded with
  // spaces and the data with zeros, so each chunk's length is a multiple of 4.
  le32(static_cast<std::uint32_t>(12 + 8 + j.size() + 8 + blob.bin.size()));
  le32(static_cast<std::uint32_t>(j.size()));
  out += "JSON";
  out += j;
  le32(static_cast<std::uint32_t>(blob.bin.size()));
  // The length is given because the chunk type ends in a zero byte, which a plain literal would
  // lose.
  out += std::string("BIN\0", 4);
  out += blob.bin;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vtx_make_helmet <out.glb>\n";
    return 2;
  }
  try {
    Mesh m;
    add_shell(m);
    add_pod(m, 1);
    add_pod(m, -1);
    add_fin(m);
    // Indices wrap silently while the mesh grows, so this has to pass before anything is written.
    // The present sizes give 8249 vertices for the shell, 248 for the pods and 294 for the fin,
    // 8791 in all.
    if (m.pos.size() / 3 > 65535) throw std::runtime_error("too many vertices for 16-bit indices");
    std::string bytes = glb(m, draw_textures());
    std::ofstream out(argv[1], std::ios::binary);
    out << bytes;
    // Also catches a file that could not be opened, since the stream stays in its failed state
    // through the write.
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[1]);
    std::cout << "wrote " << argv[1] << " (" << bytes.size() << " bytes, " << m.pos.size() / 3 << " vertices)\n";
  } catch (const std::exception& e) {
    std::cerr << "vtx_make_helmet: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
