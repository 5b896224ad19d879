#include "clip/clip_request.hpp"

#include <array>
#include <cstdint>

#include "clip/clip_script.hpp"
#include "text/utf8.hpp"
#include "url/url.hpp"

namespace quillnest::clip {

namespace {

constexpr std::array<std::int8_t, 256> make_values() {
  std::array<std::int8_t, 256> v{};
  for (auto& x : v) x = -1;
  for (int i = 0; i < 26; ++i) {
    v['A' + i] = static_cast<std::int8_t>(i);
    v['a' + i] = static_cast<std::int8_t>(26 + i);
  }
  for (int i = 0; i < 10; ++i) v['0' + i] = static_cast<std::int8_t>(52 + i);
  v['-'] = v['+'] = 62;
  v['_'] = v['/'] = 63;
  return v;
}

constexpr std::array<std::int8_t, 256> kValues = make_values();

}  // namespace

std::optional<std::string> decode_clip_payload(std::string_view text) {
  size_t data = text.find('=');
  if (data == std::string_view::npos) data = text.size();
  size_t padding = text.size() - data;
  if (text.substr(data).find_first_not_of('=') != std::string_view::npos) return std::nullopt;
  size_t rest = data % 4;
  if (rest == 1) return std::nullopt;
  if (padding && (rest == 0 || padding != 4 - rest)) return std::nullopt;

  std::string out;
  out.reserve(data / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int count = 0;
  for (unsigned char c : text.substr(0, data)) {
    std::int8_t v = kValues[c];
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  if (bits & ((1u << count) - 1)) return std::nullopt;
  return out;
}

void handle_clip_request(PendingClips& pending, std::string_view uri, std::string_view window_label) {
  // Refused before parsing: a page could send any length.
  if (uri.size() > kMaxPayloadChars + 256) return;
  url::Url parsed;
  try {
    parsed = url::parse(uri);
  } catch (const url::ParseError&) {
    return;
  }
  if (!parsed.query || parsed.query->size() > kMaxPayloadChars) return;
  std::string key = parsed.pathname();
  key.erase(0, key.find_first_not_of('/'));
  std::optional<std::string> text = decode_clip_payload(*parsed.query);
  if (!text || !text::is_valid_utf8(*text)) return;

  std::optional<ClipSlot> taken;
  {
    std::lock_guard guard(pending.lock);
    auto it = pending.slots.find(key);
    if (it == pending.slots.end() || it->second.window_label != window_label) return;
    taken.emplace(std::move(it->second));
    pending.slots.erase(it);
  }
  taken->sender.send(std::move(*text));
}

}  // namespace quillnest::clip
