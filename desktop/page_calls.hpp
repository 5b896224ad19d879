// What the program and the web process of its main view agree on for calls
// from the page that are too large for the script message itself. The page's
// web process writes such a call into memory the program gave it, and the
// call's script message says only where it lies; so every call, large or
// small, still travels as one script message, in the order the page made
// them. Included by both sides, so it depends on neither GTK nor WebKit.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillnest::desktop::calls {

// The web process asks for the memory once it holds an application page; the
// reply carries it as its one descriptor, with the memory's generation:
//   (generation)
inline constexpr const char* kBufferRequest = "quillnest:calls-buffer";
inline constexpr const char* kBufferParameters = "(t)";
// The program has copied a call out: its space may be written again.
//   (generation, offset)
inline constexpr const char* kTaken = "quillnest:call-taken";
inline constexpr const char* kTakenParameters = "(tt)";

// Address space for calls in flight; pages are only backed once written, and
// beyond kResident they are handed back whenever nothing is in flight.
inline constexpr std::size_t kCapacity = std::size_t{512} << 20;
inline constexpr std::size_t kResident = std::size_t{16} << 20;

// Where a call lies, as its script message carries it after the call's
// number and a space, in place of the JSON: "@generation offset length".
// JSON never starts with '@', so the two cannot be taken for one another.
struct StagedCall {
  std::uint64_t generation;
  std::size_t offset;
  std::size_t length;
};

inline bool is_staged(std::string_view text) { return !text.empty() && text.front() == '@'; }

inline std::string staged_text(const StagedCall& call) {
  return "@" + std::to_string(call.generation) + " " + std::to_string(call.offset) + " " + std::to_string(call.length);
}

// The text comes from the web process: none unless it is exactly three
// decimal numbers naming a stretch inside memory of `capacity` bytes.
inline std::optional<StagedCall> parse_staged(std::string_view text, std::size_t capacity) {
  if (!is_staged(text)) return std::nullopt;
  const char* at = text.data() + 1;
  const char* end = text.data() + text.size();
  std::uint64_t numbers[3];
  for (int i = 0; i < 3; i++) {
    if (i > 0) {
      if (at == end || *at != ' ') return std::nullopt;
      ++at;
    }
    auto [next, error] = std::from_chars(at, end, numbers[i]);
    if (error != std::errc() || next == at) return std::nullopt;
    at = next;
  }
  if (at != end || numbers[1] > capacity || numbers[2] > capacity - numbers[1]) return std::nullopt;
  return StagedCall{numbers[0], static_cast<std::size_t>(numbers[1]), static_cast<std::size_t>(numbers[2])};
}

}  // namespace quillnest::desktop::calls
