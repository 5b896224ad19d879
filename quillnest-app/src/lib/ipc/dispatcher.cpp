#include "ipc/dispatcher.hpp"

#include <algorithm>
#include <exception>
#include <new>
#include <vector>

#include "ipc/command_modules.hpp"
#include "json/decode.hpp"
#include "text/utf8.hpp"

namespace quillnest::ipc {

namespace {

// A command name comes from the page and may be of any size.
std::string shown_name(std::string_view name) { return text::shortened(name, json::kQuotedChars); }

std::vector<CommandSpec> collect_commands() {
  std::vector<CommandSpec> all;
  for (auto module : command_modules())
    for (const CommandSpec& spec : module()) all.push_back(spec);
  std::sort(all.begin(), all.end(), [](const CommandSpec& a, const CommandSpec& b) { return a.name < b.name; });
  return all;
}

void run_body(App& app, const CommandSpec& spec, Request& request) {
  try {
    Args args(request.command, request.args ? &*request.args : nullptr, &request.undecodable_args);
    if (spec.deferred)
      spec.deferred(app, args, request.responder);
    else
      request.responder.resolve(spec.body(app, args));
  } catch (const std::bad_alloc&) {
    request.responder.reject("out of memory");
  } catch (const std::exception& e) {
    request.responder.reject(e.what());
  } catch (...) {
    request.responder.reject("unknown error");
  }
}

}  // namespace

std::span<const CommandSpec> command_table() {
  static const std::vector<CommandSpec>* table = new std::vector<CommandSpec>(collect_commands());
  return *table;
}

const CommandSpec* find_command(std::string_view name) {
  // Every command name is 8 to 20 bytes long.
  if (name.size() < 8 || name.size() > 20) return nullptr;
  auto table = command_table();
  auto it = std::lower_bound(table.begin(), table.end(), name,
                             [](const CommandSpec& s, std::string_view n) { return s.name < n; });
  return it != table.end() && it->name == name ? &*it : nullptr;
}

bool dispatch_command(App& app, Request& request) {
  const CommandSpec* spec = find_command(request.command);
  if (!spec) return false;
  switch (spec->kind) {
    case CommandKind::Inline:
    case CommandKind::Synchronous:
      run_body(app, *spec, request);
      break;
    case CommandKind::Async:
    case CommandKind::Blocking:
    case CommandKind::Documents: {
      runtime::ThreadPool& pool = spec->kind == CommandKind::Async      ? app.runtime.async
                                  : spec->kind == CommandKind::Blocking ? app.runtime.blocking
                                                                        : app.runtime.documents;
      pool.submit([&app, spec, request = std::move(request)]() mutable { run_body(app, *spec, request); });
      break;
    }
  }
  return true;
}

void handle_request(App& app, BuiltinCommands& builtins, Request request) {
  constexpr std::string_view kPlugin = "plugin:";
  if (request.command.starts_with(kPlugin)) {
    if (!config::is_granted(app.config, request.command, request.window_label, request.local_origin)) {
      request.responder.reject("Command " + shown_name(request.command) + " not allowed by ACL");
      return;
    }
    try {
      if (!builtins.run(app, request))
        request.responder.reject("Command " + shown_name(request.command) + " is not supported on this platform");
    } catch (const std::exception& e) {
      request.responder.reject(e.what());
    }
    return;
  }
  std::string name = request.command;
  Responder responder = request.responder;
  if (!dispatch_command(app, request)) responder.reject("Command " + shown_name(name) + " not found");
}

}  // namespace quillnest::ipc
