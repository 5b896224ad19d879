/*
 * Converts the recorded history on request. The backlog is moved out of the store, worked through
 * without the store's lock, and its sizes are recorded at the end.
 */
#include "agent/history_import.hpp"

#include <sys/stat.h>

#include <mutex>

#include "agent/agent_store_file.hpp"
#include "agent/capture_sources.hpp"
#include "agent/session_note.hpp"
#include "vault/paths.hpp"

namespace quillnest::agent {

const AgentSource& source_of_history_file(const std::string& path) {
  for (const AgentSource& source : kAgentSources)
    if (vault::path_starts_with(path, agent_source_dir(source.dir))) return source;
  return kAgentSources.front();
}

std::vector<std::string> import_agent_history(SharedAgentStore& shared, const std::string& root) {
  // Held throughout: between the swap and the recorded sizes these files are in neither legacy nor
  // offsets, and a capture pass would convert them a second time.
  std::lock_guard conversions(shared.conversions);
  std::vector<std::string> backlog;
  {
    std::lock_guard lock(shared.lock);
    backlog.swap(shared.store.legacy);
  }
  std::vector<std::string> notes;
  // Points into backlog, which must stay unchanged until the sizes are recorded.
  std::vector<std::pair<const std::string*, std::uint64_t>> sizes;
  for (const std::string& entry : backlog) {
    struct stat st;
    // Entries that are gone or no regular file are dropped for good, as the backlog was already
    // emptied.
    if (::stat(entry.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    sizes.emplace_back(&entry, static_cast<std::uint64_t>(st.st_size));
    if (auto note = capture_note(entry, root, source_of_history_file(entry))) notes.push_back(std::move(*note));
  }
  std::lock_guard lock(shared.lock);
  for (const auto& [entry, size] : sizes) shared.store.offsets[*entry] = size;
  save_agent_store(shared);
  return notes;
}

}  // namespace quillnest::agent
