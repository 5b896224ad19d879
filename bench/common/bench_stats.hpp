// Timing helpers shared by the benchmark programs.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillnest::bench {

using Clock = std::chrono::steady_clock;

// The one-minute load average, printed beside a ratio: the machine may be
// shared, and a figure taken under load says so.
inline std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string one;
  file >> one;
  return one.empty() ? "unknown" : one;
}

inline double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Median wall time of `reps` runs, in milliseconds.
inline double median_ms(int reps, const std::function<void()>& run) {
  std::vector<double> times;
  for (int i = 0; i < reps; ++i) {
    const auto t0 = Clock::now();
    run();
    times.push_back(ms_since(t0));
  }
  return median(times);
}

// The editor's offset (UTF-16 code units) of byte `byte` of UTF-8 text.
inline std::uint64_t utf16_offset(std::string_view text, std::size_t byte) {
  std::uint64_t units = 0;
  for (std::size_t i = 0; i < byte; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

}  // namespace quillnest::bench
