#include "clip/clip_probe.hpp"

#include <algorithm>
#include <memory>
#include <optional>

#include "assets/secure_random.hpp"
#include "clip/clip_script.hpp"
#include "ipc/request.hpp"
#include "json/json.hpp"

namespace quillnest::clip {

namespace {

// Time the script keeps for itself before the deadline: extracting, encoding
// and the navigation that carries the result.
constexpr std::chrono::milliseconds kScriptMargin{2500};

// Moved out under the lock, dropped after it: dropping a slot wakes its probe.
void remove_slot(PendingClips& pending, const std::string& key) {
  std::optional<ClipSlot> taken;
  {
    std::lock_guard guard(pending.lock);
    auto it = pending.slots.find(key);
    if (it == pending.slots.end()) return;
    taken.emplace(std::move(it->second));
    pending.slots.erase(it);
  }
}

// One probe from registration to answer. After registration everything
// happens on the event-loop thread.
class Probe : public std::enable_shared_from_this<Probe> {
 public:
  Probe(ProbeServices services, std::string id, std::string key, ipc::Responder responder)
      : services_(std::move(services)),
        id_(std::move(id)),
        key_(std::move(key)),
        label_(kProbeLabelPrefix + id_),
        responder_(std::move(responder)) {}

  const std::string& key() const { return key_; }
  const std::string& label() const { return label_; }

  // The slot's outcome: a text, or none when the slot was discarded.
  void receive(std::optional<std::string> text) {
    if (ended_) return;
    if (text)
      text_ = std::move(text);
    else
      discarded_ = true;
    // During the build the outcome waits for the window to be known.
    if (window_) end();
  }

  void build(const std::string& url) {
    ProbeWindowSpec spec;
    spec.label = label_;
    spec.title = kProbeTitle;
    spec.url = url;
    std::weak_ptr<Probe> weak = weak_from_this();
    spec.on_page_load = [weak](PageLoad event, ProbeWindow& window) {
      if (auto self = weak.lock()) self->clip_page_loaded(event, window);
    };
    spec.on_navigation = [services = services_](const std::string& uri, std::function<void(bool)> decide) {
      decide_probe_navigation(services, uri, std::move(decide));
    };
    try {
      window_ = services_.windows->open(spec);
    } catch (const std::exception& e) {
      ended_ = true;
      remove_slot(*services_.pending, key_);
      services_.pending->running.fetch_sub(1);
      responder_.reject(kWindowFailed + std::string(e.what()));
      return;
    }
    deadline_ = services_.windows->now() + services_.deadline;
    if (text_ || discarded_) {
      end();
      return;
    }
    services_.windows->run_at(*deadline_, [self = shared_from_this()] { self->end(); });
  }

 private:
  void clip_page_loaded(PageLoad event, ProbeWindow& window) {
    if (event != PageLoad::Finished || ended_) return;
    bool expected = false;
    if (!evaluated_.compare_exchange_strong(expected, true)) return;
    auto left = deadline_ ? std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - services_.windows->now())
                          : services_.deadline;
    window.evaluate(clip_extract_script(key_, std::max(left - kScriptMargin, std::chrono::milliseconds(0))));
  }

  // The same clean-up for every outcome: the window, then the slot.
  void end() {
    if (ended_) return;
    ended_ = true;
    if (window_) {
      window_->destroy();
      window_.reset();
    }
    remove_slot(*services_.pending, key_);
    services_.pending->running.fetch_sub(1);
    if (text_)
      responder_.resolve(json::quote(*text_));
    else if (discarded_)
      responder_.reject(kChannelBroken);
    else
      responder_.reject(kTimedOut);
  }

  ProbeServices services_;
  std::string id_, key_, label_;
  ipc::Responder responder_;
  std::atomic<bool> evaluated_{false};
  std::unique_ptr<ProbeWindow> window_;
  std::optional<ProbeClock::time_point> deadline_;
  std::optional<std::string> text_;
  bool discarded_ = false;
  bool ended_ = false;
};

bool is_blank_frame(const std::string& uri) { return uri == "about:blank" || uri == "about:srcdoc"; }

}  // namespace

void start_clip_probe(const ProbeServices& services, std::string_view url_text, ipc::Responder responder) {
  url::Url target = services.guard(url_text);
  PendingClips& pending = *services.pending;
  if (pending.running.fetch_add(1) >= kMaxRunningProbes) {
    pending.running.fetch_sub(1);
    throw ipc::CommandError(kTooManyProbes);
  }
  std::string token;
  try {
    // The slot key's secret part: a page that guesses another probe's id
    // still cannot name its slot.
    token = assets::secure_random_hex128();
  } catch (...) {
    pending.running.fetch_sub(1);
    throw;
  }
  std::string id = "c" + std::to_string(pending.clip_probe_seq.fetch_add(1));
  auto probe = std::make_shared<Probe>(services, id, id + "-" + token, std::move(responder));
  RunTask on_event_loop = services.on_event_loop;
  ClipSender sender([probe, on_event_loop](std::optional<std::string> text) {
    on_event_loop([probe, text = std::move(text)]() mutable { probe->receive(std::move(text)); });
  });
  {
    std::lock_guard guard(pending.lock);
    pending.slots.insert_or_assign(probe->key(), ClipSlot{probe->label(), std::move(sender)});
  }
  on_event_loop([probe, url = target.href()] { probe->build(url); });
}

void decide_probe_navigation(const ProbeServices& services, const std::string& uri, std::function<void(bool)> decide) {
  if (uri.starts_with("clip:") || is_blank_frame(uri)) {
    decide(true);
    return;
  }
  services.on_worker([guard = services.guard, on_event_loop = services.on_event_loop, uri, decide = std::move(decide)] {
    bool allowed = false;
    try {
      guard(uri);
      allowed = true;
    } catch (...) {
    }
    on_event_loop([decide, allowed] { decide(allowed); });
  });
}

}  // namespace quillnest::clip
