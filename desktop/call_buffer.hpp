// The memory in which the main view's web process hands the program calls too
// large for their script message (page_calls.hpp). Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillnest::desktop {

class CallBuffer {
 public:
  // Answers the web process's request for the memory. A web process asks
  // only while it has none, so each request gets memory of a new generation,
  // and calls named in an older one are refused.
  void give(WebKitUserMessage* request);

  // The call's JSON that `staged` names, copied out at once (the web process
  // may write the memory again at any time); the web process is then told the
  // space is free. None when `staged` names no stretch of the current memory.
  std::optional<std::string> take(WebKitWebView* view, std::string_view staged);

 private:
  std::uint64_t generation_ = 0;
  const char* base_ = nullptr;  // read-only mapping of the current memory
};

}  // namespace quillnest::desktop
