#pragma once
// Compiled patterns shared by every grammar of a syntax set, keyed by source.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "regex.hpp"

namespace quillnest::render {

class RegexCache {
 public:
  // Throws std::runtime_error for a pattern Oniguruma rejects (every time).
  const Regex& get(const std::string& source);

 private:
  struct Entry {
    std::unique_ptr<Regex> regex;
    std::string error;
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace quillnest::render
