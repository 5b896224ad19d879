#include "agent/agent_store_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <stdexcept>

#include "agent/agent_store_decode.hpp"
#include "log/log.hpp"
#include "platform/folders.hpp"
#include "text/utf8.hpp"

namespace quillnest::agent {

namespace {

std::optional<std::string> read_whole_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    content.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return content;
}

}  // namespace

std::string agent_store_path() {
  auto dir = platform::local_app_dir();
  if (!dir) throw std::runtime_error(std::string("应用数据目录不可用: ") + platform::kUnknownPath);
  return *dir + "/" + kAgentStoreFile;
}

AgentStore load_agent_store() {
  std::string path;
  try {
    path = agent_store_path();
  } catch (const std::runtime_error&) {
    return {};
  }
  auto text = read_whole_file(path);
  if (!text || !text::is_valid_utf8(*text)) return {};
  try {
    return decode_agent_store(*text);
  } catch (const std::runtime_error& e) {
    log::warn(log::kAgentTarget, std::string("agent.json 解析失败，回退默认: ") + e.what());
    return {};
  }
}

}  // namespace quillnest::agent
