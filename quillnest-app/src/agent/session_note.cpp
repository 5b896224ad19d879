/*
 * Makes one conversation log into a Markdown note in the workspace. session_to_note reads and
 * checks the log, has the transcript reader fill a NoteBuilder, derives folder and file name from
 * the source, the title and the log's modification time, and writes the result atomically.
 * Expected failures come back as text in NoteOutcome; capture_note wraps this for the batch
 * callers and reduces every failure to an empty result.
 */
#include "agent/session_note.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>

#include "agent/transcript.hpp"
#include "agent/transcript_text.hpp"
#include "log/log.hpp"
#include "text/utf8.hpp"
#include "vault/atomic_write.hpp"
#include "vault/file_io.hpp"
#include "vault/guard.hpp"
#include "vault/io_error.hpp"
#include "vault/paths.hpp"
#include "vault/vault_error.hpp"

namespace quillnest::agent {

namespace {

constexpr const char* kNoteRoot = "AgentChat";

NoteOutcome failure(std::string error) { return {std::nullopt, std::move(error)}; }

// The entry `name` of `folder` is a regular file holding exactly `text`.
bool holds(const vault::Folder& folder, const std::string& name, std::string_view text) {
  // O_NOFOLLOW makes a symbolic link count as a different entry, and O_NONBLOCK keeps a FIFO of
  // that name from blocking the open.
  int fd = ::openat(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  vault::FdGuard guard(fd);
  struct stat st;
  // Comparing sizes first spares reading a file that cannot match.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) != text.size())
    return false;
  std::string existing;
  return vault::read_all(fd, existing) == 0 && existing == text;
}

// The first name, " 2", " 3", … in `folder` that is free or already holds
// this very note.
std::string note_name(const vault::Folder& folder, const std::string& stem, std::string_view text) {
  // With the stem "Plan 091500" the names tried are "Plan 091500.md", "Plan 091500 2.md" and so
  // on. Accepting a file with the same text means that converting an unchanged log again adds no
  // copy.
  for (std::uint64_t n = 1;; ++n) {
    std::string name = n == 1 ? stem + ".md" : stem + " " + std::to_string(n) + ".md";
    if (!vault::entry_exists_at(folder.fd(), name) || holds(folder, name, text)) return name;
  }
}

std::optional<std::time_t> modified_time(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_mtim.tv_sec;
}

}  // namespace

NoteTime note_time(std::optional<std::time_t> modified) {
  using namespace std::chrono;
  // The time is shifted by a fixed eight hours, whatever the system's time zone. A missing or
  // negative time counts as 0 and gives 1970-01-01 and 080000; 57600 becomes 86400, which is
  // 1970-01-02 and 000000.
  std::int64_t s = (modified && *modified >= 0 ? *modified : 0) + 8 * 3600;
  year_month_day date{sys_days{days{s / 86400}}};
  std::int64_t of_day = s % 86400;
  char date_text[16], time_text[8];
  std::snprintf(date_text, sizeof date_text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  std::snprintf(time_text, sizeof time_text, "%02d%02d%02d", static_cast<int>(of_day / 3600),
                static_cast<int>(of_day % 3600 / 60), static_cast<int>(of_day % 60));
  return {date_text, time_text};
}

NoteOutcome session_to_note(const std::string& log_path, const std::string& root, const AgentSource& source) {
  std::string shown_log = vault::path_to_string_lossy(log_path);
  int fd;
  std::string log;
  if (int e = vault::open_regular_file(log_path, fd))
    return failure("读取转录失败 " + shown_log + ": " + vault::io_error_text(e));
  {
    // The inner scope closes the log as soon as it is read, before parsing and writing begin.
    vault::FdGuard guard(fd);
    if (int e = vault::read_all(fd, log)) return failure("读取转录失败 " + shown_log + ": " + vault::io_error_text(e));
  }
  // One invalid sequence rejects the whole log; nothing is repaired here, unlike the paths shown
  // in messages.
  if (!text::is_valid_utf8(log)) return failure("读取转录失败 " + shown_log + ": stream did not contain valid UTF-8");

  NoteBuilder builder(log.size());
  TranscriptSummary summary = read_transcript(log, transcript_format(source.key), builder);
  // summary.title is still read below, so the summary must not hold views into the log.
  std::string().swap(log);  // the log's text is no longer needed while the note is written
  if (summary.messages < 2) return failure("消息不足，不成篇");
  std::string file_title = note_file_title(summary.title);
  // This view points into the builder's buffer, so the builder has to live until the note is
  // written.
  std::string_view text = builder.finish(file_title);

  // Folder and name follow the log's modification time, so a log that was continued later normally
  // yields a new note beside the earlier one.
  NoteTime when = note_time(modified_time(log_path));
  // Opened name by name from the root, so that no link on the way can lead the note out of the workspace.
  std::string rel = vault::join_path(vault::join_path(kNoteRoot, source.name), when.date);
  vault::WorkspaceFolder opened = vault::open_workspace_folder(root, rel, true);
  if (opened.error) return failure("归档目录创建失败: " + vault::io_error_text(opened.error));
  if (opened.outside) return failure(vault::outside_text(vault::join_path(root, rel)));
  std::string name = note_name(opened.folder, file_title + " " + when.time, text);
  std::string note = opened.folder.child(name);
  // If note_name settled on a file that already holds this text, the same content is written over
  // it.
  if (int e = vault::atomic_write_at(opened.folder, name, text))
    return failure("归档写入失败 " + vault::path_to_string_lossy(note) + ": " + vault::io_error_text(e));
  log::info(log::kAgentTarget,
            "对话收集[" + std::string(source.key) + "]: " + shown_log + " → " + vault::path_to_string_lossy(note));

  std::optional<std::string> relative = vault::relative_to(note, root);
  if (!relative) return failure("路径换算失败: prefix not found");
  return {std::move(relative), {}};
}

// Lets nothing escape, so that one bad log cannot end the caller's loop before the sizes are
// recorded and the store saved. A failure returned by session_to_note loses its text here; only
// exceptions are logged.
std::optional<std::string> capture_note(const std::string& log_path, const std::string& root,
                                        const AgentSource& source) {
  try {
    return session_to_note(log_path, root, source).note;
  } catch (const std::exception& e) {
    log::warn(log::kAgentTarget, "对话收集失败 " + vault::path_to_string_lossy(log_path) + ": " + e.what());
  } catch (...) {
    log::warn(log::kAgentTarget, "对话收集失败 " + vault::path_to_string_lossy(log_path));
  }
  return std::nullopt;
}

}  // namespace quillnest::agent
