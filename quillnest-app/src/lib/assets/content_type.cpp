#include "assets/content_type.hpp"

#include <array>
#include <cctype>
#include <string>
#include <utility>

#include "text/utf8.hpp"

namespace quillnest::assets {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kByExtension{{
    {"html", kHtmlType},
    {"htm", kHtmlType},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"css", "text/css"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"wasm", "application/wasm"},
    {"txt", "text/plain"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"svg", "image/svg+xml"},
    {"ico", "image/vnd.microsoft.icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kByMagic{{
    {"\x89PNG\r\n\x1a\n", "image/png"},
    {"\xff\xd8\xff", "image/jpeg"},
    {"GIF8", "image/gif"},
    {"wOFF", "font/woff"},
    {"wOF2", "font/woff2"},
    {std::string_view("\x00\x01\x00\x00", 4), "font/ttf"},
    {"OTTO", "font/otf"},
    {"%PDF-", "application/pdf"},
    {std::string_view("\0asm", 4), "application/wasm"},
}};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view by_extension(std::string_view path) {
  std::string_view name = path.substr(path.rfind('/') + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string ext = lower(name.substr(dot + 1));
  for (const auto& [known, type] : kByExtension) {
    if (ext == known) return type;
  }
  return {};
}

bool starts_markup(std::string_view bytes, std::string_view tag) {
  std::size_t start = bytes.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  return lower(bytes.substr(start, tag.size())) == tag;
}

std::string_view by_content(std::string_view bytes) {
  for (const auto& [magic, type] : kByMagic) {
    if (bytes.starts_with(magic)) return type;
  }
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return "image/webp";
  if (starts_markup(bytes, "<!doctype html") || starts_markup(bytes, "<html")) return kHtmlType;
  if (starts_markup(bytes, "<svg")) return "image/svg+xml";
  if (bytes.find('\0') == std::string_view::npos && text::is_valid_utf8(bytes)) return "text/plain";
  return "application/octet-stream";
}

}  // namespace

std::string_view content_type_of(std::string_view path, std::string_view bytes) {
  std::string_view type = by_extension(path);
  return type.empty() ? by_content(bytes) : type;
}

}  // namespace quillnest::assets
