#include "online/endpoints.hpp"

#include <cstdlib>
#include <mutex>
#include <optional>

#ifndef QUILLNEST_UPDATE_ORIGIN
#define QUILLNEST_UPDATE_ORIGIN ""
#endif
#ifndef QUILLNEST_TELEMETRY_ORIGIN
#define QUILLNEST_TELEMETRY_ORIGIN ""
#endif

namespace quillnest::online {

namespace {

std::mutex& lock() {
  static std::mutex* m = new std::mutex();
  return *m;
}
std::optional<Endpoints>& override_endpoints() {
  static auto* e = new std::optional<Endpoints>();
  return *e;
}
TimeLimits& limits() {
  static auto* l = new TimeLimits();
  return *l;
}

}  // namespace

Endpoints endpoints() {
  std::lock_guard guard(lock());
  if (override_endpoints()) return *override_endpoints();
  return {QUILLNEST_UPDATE_ORIGIN, QUILLNEST_TELEMETRY_ORIGIN};
}

TimeLimits time_limits() {
  std::lock_guard guard(lock());
  return limits();
}

void set_endpoints(Endpoints e) {
  std::lock_guard guard(lock());
  override_endpoints() = std::move(e);
}

void reset_endpoints() {
  std::lock_guard guard(lock());
  override_endpoints().reset();
}

void set_time_limits(TimeLimits l) {
  std::lock_guard guard(lock());
  limits() = l;
}

#ifdef QUILLNEST_TEST_NETWORK_HOOKS
void apply_test_endpoint_environment() {
  const char* update = std::getenv("QUILLNEST_TEST_UPDATE_ORIGIN");
  if (update) set_endpoints({update, QUILLNEST_TELEMETRY_ORIGIN});
}
#endif

}  // namespace quillnest::online
