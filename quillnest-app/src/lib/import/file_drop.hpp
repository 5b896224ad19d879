// Files dropped onto the main window. The drop is sorted on the event-loop
// thread, which only looks at each path's metadata: Markdown and text
// files go to the page to open, images and documents to the import worker.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "import/import_queue.hpp"
#include "ipc/host.hpp"

namespace quillnest::import {

// Queues a job; hands it back when the queue is closed.
using SendJob = std::function<std::optional<ImportJob>(ImportJob)>;

// Sorts the dropped paths (as the drop delivered them, in drop order) and
// hands them on: quillnest://drop-open, then the images job, then
// quillnest://import-begin and the documents job.
void handle_file_drop(ipc::Host& host, const SendJob& send, const std::vector<std::string>& paths);

// The listener the desktop attaches to the main window; it holds the
// queue's only sending end for as long as the window keeps it.
class FileDropListener {
 public:
  FileDropListener(ipc::Host& host, ImportSender sender)
      : host_(host), sender_(std::move(sender)), send_([this](ImportJob job) { return sender_.send(std::move(job)); }) {}
  FileDropListener(const FileDropListener&) = delete;
  FileDropListener& operator=(const FileDropListener&) = delete;

  void on_drop(const std::vector<std::string>& paths) { handle_file_drop(host_, send_, paths); }

 private:
  ipc::Host& host_;
  ImportSender sender_;
  SendJob send_;
};

}  // namespace quillnest::import
