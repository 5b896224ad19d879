#include "real_note.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace quillnest::bench {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A line that begins with a label and its colon, as a definition does.
bool defines(const std::string& text, bool footnote) {
  for (std::size_t at = text.find("]:"); at != std::string::npos; at = text.find("]:", at + 1)) {
    const std::size_t line = text.rfind('\n', at);
    const std::size_t begin = line == std::string::npos ? 0 : line + 1;
    if (text.compare(begin, footnote ? 2 : 1, footnote ? "[^" : "[") == 0) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> real_note_with_definitions(std::size_t bytes) {
  std::vector<std::filesystem::path> paths;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/doc", ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().extension() == ".md") paths.push_back(it->path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> with_footnotes;
  std::vector<std::string> with_links;
  for (const auto& path : paths) {
    std::string text = read_file(path);
    if (defines(text, true)) {
      with_footnotes.push_back(std::move(text));
    } else if (defines(text, false)) {
      with_links.push_back(std::move(text));
    }
  }
  if (with_footnotes.empty()) return std::nullopt;
  std::string note;
  for (auto* group : {&with_footnotes, &with_links}) {
    for (const std::string& text : *group) {
      if (note.size() >= bytes) return note;
      if (!note.empty()) note += "\n\n";
      note += text;
    }
  }
  if (note.size() < bytes) return std::nullopt;
  return note;
}

}  // namespace quillnest::bench
