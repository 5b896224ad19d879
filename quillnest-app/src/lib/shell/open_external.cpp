#include "shell/open_external.hpp"

#include <system_error>
#include <thread>

#include "ipc/request.hpp"
#include "log/log.hpp"
#include "platform/launcher.hpp"
#include "url/url.hpp"

namespace quillnest::shell {

namespace {

void open_external_thread(const std::string& link) {
  std::string error = platform::launcher().open_uri(link);
  if (!error.empty()) log::warn(log::kAppTarget, "打开外链失败 " + link + ": " + error);
}

}  // namespace

void open_external(const std::string& raw) {
  if (raw.size() > kMaxLinkBytes) throw ipc::CommandError(kLinkTooLong);
  url::Url parsed;
  try {
    parsed = url::parse(raw);
  } catch (const url::ParseError& e) {
    throw ipc::CommandError(e.what());
  }
  if (parsed.scheme != "http" && parsed.scheme != "https") throw ipc::CommandError(kOnlyWebLinks);
  try {
    // What was checked is what is opened: the serialisation, in which the
    // parser has dropped or encoded every blank and control character.
    std::thread(open_external_thread, parsed.href()).detach();
  } catch (const std::system_error&) {
    throw ipc::CommandError(kThreadSpawnFailed);
  }
}

}  // namespace quillnest::shell
