// The one-shot result slot of a clip probe: the sending side sits in
// `PendingClips`, the waiting probe receives through it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace quillnest::clip {

// Sends at most one text. Dropped without sending, it tells the receiver
// that the slot was discarded (an empty optional).
class ClipSender {
 public:
  using Receive = std::function<void(std::optional<std::string>)>;
  ClipSender() = default;
  explicit ClipSender(Receive receive) : receive_(std::move(receive)) {}
  ClipSender(ClipSender&& other) noexcept : receive_(std::exchange(other.receive_, nullptr)) {}
  ClipSender& operator=(ClipSender&& other) noexcept {
    if (this != &other) {
      discard();
      receive_ = std::exchange(other.receive_, nullptr);
    }
    return *this;
  }
  ~ClipSender() { discard(); }

  void send(std::string text) {
    if (auto receive = std::exchange(receive_, nullptr)) receive(std::move(text));
  }

 private:
  void discard() {
    if (auto receive = std::exchange(receive_, nullptr)) receive(std::nullopt);
  }
  Receive receive_;
};

struct ClipSlot {
  // Only the probe window of this label may complete the slot.
  std::string window_label;
  ClipSender sender;
};

}  // namespace quillnest::clip
