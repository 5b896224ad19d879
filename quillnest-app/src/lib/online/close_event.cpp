#include "online/close_event.hpp"

#include "online/endpoints.hpp"
#include "online/usage_event.hpp"

namespace quillnest::online {

void report_close_on_destroy(const App& app) {
  const Endpoints where = endpoints();
  OnlineState& online = *app.state.online;
  if (where.telemetry_origin.empty() || !online.usage.on()) return;
  std::optional<std::string> id = online.anon_id.get();
  if (!id) return;
  // The clock is read before the transfer is set up, so its set-up does not enter ts.
  std::string body = write_usage_event(*id, "close", unix_millis(std::chrono::system_clock::now()), app.config.version);
  post_usage_event(telemetry_url(where), body, time_limits().close_event);
}

}  // namespace quillnest::online
