/*
 * Measures how far capture has come and writes the result as JSON. The snapshot copies what it
 * needs from the shared store under its lock, releases it for the slow walk over the source
 * folders, and takes it again only if sizes must be compared. The writer works on the finished
 * snapshot alone and needs no lock.
 */
#include "agent/agent_status.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>

#include "agent/capture_sources.hpp"
#include "json/json.hpp"
#include "text/utf8.hpp"
#include "vault/paths.hpp"

namespace quillnest::agent {

namespace {

// Follows links, so a dangling link counts as missing, as does a path that cannot be reached.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

void write_bool(std::string& out, bool b) { out += b ? "true" : "false"; }

}  // namespace

AgentStatus agent_status_snapshot(AppState& state) {
  SharedAgentStore& shared = *state.agent_store;
  AgentStatus status;
  std::vector<std::string> legacy;
  {
    std::lock_guard lock(shared.lock);
    status.enabled = shared.store.enabled;
    // The history is only used when capture is on, so the copy is skipped otherwise.
    if (status.enabled) legacy = shared.store.legacy;
  }
  // No lock while the folders are walked.
  std::vector<ConversationFile> files;
  for (const AgentSource& source : kAgentSources) {
    AgentSourceStatus row{std::string(source.key), std::string(source.name)};
    std::string folder = agent_source_dir(source.dir);
    row.ready = source_folder_ready(folder);
    if (row.ready) {
      // All sources append to the same list, so a source's own count is the growth: from 5 to 8
      // entries means 3 files.
      std::size_t before = files.size();
      collect_session_files(folder, source, files);
      row.files = files.size() - before;
      status.ready = true;
    }
    status.sources.push_back(std::move(row));
  }
  if (!status.ready) return status;
  if (status.enabled) {
    status.pending = std::count_if(legacy.begin(), legacy.end(), exists);
    return status;
  }
  // Capture off: the sizes measured by the walk against the recorded ones,
  // looked up under the lock (no copy of the whole record is needed).
  std::string repaired;
  // Held until the return, since the lookups use the live map. status.enabled keeps the value read
  // under the first lock.
  std::lock_guard lock(shared.lock);
  const auto& offsets = shared.store.offsets;
  status.pending = std::count_if(files.begin(), files.end(), [&](const ConversationFile& f) {
    // Paths that are not valid UTF-8 are looked up in their repaired form. That text lives outside
    // the lambda so that the view passed to find stays valid.
    bool plain = text::is_valid_utf8(f.path);
    if (!plain) repaired = vault::path_to_string_lossy(f.path);
    auto stored = offsets.find(plain ? std::string_view(f.path) : std::string_view(repaired));
    // A file counts when it has grown past its record: 150 bytes against 100 recorded is pending,
    // 100 against 100 is not. An unrecorded file counts unless empty, and one without facts is
    // taken as size 0 and never counts.
    return (f.facts ? f.facts->size : 0) > (stored == offsets.end() ? 0 : stored->second);
  });
  return status;
}

std::string write_agent_status(const AgentStatus& status) {
  std::string out = R"({"enabled":)";
  write_bool(out, status.enabled);
  out += R"(,"ready":)";
  write_bool(out, status.ready);
  out += R"(,"pending":)" + std::to_string(status.pending) + R"(,"sources":[)";
  for (std::size_t i = 0; i < status.sources.size(); ++i) {
    const AgentSourceStatus& s = status.sources[i];
    if (i) out += ',';
    out += R"({"key":)";
    // Keys and names go through the JSON writer so that quotes and control characters are escaped.
    json::write_string(out, s.key);
    out += R"(,"name":)";
    json::write_string(out, s.name);
    out += R"(,"ready":)";
    write_bool(out, s.ready);
    out += R"(,"files":)" + std::to_string(s.files) + "}";
  }
  return out + "]}";
}

}  // namespace quillnest::agent
