// Where the maker's update and telemetry servers are, and how long the
// program waits for them. The origins are build settings; an empty origin
// turns its service off.
#pragma once

#include <chrono>
#include <string>

namespace quillnest::online {

struct Endpoints {
  std::string update_origin;     // "https://host[:port]", or empty
  std::string telemetry_origin;  // likewise
};

struct TimeLimits {
  std::chrono::milliseconds usage_event{8000};   // the whole request
  std::chrono::milliseconds close_event{3000};   // the whole request, at exit
  std::chrono::milliseconds update_check{8000};  // the whole request and its body
};

// The build's origins unless a test set others.
Endpoints endpoints();
TimeLimits time_limits();

// For tests: other origins (reset_endpoints brings back the build's) and limits.
void set_endpoints(Endpoints e);
void reset_endpoints();
void set_time_limits(TimeLimits limits);

#ifdef QUILLNEST_TEST_NETWORK_HOOKS
// Test builds only: QUILLNEST_TEST_UPDATE_ORIGIN, when set (empty too), in
// place of the build's update origin, so that a test can run the program
// as a build that names no update server.
void apply_test_endpoint_environment();
#endif

inline std::string telemetry_url(const Endpoints& e) { return e.telemetry_origin + "/api/telemetry"; }
inline std::string manifest_url(const Endpoints& e) { return e.update_origin + "/latest.json"; }

}  // namespace quillnest::online
