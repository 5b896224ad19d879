// The import queue: unbounded, first in first out, between the drop
// listener (the one sender) and the import worker (the one receiver).
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "import/import_job.hpp"

namespace quillnest::import {

struct ImportChannel;

class ImportSender {
 public:
  explicit ImportSender(std::shared_ptr<ImportChannel> channel);
  ImportSender(ImportSender&&) noexcept = default;
  ImportSender& operator=(ImportSender&&) = delete;
  ~ImportSender();

  // Never blocks. When the receiver is gone the job is handed back.
  std::optional<ImportJob> send(ImportJob job);

 private:
  std::shared_ptr<ImportChannel> channel_;
};

class ImportReceiver {
 public:
  explicit ImportReceiver(std::shared_ptr<ImportChannel> channel);
  ImportReceiver(ImportReceiver&&) noexcept = default;
  ImportReceiver& operator=(ImportReceiver&&) = delete;
  ~ImportReceiver();

  // Waits for the next job; none once the queue is empty and the sender is
  // gone. Jobs sent before the sender went are still received.
  std::optional<ImportJob> receive();

 private:
  std::shared_ptr<ImportChannel> channel_;
};

std::pair<ImportSender, ImportReceiver> make_import_queue();

}  // namespace quillnest::import
