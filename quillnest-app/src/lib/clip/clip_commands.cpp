#include "clip/clip_commands.hpp"

#include "app.hpp"
#include "clip/clip_url_guard.hpp"

namespace quillnest::clip {

namespace {

void link_clip_probe(App& app, const ipc::Args& args, ipc::Responder responder) {
  start_clip_probe(app_probe_services(app), args.string("url"), std::move(responder));
}

constexpr ipc::CommandSpec kCommands[] = {
    {"link_clip_probe", ipc::CommandKind::Async, nullptr, link_clip_probe},
};

}  // namespace

std::span<const ipc::CommandSpec> clip_commands() { return kCommands; }

ProbeServices app_probe_services(App& app) {
  ProbeServices s;
  s.pending = &app.state.pending_clips;
  s.windows = &probe_windows();
  s.on_event_loop = [&app](std::function<void()> task) { app.host.post_to_main(std::move(task)); };
  s.on_worker = [&app](std::function<void()> task) { app.runtime.async.submit(std::move(task)); };
  s.guard = [](std::string_view text) { return check_clip_url(text); };
  return s;
}

}  // namespace quillnest::clip
