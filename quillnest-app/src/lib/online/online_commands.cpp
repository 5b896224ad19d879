#include "online/online_commands.hpp"

#include "app.hpp"
#include "online/anon_id.hpp"
#include "online/endpoints.hpp"
#include "online/update_check.hpp"
#include "online/usage_event.hpp"

namespace quillnest::online {

namespace {

// A build without a telemetry origin sends nothing and answers null.
std::string report_event(App& app, const ipc::Args& args) {
  std::string event = args.string("event");
  std::string version = args.string("version");
  const Endpoints where = endpoints();
  OnlineState& online = *app.state.online;
  if (where.telemetry_origin.empty() || !online.throttle.should_send(event)) return "null";
  std::optional<std::string> id = online.anon_id.get();
  if (!id) throw ipc::CommandError(kNoAnonId);
  std::string body = write_usage_event(*id, event, unix_millis(std::chrono::system_clock::now()), version);
  post_usage_event(telemetry_url(where), body, time_limits().usage_event);
  return "null";
}

// The page's statistics switch, told at start and on every change; the
// native close event follows it.
std::string set_usage_stats(App& app, const ipc::Args& args) {
  app.state.online->usage.set(args.boolean("enabled"));
  return "null";
}

// A build without an update origin checks nothing and says so: null would
// tell the page that no newer release is known.
std::string check_update(App&, const ipc::Args&) {
  const Endpoints where = endpoints();
  if (where.update_origin.empty()) throw ipc::CommandError(kNoUpdateService);
  return fetch_latest_release(where.update_origin);
}

constexpr ipc::CommandSpec kCommands[] = {
    // Both wait for the network on a thread of their own.
    {"check_update", ipc::CommandKind::Blocking, check_update},
    {"report_event", ipc::CommandKind::Blocking, report_event},
    {"set_usage_stats", ipc::CommandKind::Synchronous, set_usage_stats},
};

}  // namespace

std::span<const ipc::CommandSpec> online_commands() { return kCommands; }

}  // namespace quillnest::online
