#include "import/import_queue.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace quillnest::import {

struct ImportChannel {
  std::mutex lock;
  std::condition_variable ready;
  std::deque<ImportJob> jobs;
  bool sender_alive = true;
  bool receiver_alive = true;
};

ImportSender::ImportSender(std::shared_ptr<ImportChannel> channel) : channel_(std::move(channel)) {}

ImportSender::~ImportSender() {
  if (!channel_) return;  // moved from
  {
    std::lock_guard guard(channel_->lock);
    channel_->sender_alive = false;
  }
  channel_->ready.notify_all();
}

std::optional<ImportJob> ImportSender::send(ImportJob job) {
  {
    std::lock_guard guard(channel_->lock);
    if (!channel_->receiver_alive) return job;
    channel_->jobs.push_back(std::move(job));
  }
  channel_->ready.notify_one();
  return std::nullopt;
}

ImportReceiver::ImportReceiver(std::shared_ptr<ImportChannel> channel) : channel_(std::move(channel)) {}

ImportReceiver::~ImportReceiver() {
  if (!channel_) return;
  std::lock_guard guard(channel_->lock);
  channel_->receiver_alive = false;
  channel_->jobs.clear();
}

std::optional<ImportJob> ImportReceiver::receive() {
  std::unique_lock guard(channel_->lock);
  channel_->ready.wait(guard, [&] { return !channel_->jobs.empty() || !channel_->sender_alive; });
  if (channel_->jobs.empty()) return std::nullopt;
  ImportJob job = std::move(channel_->jobs.front());
  channel_->jobs.pop_front();
  return job;
}

std::pair<ImportSender, ImportReceiver> make_import_queue() {
  auto channel = std::make_shared<ImportChannel>();
  return {ImportSender(channel), ImportReceiver(channel)};
}

}  // namespace quillnest::import
