/*
 * Builds conversation logs with chosen file times under a test's own home folder and lists the
 * notes that come out of them. A test makes log text with one of the two free functions, places it
 * with write_log, which stamps it through set_modified, and later reads the result with
 * captured_notes. The log makers only return text and touch no file, so their results can be
 * joined into a longer conversation.
 */
#include "agent/agent_fixture.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "json/json.hpp"

namespace quillnest::agent::testing {

std::string AgentFixture::write_log(const std::string& rel, const std::string& content, std::chrono::seconds age) {
  std::string file = home() + "/" + rel;
  make_dir(std::filesystem::path(file).parent_path().string());
  write(file, content);
  // The time is set after the write, because writing stamps the file with the present moment and
  // would undo it.
  set_modified(file, std::chrono::system_clock::now() - age);
  return file;
}

void AgentFixture::set_modified(const std::string& path, SystemTime when) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(ns % 1'000'000'000);
  // A failed ASSERT_EQ returns from the function it stands in, so set_modified has to return void.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::vector<std::string> AgentFixture::captured_notes() {
  std::vector<std::string> out;
  std::error_code ec;
  // With the error_code a missing AgentChat folder gives an empty list instead of an exception.
  // The walk has no fixed order, hence the sort below.
  for (auto it = std::filesystem::recursive_directory_iterator(root() + "/AgentChat", ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file()) out.push_back(std::filesystem::relative(it->path(), root()).string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string claude_log(std::string_view question, std::string_view answer, std::string_view title) {
  std::string log = R"({"type":"user","message":{"role":"user","content":)" + json::quote(question) + "}}\n" +
                    R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":)" +
                    json::quote(answer) + "}]}}\n";
  if (!title.empty()) log += R"({"type":"ai-title","aiTitle":)" + json::quote(title) + "}\n";
  return log;
}

std::string codex_log(std::string_view question, std::string_view answer) {
  auto message = [](std::string_view role, std::string_view text) {
    return R"({"type":"response_item","payload":{"type":"message","role":")" + std::string(role) +
           R"(","content":[{"type":"input_text","text":)" + json::quote(text) + "}]}}\n";
  };
  return message("user", question) + message("assistant", answer);
}

}  // namespace quillnest::agent::testing
