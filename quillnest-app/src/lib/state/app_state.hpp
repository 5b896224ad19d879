// The state shared by every command, the start-up hook and the workers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "agent/agent_store.hpp"
#include "agent/capture_switch.hpp"
#include "clip/clip_slot.hpp"
#include "online/online_state.hpp"

namespace quillnest {

struct OpenDocument;  // the document commands own its definition

// Open documents by path key. The mutex has no poisoned state: a holder
// that failed part-way leaves the map usable for the next one.
struct OpenDocuments {
  std::mutex lock;
  std::unordered_map<std::string, std::shared_ptr<OpenDocument>> by_path;
};

struct SharedAgentStore {
  std::mutex lock;
  agent::AgentStore store;
  // The record holds changes that agent.json lacks: the last save failed.
  bool unsaved = false;
  // Held by a capture pass and by the history import over their
  // conversions, so that they never run at once while `lock` is held only
  // to decide and record. Always taken before `lock`, never after it.
  std::mutex conversions;
};

// Waiting web-clip probes by slot key (probe id and a random token); the
// slot receives the page's result. A slot is only ever moved out under the
// lock and dropped after it, as dropping one wakes its probe.
struct PendingClips {
  std::mutex lock;
  std::unordered_map<std::string, clip::ClipSlot> slots;
  std::atomic<std::uint64_t> clip_probe_seq{0};  // the next probe's number
  std::atomic<unsigned> running{0};         // probes between registration and answer

  ~PendingClips() {
    std::unordered_map<std::string, clip::ClipSlot> left;
    {
      std::lock_guard guard(lock);
      left.swap(slots);
    }
  }
};

struct AppState {
  std::shared_ptr<OpenDocuments> open_documents = std::make_shared<OpenDocuments>();
  std::shared_ptr<SharedAgentStore> agent_store = std::make_shared<SharedAgentStore>();
  agent::CaptureSwitch capture_switch;
  PendingClips pending_clips;
  std::shared_ptr<online::OnlineState> online = std::make_shared<online::OnlineState>();
};

}  // namespace quillnest
