/*
 * Loads and saves the agent's record at a fixed place in the local application folder. Both
 * directions turn failures into plain results instead of exceptions: saving answers false, loading
 * falls back to the default store.
 */
#include "agent/agent_store_file.hpp"

#include <stdexcept>

#include "agent/agent_store_json.hpp"
#include "log/log.hpp"
#include "platform/folders.hpp"
#include "text/utf8.hpp"
#include "vault/atomic_write.hpp"
#include "vault/file_io.hpp"
#include "vault/io_error.hpp"
#include "vault/paths.hpp"

namespace quillnest::agent {

std::string agent_store_path() {
  auto dir = platform::local_app_dir();
  if (!dir) throw std::runtime_error(std::string("应用数据目录不可用: ") + platform::kUnknownPath);
  return *dir + "/" + kAgentStoreFile;
}

bool save_agent_store(const AgentStore& store) {
  std::string path;
  try {
    path = agent_store_path();
  } catch (const std::runtime_error&) {
    return false;
  }
  // The helpers return an error number, with 0 for success, so a true condition is the failure.
  if (int e = vault::make_dirs(vault::parent_path(path).value_or("."))) {
    log::warn(log::kAgentTarget, "agent.json 目录创建失败: " + vault::io_error_text(e));
    return false;
  }
  if (int e = vault::atomic_write(path, encode_agent_store(store))) {
    log::warn(log::kAgentTarget, "agent.json 落盘失败: " + vault::io_error_text(e));
    return false;
  }
  return true;
}

// Assigned on each save, so a later success clears the mark left by an earlier failure.
void save_agent_store(SharedAgentStore& shared) { shared.unsaved = !save_agent_store(shared.store); }

AgentStore load_agent_store() {
  std::string path;
  try {
    path = agent_store_path();
  } catch (const std::runtime_error&) {
    return {};
  }
  int fd;
  if (vault::open_regular_file(path, fd)) return {};
  // Closes the descriptor on each return below, including the early ones.
  vault::FdGuard guard(fd);
  std::string text;
  if (vault::read_all(fd, text) || !text::is_valid_utf8(text)) return {};
  try {
    return decode_agent_store(text);
  } catch (const std::runtime_error& e) {
    log::warn(log::kAgentTarget, std::string("agent.json 解析失败，回退默认: ") + e.what());
    return {};
  }
}

}  // namespace quillnest::agent
