// Draws the application logo at any size: a dark navy square with rounded
// corners holding three light grey bars with rounded ends, the upper two
// long, the lowest half as long, all left-aligned. Edges are anti-aliased
// from signed distances, so every size is drawn from the shapes rather than
// scaled from another bitmap.
//
//   draw_logo <size> <out.png | out.rgba> [<size> <out> ...]
//
// A ".rgba" file is the raw image: 8-bit RGBA, rows top to bottom.

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Color {
  double r, g, b;
};

constexpr Color kNavy{27, 42, 74};
constexpr Color kBarGrey{227, 230, 236};

// The design on a unit square.
constexpr double kCornerRadius = 0.1875;
constexpr double kBarHalfThickness = 0.047;
constexpr double kBarLeft = 0.234;
constexpr double kLongBarRight = 0.766;
constexpr double kShortBarRight = kBarLeft + (kLongBarRight - kBarLeft) / 2;
constexpr double kBarRows[] = {0.344, 0.5, 0.656};

using Image = std::vector<std::uint8_t>;  // RGBA, rows top to bottom

// Distance from (x, y) to the edge of a square [0, 1]^2 with rounded
// corners; negative inside.
double rounded_square_distance(double x, double y) {
  double qx = std::abs(x - 0.5) - (0.5 - kCornerRadius);
  double qy = std::abs(y - 0.5) - (0.5 - kCornerRadius);
  double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - kCornerRadius;
}

// Distance to a horizontal bar with round ends whose end centres are
// (left, y0) and (right, y0).
double bar_distance(double x, double y, double left, double right, double y0) {
  double cx = std::clamp(x, left, right);
  return std::hypot(x - cx, y - y0) - kBarHalfThickness;
}

double bars_distance(double x, double y) {
  double d = 1e9;
  for (std::size_t i = 0; i < std::size(kBarRows); ++i) {
    double right = i + 1 < std::size(kBarRows) ? kLongBarRight : kShortBarRight;
    d = std::min(d, bar_distance(x, y, kBarLeft, right, kBarRows[i]));
  }
  return d;
}

// Share of a pixel covered by a shape, from the distance in pixels.
double coverage(double distance_px) { return std::clamp(0.5 - distance_px, 0.0, 1.0); }

std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

Image draw(int size) {
  Image image(static_cast<std::size_t>(size) * size * 4);
  for (int row = 0; row < size; ++row) {
    for (int col = 0; col < size; ++col) {
      double x = (col + 0.5) / size;
      double y = (row + 0.5) / size;
      double square = coverage(rounded_square_distance(x, y) * size);
      double bar = coverage(bars_distance(x, y) * size);
      std::uint8_t* px = &image[(static_cast<std::size_t>(row) * size + col) * 4];
      px[0] = channel(kNavy.r + (kBarGrey.r - kNavy.r) * bar);
      px[1] = channel(kNavy.g + (kBarGrey.g - kNavy.g) * bar);
      px[2] = channel(kNavy.b + (kBarGrey.b - kNavy.b) * bar);
      px[3] = channel(255 * square);
    }
  }
  return image;
}

int paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// One scanline under PNG filter `type` (0 none, 1 sub, 2 up, 3 average, 4 Paeth).
std::vector<std::uint8_t> filter_row(const std::uint8_t* row, const std::uint8_t* above, std::size_t len, int type) {
  constexpr std::size_t bpp = 4;
  std::vector<std::uint8_t> out(len + 1);
  out[0] = static_cast<std::uint8_t>(type);
  for (std::size_t i = 0; i < len; ++i) {
    int a = i >= bpp ? row[i - bpp] : 0;
    int b = above ? above[i] : 0;
    int c = above && i >= bpp ? above[i - bpp] : 0;
    int predictor = type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : type == 4 ? paeth(a, b, c) : 0;
    out[i + 1] = static_cast<std::uint8_t>(row[i] - predictor);
  }
  return out;
}

// The usual heuristic: the filter whose output has the smallest sum of
// absolute signed bytes.
std::vector<std::uint8_t> best_filtered_row(const std::uint8_t* row, const std::uint8_t* above, std::size_t len) {
  std::vector<std::uint8_t> best;
  long best_score = -1;
  for (int type = 0; type <= 4; ++type) {
    auto candidate = filter_row(row, above, len, type);
    long score = 0;
    for (std::size_t i = 1; i < candidate.size(); ++i) score += std::abs(static_cast<std::int8_t>(candidate[i]));
    if (best_score < 0 || score < best_score) {
      best_score = score;
      best = std::move(candidate);
    }
  }
  return best;
}

void put_u32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

void put_chunk(std::string& out, const char* type, const std::string& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  put_u32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

std::string encode_png(const Image& image, int size) {
  std::size_t stride = static_cast<std::size_t>(size) * 4;
  std::vector<std::uint8_t> raw;
  for (int row = 0; row < size; ++row) {
    const std::uint8_t* line = &image[row * stride];
    auto filtered = best_filtered_row(line, row ? line - stride : nullptr, stride);
    raw.insert(raw.end(), filtered.begin(), filtered.end());
  }
  uLongf packed_size = compressBound(raw.size());
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, raw.data(), raw.size(), 9) != Z_OK) {
    throw std::runtime_error("zlib compression failed");
  }
  packed.resize(packed_size);

  std::string header;
  put_u32(header, static_cast<std::uint32_t>(size));
  put_u32(header, static_cast<std::uint32_t>(size));
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, adaptive filters, no interlace

  std::string png = "\x89PNG\r\n\x1a\n";
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", packed);
  put_chunk(png, "IEND", "");
  return png;
}

bool ends_with(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::cerr << "usage: draw_logo <size> <out.png|out.rgba> [<size> <out> ...]\n";
    return 2;
  }
  try {
    for (int i = 1; i + 1 < argc; i += 2) {
      int size = std::atoi(argv[i]);
      std::string path = argv[i + 1];
      if (size < 16 || size > 4096) throw std::runtime_error("size must be between 16 and 4096");
      Image image = draw(size);
      if (ends_with(path, ".png")) {
        write_file(path, encode_png(image, size));
      } else if (ends_with(path, ".rgba")) {
        write_file(path, std::string(image.begin(), image.end()));
      } else {
        throw std::runtime_error("output must end in .png or .rgba: " + path);
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "draw_logo: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
