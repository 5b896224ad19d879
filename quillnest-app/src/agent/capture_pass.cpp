/*
 * Turns conversation files that have grown and gone quiet into notes. A pass lists the files,
 * picks the due ones under the store's lock, converts them without it, then takes it again to
 * record sizes and save. The conversions mutex is held across all three steps and taken before the
 * store's lock, the same order the history import uses, so the two cannot deadlock.
 */
#include "agent/capture_pass.hpp"

#include <deque>
#include <mutex>
#include <unordered_set>

#include "agent/agent_store_file.hpp"
#include "agent/capture_sources.hpp"
#include "agent/session_note.hpp"
#include "json/json.hpp"
#include "text/utf8.hpp"
#include "vault/paths.hpp"
#include "vault/workspace.hpp"

namespace quillnest::agent {

namespace {

bool due(const ConversationFile& file, std::string_view key, const AgentStore& store,
         const std::unordered_set<std::string_view>& legacy, const WallClock& now) {
  if (!file.facts || legacy.contains(key)) return false;
  auto stored = store.offsets.find(key);
  // An unrecorded file counts as size 0, so an empty one is never due. With 500 recorded, a file
  // of 500 bytes or fewer is passed over and one of 501 goes on to the quiet check.
  if ((stored == store.offsets.end() ? 0 : stored->second) >= file.facts->size) return false;
  auto t = now();
  // A modification time ahead of the clock is not quiet yet; exactly 90 seconds of age is enough.
  return file.facts->modified <= t && t - file.facts->modified >= kQuietPeriod;
}

std::string notes_payload(const std::vector<std::string>& notes) {
  std::string out = "[";
  for (const std::string& note : notes) {
    if (out.size() > 1) out += ',';
    json::write_string(out, note);
  }
  return out + "]";
}

}  // namespace

std::vector<std::string> run_capture_pass(App& app, const std::string& root, const WallClock& now) {
  std::vector<ConversationFile> files;
  list_agent_sessions(files);
  // The path texts: the paths themselves unless a name is not UTF-8.
  std::deque<std::string> repaired;
  // keys[i] belongs to files[i] and points into its path or into `repaired`. A deque leaves its
  // elements in place when it grows at the end; a growing vector could leave these views dangling.
  std::vector<std::string_view> keys;
  keys.reserve(files.size());
  for (const ConversationFile& f : files)
    keys.push_back(text::is_valid_utf8(f.path) ? std::string_view(f.path)
                                               : repaired.emplace_back(vault::path_to_string_lossy(f.path)));

  SharedAgentStore& shared = *app.state.agent_store;
  std::vector<std::string> written;
  {
    std::lock_guard conversions(shared.conversions);
    std::vector<std::size_t> to_convert;
    {
      std::lock_guard lock(shared.lock);
      // These views borrow from the store's own strings, so the set must not outlive the lock.
      std::unordered_set<std::string_view> legacy(shared.store.legacy.begin(), shared.store.legacy.end());
      for (std::size_t i = 0; i < files.size(); ++i)
        if (due(files[i], keys[i], shared.store, legacy, now)) to_convert.push_back(i);
    }
    for (std::size_t i : to_convert)
      if (auto note = capture_note(files[i].path, root, *files[i].source)) written.push_back(vault::path_to_string_lossy(*note));
    std::lock_guard lock(shared.lock);
    // The size from the listing is used, so text appended during the conversion makes the file due
    // again. A failed file is tried again only once it has grown.
    for (std::size_t i : to_convert) shared.store.offsets[std::string(keys[i])] = files[i].facts->size;
    if (!to_convert.empty() || shared.unsaved) save_agent_store(shared);
  }
  // Sent after both mutexes are released, so a slow receiver holds up neither the store nor an
  // import.
  if (!written.empty()) app.host.emit(kCapturedEvent, notes_payload(written));
  return written;
}

void capture_once(App& app) {
  std::string root;
  try {
    root = vault::resolve_workspace_root();
  } catch (const std::exception&) {
    return;
  }
  run_capture_pass(app, root, [] { return std::chrono::system_clock::now(); });
}

}  // namespace quillnest::agent
