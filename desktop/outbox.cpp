#include "outbox.hpp"

#include <malloc.h>

#include <algorithm>

namespace quillnest::desktop {

namespace {

// A listing of a large workspace is megabytes of text, built on a worker
// thread whose heap would otherwise keep the pages after it is sent.
constexpr size_t kTrimAfterBytes = 1 << 20;

// Moving a short text into a string keeps that string's old buffer: kept by
// assignment, a large note's answer would stay for as long as the program.
// Answers the size of the buffer let go.
std::size_t keep(std::string& kept, std::string text) {
  kept.swap(text);
  return text.capacity();
}

}  // namespace

void Outbox::add_bridge_view(WebKitWebView* view) { views_.push_back(view); }

void Outbox::remove_bridge_view(WebKitWebView* view) {
  views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

bool Outbox::has_view(WebKitWebView* view) const { return std::find(views_.begin(), views_.end(), view) != views_.end(); }

void Outbox::post_to_main(std::function<void()> task) {
  bool schedule;
  {
    std::lock_guard guard(lock_);
    queue_.push_back(std::move(task));
    schedule = !scheduled_;
    scheduled_ = true;
  }
  if (schedule) g_idle_add_full(G_PRIORITY_DEFAULT, &Outbox::drain, this, nullptr);
}

gboolean Outbox::drain(gpointer self) {
  auto* outbox = static_cast<Outbox*>(self);
  for (;;) {
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard guard(outbox->lock_);
      if (outbox->queue_.empty()) {
        outbox->scheduled_ = false;
        return G_SOURCE_REMOVE;
      }
      batch.swap(outbox->queue_);
    }
    for (auto& task : batch) task();
    batch.clear();
    if (outbox->trim_after_batch_) {
      outbox->trim_after_batch_ = false;
      malloc_trim(0);
    }
  }
}

void Outbox::emit(std::string_view event, std::string payload_json) {
  if (payload_json.empty()) payload_json = "null";
  post_to_main([this, name = std::string(event), payload = std::move(payload_json)]() mutable {
    for (WebKitWebView* view : views_) channel_.deliver(view, delivery::Kind::Event, name, 0, payload);
    trim_after_batch_ |= payload.size() >= kTrimAfterBytes;
    if (keep_last_) trim_after_batch_ |= keep(last_event_, std::move(payload)) >= kTrimAfterBytes;
  });
}

void Outbox::answer(WebKitWebView* view, std::uint64_t id, ipc::Answer answer) {
  post_to_main([this, view, id, answer = std::move(answer)]() mutable {
    if (!has_view(view)) return;
    channel_.deliver(view, answer.ok ? delivery::Kind::Resolve : delivery::Kind::Reject, {}, id, answer.body);
    trim_after_batch_ |= answer.body.size() >= kTrimAfterBytes;
    if (keep_last_ && answer.ok) trim_after_batch_ |= keep(last_answer_, std::move(answer.body)) >= kTrimAfterBytes;
  });
}

bool Outbox::replay(bool answer, std::string_view event) {
  const std::string& text = answer ? last_answer_ : last_event_;
  if (!keep_last_ || text.empty()) return false;
  for (WebKitWebView* view : views_) channel_.deliver(view, delivery::Kind::Event, event, 0, text);
  return true;
}

}  // namespace quillnest::desktop
