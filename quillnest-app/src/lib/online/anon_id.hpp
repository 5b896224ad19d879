// The anonymous installation id that every usage event carries: the text
// kept in `anon_id` in the roaming folder, or a new random one written there
// when that file holds nothing usable. Made once per run (the application's
// state holds the cache), then served from memory.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

namespace quillnest::online {

inline constexpr const char* kAnonIdFile = "anon_id";
inline constexpr const char* kNoAnonId = "无法生成匿名标识";

// 64 lowercase hexadecimal digits of 32 random bytes; nothing when the
// system has no randomness to give.
std::optional<std::string> generate_anon_id();

class AnonIdCache {
 public:
  // `folder` resolves the folder of the file; a call while it resolves
  // nothing yields nothing and caches nothing.
  using FolderLookup = std::function<std::optional<std::string>()>;
  explicit AnonIdCache(FolderLookup folder) : folder_(std::move(folder)) {}
  AnonIdCache(const AnonIdCache&) = delete;
  AnonIdCache& operator=(const AnonIdCache&) = delete;

  std::optional<std::string> get();

 private:
  FolderLookup folder_;
  // Set once and never freed: readers take it without a lock.
  std::atomic<const std::string*> cached_{nullptr};
};

}  // namespace quillnest::online
