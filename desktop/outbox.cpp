#include "outbox.hpp"

#include <algorithm>

#include "json/json.hpp"

namespace quillnest::desktop {

void Outbox::add_bridge_view(WebKitWebView* view) { views_.push_back(view); }

void Outbox::remove_bridge_view(WebKitWebView* view) {
  views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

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
  }
}

void Outbox::emit(std::string_view event, std::string payload_json) {
  post_to_main([this, name = std::string(event), payload = std::move(payload_json)] { emit_now(name, payload); });
}

void Outbox::emit_now(std::string_view event, const std::string& payload_json) {
  std::string script = "window.__QUILLNEST__&&window.__QUILLNEST__._emit(" + json::quote(event) + "," +
                       (payload_json.empty() ? std::string("null") : payload_json) + ")";
  for (WebKitWebView* view : views_)
    webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

}  // namespace quillnest::desktop
