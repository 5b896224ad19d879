// The state shared by every command, the start-up hook and the workers.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "agent/agent_store.hpp"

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
};

// Waiting web-clip probes by id; the slot receives the page's result.
struct PendingClips {
  std::mutex lock;
  std::unordered_map<std::string, std::function<void(std::string)>> slots;
};

struct AppState {
  std::shared_ptr<OpenDocuments> open_documents = std::make_shared<OpenDocuments>();
  std::shared_ptr<SharedAgentStore> agent_store = std::make_shared<SharedAgentStore>();
  PendingClips pending_clips;
};

}  // namespace quillnest
