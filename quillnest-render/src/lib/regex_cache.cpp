/*
 * Compiles each distinct source once, under the lock, and keeps either the regex or the error
 * text, so a rejected pattern throws again without being recompiled.
 */
#include "regex_cache.hpp"

#include <stdexcept>

namespace quillnest::render {

const Regex& RegexCache::get(const std::string& source) {
  std::lock_guard lock(mutex_);
  auto [it, inserted] = entries_.try_emplace(source);
  if (inserted) {
    try {
      it->second.regex = std::make_unique<Regex>(source, RegexLifetime::syntax_set);
    } catch (const std::runtime_error& e) {
      it->second.error = e.what();
    }
  }
  if (!it->second.regex)
    throw std::runtime_error(it->second.error);
  return *it->second.regex;
}

}  // namespace quillnest::render
