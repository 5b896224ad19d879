#include "corpus.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "code_block.hpp"

namespace fs = std::filesystem;

namespace quillnest::bench {
namespace {

constexpr const char* kDpkgStatus = "/var/lib/dpkg/status";
constexpr const char* kDpkgInfo = "/var/lib/dpkg/info/";

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text)
    hash = (hash ^ c) * 0x100000001b3ull;
  return hash;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + 32);
  return out;
}

struct Package {
  std::string name;
  std::string architecture;
};

bool maintained_in_debian(std::string_view maintainer) {
  const std::size_t open = maintainer.rfind('<');
  const std::size_t close = maintainer.rfind('>');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return false;
  const std::string address = lower(maintainer.substr(open + 1, close - open - 1));
  return address.ends_with("debian.org") || address.ends_with("debian.net");
}

// Installed packages from dpkg's status file, paragraph by paragraph.
std::vector<Package> debian_packages() {
  std::ifstream in(kDpkgStatus);
  std::vector<Package> out;
  Package current;
  bool installed = false;
  bool debian = false;
  std::string line;
  auto flush = [&] {
    if (installed && debian && !current.name.empty())
      out.push_back(current);
    current = {};
    installed = debian = false;
  };
  while (std::getline(in, line)) {
    if (line.empty()) {
      flush();
    } else if (line.starts_with("Package: ")) {
      current.name = line.substr(9);
    } else if (line.starts_with("Architecture: ")) {
      current.architecture = line.substr(14);
    } else if (line.starts_with("Status: ")) {
      installed = line.ends_with(" installed");
    } else if (line.starts_with("Maintainer: ")) {
      debian = maintained_in_debian(line);
    }
  }
  flush();
  return out;
}

std::vector<std::string> package_files(const Package& package) {
  std::ifstream in(std::string(kDpkgInfo) + package.name + ".list");
  if (!in)
    in.open(std::string(kDpkgInfo) + package.name + ":" + package.architecture + ".list");
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line))
    out.push_back(line);
  return out;
}

// The grammar a file name picks: its extension, or the whole name for the
// few kinds of file known by name alone.
const render::SyntaxDefinition* syntax_of(const render::SyntaxSet& syntaxes, std::string_view path) {
  const std::string_view name = path.substr(path.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  std::string_view token;
  if (dot != std::string_view::npos && dot > 0)
    token = name.substr(dot + 1);
  else if (name == "Makefile" || name == "GNUmakefile" || name == "makefile" || name == "Dockerfile")
    token = name;
  else
    return nullptr;
  const render::SyntaxDefinition* syntax = syntaxes.find_by_token(lower(token));
  return syntax && syntax->index != syntaxes.plain_text().index ? syntax : nullptr;
}

std::optional<CorpusFile> read_source(const std::string& path, const std::string& package,
                                      const CorpusOptions& options) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  if (!in || text.empty() || text.find('\0') != std::string::npos || !render::is_valid_utf8(text))
    return std::nullopt;
  CorpusFile file{path, package, {}, text.size()};
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    if (end - start > options.max_line_bytes)
      return std::nullopt;
    file.lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return file;
}

bool under_a_root(std::string_view path, const std::vector<std::string>& roots) {
  return std::any_of(roots.begin(), roots.end(), [&](const std::string& root) {
    return path.starts_with(root) && path.size() > root.size() && path[root.size()] == '/';
  });
}

}  // namespace

std::vector<LanguageCorpus> find_corpus(const render::SyntaxSet& syntaxes, const CorpusOptions& options) {
  struct Candidate {
    std::uint64_t hash;
    std::string path;
    std::string package;
    bool operator<(const Candidate& other) const { return hash != other.hash ? hash < other.hash : path < other.path; }
  };
  std::map<std::string, std::vector<Candidate>> candidates;
  for (const Package& package : debian_packages()) {
    for (const std::string& path : package_files(package)) {
      if (!under_a_root(path, options.roots))
        continue;
      const render::SyntaxDefinition* syntax = syntax_of(syntaxes, path);
      if (!syntax)
        continue;
      const std::string language(syntax->name);
      if (!options.only.empty() && std::find(options.only.begin(), options.only.end(), language) == options.only.end())
        continue;
      struct stat info {};
      if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0 ||
          static_cast<std::size_t>(info.st_size) > options.max_file_bytes)
        continue;
      candidates[language].push_back({fnv1a(path), path, package.name});
    }
  }
  std::vector<LanguageCorpus> out;
  for (auto& [language, files] : candidates) {
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end(), [](const Candidate& a, const Candidate& b) {
                  return a.path == b.path;
                }), files.end());
    LanguageCorpus corpus{language, {}, 0, 0};
    for (const Candidate& candidate : files) {
      if (corpus.bytes >= options.bytes_per_language)
        break;
      if (auto file = read_source(candidate.path, candidate.package, options)) {
        corpus.bytes += file->bytes;
        corpus.lines += file->lines.size();
        corpus.files.push_back(std::move(*file));
      }
    }
    if (!corpus.files.empty())
      out.push_back(std::move(corpus));
  }
  return out;
}

std::string main_packages(const LanguageCorpus& corpus, std::size_t how_many) {
  std::map<std::string, std::size_t> counts;
  for (const CorpusFile& file : corpus.files)
    ++counts[file.package];
  std::vector<std::pair<std::size_t, std::string>> ranked;
  for (const auto& [package, count] : counts)
    ranked.emplace_back(count, package);
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  std::string out;
  for (std::size_t i = 0; i < ranked.size() && i < how_many; ++i)
    out += (i ? ", " : "") + ranked[i].second + " (" + std::to_string(ranked[i].first) + ")";
  if (ranked.size() > how_many)
    out += ", …";
  return out;
}

}  // namespace quillnest::bench
