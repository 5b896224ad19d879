#include "shell/open_external.hpp"

#include <system_error>
#include <thread>

#include "ipc/request.hpp"
#include "log/log.hpp"
#include "platform/launcher.hpp"
#include "url/url.hpp"

namespace quillnest::shell {

namespace {

// The parser drops such characters, so the text checked would not be the
// text opened.
bool has_blank_or_control(const std::string& s) {
  for (unsigned char c : s)
    if (c <= 0x20 || c == 0x7f) return true;
  return false;
}

void open_external_thread(const std::string& raw) {
  std::string error = platform::launcher().open_uri(raw);
  if (!error.empty()) log::warn(log::kAppTarget, "打开外链失败 " + raw + ": " + error);
}

}  // namespace

void open_external(const std::string& raw) {
  if (has_blank_or_control(raw)) throw ipc::CommandError(kLinkHasBlanks);
  url::Url parsed;
  try {
    parsed = url::parse(raw);
  } catch (const url::ParseError& e) {
    throw ipc::CommandError(e.what());
  }
  if (parsed.scheme != "http" && parsed.scheme != "https") throw ipc::CommandError(kOnlyWebLinks);
  try {
    std::thread(open_external_thread, raw).detach();
  } catch (const std::system_error&) {
    throw ipc::CommandError(kThreadSpawnFailed);
  }
}

}  // namespace quillnest::shell
