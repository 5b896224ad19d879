#include "clip/clip_script.hpp"

#include "clip_scripts.hpp"
#include "json/json.hpp"

namespace quillnest::clip {

namespace {

void replace_all(std::string& text, std::string_view name, std::string_view value) {
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
    text.replace(at, name.size(), value);
}

}  // namespace

std::string clip_extract_script(std::string_view key, std::chrono::milliseconds wait) {
  std::string script(kClipExtractScript);
  replace_all(script, "__CLIP_KEY__", json::quote(key));
  replace_all(script, "__CLIP_WAIT_MS__", std::to_string(wait.count()));
  replace_all(script, "__CLIP_MAX_PAYLOAD__", std::to_string(kMaxPayloadChars));
  return script;
}

}  // namespace quillnest::clip
