#include "net/transport.hpp"

#include <mutex>

namespace quillnest::net {

namespace {
std::mutex g_lock;
TransportOverrides* g_overrides = new TransportOverrides();  // read by worker threads until the end
}  // namespace

void set_transport_overrides(TransportOverrides overrides) {
  std::lock_guard guard(g_lock);
  *g_overrides = std::move(overrides);
}

TransportOverrides transport_overrides() {
  std::lock_guard guard(g_lock);
  return *g_overrides;
}

}  // namespace quillnest::net
