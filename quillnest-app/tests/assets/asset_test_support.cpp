#include "assets/asset_test_support.hpp"

#include <brotli/encode.h>

#include <sstream>
#include <stdexcept>

namespace quillnest::assets::testing {

namespace {

std::string brotli(const std::string& bytes) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

}  // namespace

FakeAssets::FakeAssets(const Files& files) {
  std::vector<std::string> paths, pages;
  for (const auto& [path, bytes] : files) {
    paths.push_back(path);
    if (path.ends_with(".html")) pages.push_back(path);
  }
  PerfectHashLayout layout = build_perfect_hash(paths);
  displacements_ = layout.displacements;
  entries_.resize(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& path = text_.emplace_back(files[i].first);
    const std::string& data = text_.emplace_back(brotli(files[i].second));
    entries_[layout.slots[i]] = {path, data, files[i].second.size()};
  }
  script_hashes_ = {"'sha256-main'", "'sha256-lazy'"};

  PerfectHashLayout page_layout = build_perfect_hash(pages);
  page_displacements_ = page_layout.displacements;
  pages_.resize(pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) pages_[page_layout.slots[i]] = {text_.emplace_back(pages[i]), {}};

  assets_ = {{layout.hash_key, displacements_, entries_},
             script_hashes_,
             {page_layout.hash_key, page_displacements_, pages_}};
}

void FakeAssets::damage(std::string_view path) {
  for (Asset& entry : entries_) {
    if (entry.path == path) entry.data = text_.emplace_back("not a Brotli stream");
  }
}

std::map<std::string, std::vector<std::string>> policy_directives(std::string_view policy) {
  std::map<std::string, std::vector<std::string>> out;
  std::istringstream parts{std::string(policy)};
  std::string part;
  while (std::getline(parts, part, ';')) {
    std::istringstream words(part);
    std::string name, source;
    if (!(words >> name)) continue;
    auto& sources = out[name];
    while (words >> source) sources.push_back(source);
  }
  return out;
}

}  // namespace quillnest::assets::testing
