// The clip views' only way to the network: a SOCKS 5 proxy on loopback that
// judges each destination by the addresses it connects to itself. A name is
// looked up once, here, and the connection goes to the answers that passed,
// so neither a sub-resource nor a name that turns private between two
// look-ups leads a clip page into this machine or its network.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>
#include <vector>

#include "clip/clip_url_guard.hpp"

namespace quillnest::desktop {

struct ClipNetworkRules {
  clip::HostResolver resolve = clip::resolve_with_system;
  // "address:port" destinations counted as public; only tests name any.
  std::vector<std::string> allowed;
};

class ClipProxy {
 public:
  // Listens at once on a port of the kernel's choosing, answering on the
  // thread's default main context; throws std::runtime_error.
  explicit ClipProxy(ClipNetworkRules rules);
  ~ClipProxy();
  ClipProxy(const ClipProxy&) = delete;
  ClipProxy& operator=(const ClipProxy&) = delete;

  // socks5://<user>:<password>@127.0.0.1:<port>: only a client that knows
  // both may use the proxy.
  std::string uri() const;
  // The destinations refused so far, "host:port" as asked (main thread).
  const std::vector<std::string>& refused() const;

  struct State;

 private:
  GSocketService* service_ = nullptr;
  unsigned port_ = 0;
  std::shared_ptr<State> state_;
};

}  // namespace quillnest::desktop
