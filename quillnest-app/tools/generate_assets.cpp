// Embeds the built front-end: every file under the dist folder becomes one
// Brotli stream in a perfect-hash table keyed by its path, with the SHA-256
// digests of the scripts for the pages' policy.
//
//   generate_assets <dist-dir> <out.cpp>

#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "assets/perfect_hash.hpp"

namespace fs = std::filesystem;
using quillnest::assets::build_perfect_hash;
using quillnest::assets::PerfectHashLayout;

namespace {

struct BuiltFile {
  std::string path;  // "/assets/index-abc.js"
  std::string bytes;
  std::string compressed;
};

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return out.str();
}

std::string brotli(const std::string& bytes) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::string base64(const unsigned char* data, std::size_t size) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < size; i += 3) {
    std::uint32_t n = std::uint32_t{data[i]} << 16;
    if (i + 1 < size) n |= std::uint32_t{data[i + 1]} << 8;
    if (i + 2 < size) n |= data[i + 2];
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < size ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < size ? kAlphabet[n & 63] : '=';
  }
  return out;
}

std::string sha256_source(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr)) {
    throw std::runtime_error("SHA-256 failed");
  }
  return "'sha256-" + base64(digest, size) + "'";
}

bool has_extension(const std::string& path, std::initializer_list<std::string_view> extensions) {
  std::string ext = fs::path(path).extension().string();
  return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

std::vector<BuiltFile> list_dist(const fs::path& dist) {
  if (!fs::is_directory(dist)) {
    throw std::runtime_error("the front-end build " + dist.string() +
                             " is missing: run `npm run build` in frontend/ first (scripts/build.sh does)");
  }
  std::vector<BuiltFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    files.push_back({"/" + entry.path().lexically_relative(dist).generic_string(), read_file(entry.path()), {}});
  }
  std::sort(files.begin(), files.end(), [](const BuiltFile& a, const BuiltFile& b) { return a.path < b.path; });
  if (std::none_of(files.begin(), files.end(), [](const BuiltFile& f) { return f.path == "/index.html"; })) {
    throw std::runtime_error("the front-end build " + dist.string() + " has no index.html");
  }
  return files;
}

// The best Brotli quality is slow; one worker per core keeps the build short.
void compress_all(std::vector<BuiltFile>& files) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < files.size(); i = next++) files[i].compressed = brotli(files[i].bytes);
  };
  unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<std::future<void>> jobs;
  for (unsigned w = 0; w < workers; ++w) jobs.push_back(std::async(std::launch::async, work));
  for (auto& job : jobs) job.get();
}

// Scripts in the order index.html names them (the main script first), the
// ones it does not name after them by path.
std::vector<std::string> script_hashes(const std::vector<BuiltFile>& files) {
  const std::string& index =
      std::find_if(files.begin(), files.end(), [](const BuiltFile& f) { return f.path == "/index.html"; })->bytes;
  std::vector<const BuiltFile*> scripts;
  for (const BuiltFile& f : files) {
    if (has_extension(f.path, {".js", ".mjs"})) scripts.push_back(&f);
  }
  std::stable_sort(scripts.begin(), scripts.end(), [&](const BuiltFile* a, const BuiltFile* b) {
    return index.find(a->path) < index.find(b->path);
  });
  std::vector<std::string> hashes;
  for (const BuiltFile* s : scripts) hashes.push_back(sha256_source(s->bytes));
  return hashes;
}

// A C++ string literal of any bytes, in pieces of bounded line length.
std::string literal(std::string_view bytes) {
  std::string out = "\"";
  std::size_t line = 0;
  for (unsigned char c : bytes) {
    if (line >= 100) {
      out += "\"\n    \"";
      line = 0;
    }
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
      line += 1;
    } else {
      // Always three digits, so a following digit is never taken into it.
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
      line += 4;
    }
  }
  return out + "\"";
}

std::vector<std::size_t> entries_by_slot(const PerfectHashLayout& layout) {
  std::vector<std::size_t> by_slot(layout.slots.size());
  for (std::size_t key = 0; key < layout.slots.size(); ++key) by_slot[layout.slots[key]] = key;
  return by_slot;
}

void write_displacements(std::ostream& out, const char* name, const PerfectHashLayout& layout) {
  out << "constexpr Displacement " << name << "[] = {";
  for (const auto& d : layout.displacements) out << "{" << d.d1 << "u, " << d.d2 << "u}, ";
  out << "};\n";
}

std::string generate(const std::vector<BuiltFile>& files) {
  std::vector<std::string> paths, pages;
  for (const BuiltFile& f : files) {
    paths.push_back(f.path);
    if (has_extension(f.path, {".html"})) pages.push_back(f.path);
  }
  PerfectHashLayout asset_layout = build_perfect_hash(paths);
  PerfectHashLayout page_layout = build_perfect_hash(pages);

  std::ostringstream out;
  out << "// Generated by generate_assets from the front-end build; do not edit.\n"
      << "#include \"assets/asset_table.hpp\"\n\n"
      << "namespace quillnest::assets {\n\nnamespace {\n\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    out << "// " << files[i].path << "\nconstexpr char kData" << i << "[] =\n    " << literal(files[i].compressed)
        << ";\n";
  }
  out << "\n";
  write_displacements(out, "kAssetDisplacements", asset_layout);
  out << "constexpr Asset kAssets[] = {\n";
  for (std::size_t i : entries_by_slot(asset_layout)) {
    out << "    {" << literal(files[i].path) << ", {kData" << i << ", " << files[i].compressed.size() << "}, "
        << files[i].bytes.size() << "},\n";
  }
  out << "};\n\n";

  std::vector<std::string> hashes = script_hashes(files);
  out << "constexpr std::string_view kScriptHashes[] = {\n";
  for (const std::string& h : hashes) out << "    " << literal(h) << ",\n";
  if (hashes.empty()) out << "    {},\n";
  out << "};\n\n";

  // The pages carry no inline scripts, so none has hashes of its own.
  write_displacements(out, "kPageDisplacements", page_layout);
  out << "constexpr PageHashes kPages[] = {\n";
  for (std::size_t i : entries_by_slot(page_layout)) out << "    {" << literal(pages[i]) << ", {}},\n";
  out << "};\n\n"
      << "constexpr EmbeddedAssets kEmbedded{\n"
      << "    {" << asset_layout.hash_key << "ull, kAssetDisplacements, kAssets},\n"
      << "    std::span<const std::string_view>(kScriptHashes, " << hashes.size() << "),\n"
      << "    {" << page_layout.hash_key << "ull, kPageDisplacements, kPages},\n"
      << "};\n\n"
      << "}  // namespace\n\n"
      << "const EmbeddedAssets& embedded_assets() { return kEmbedded; }\n\n"
      << "}  // namespace quillnest::assets\n";
  return out.str();
}

// Written beside the target and renamed, so a failed run leaves no
// half-written source behind.
void write_atomically(const fs::path& target, const std::string& text) {
  fs::path temp = target;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + temp.string());
  }
  fs::rename(temp, target);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: generate_assets <dist-dir> <out.cpp>\n";
    return 2;
  }
  try {
    std::vector<BuiltFile> files = list_dist(argv[1]);
    compress_all(files);
    write_atomically(argv[2], generate(files));
  } catch (const std::exception& e) {
    std::cerr << "generate_assets: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
