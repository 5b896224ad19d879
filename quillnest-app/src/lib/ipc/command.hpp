// The shape of one IPC command of the application.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "ipc/args.hpp"
#include "ipc/request.hpp"

namespace quillnest {
struct App;
}

namespace quillnest::ipc {

enum class CommandKind {
  Inline,       // part of the dispatcher, on the event-loop thread
  Synchronous,  // on the event-loop thread, answered before dispatch returns
  Async,        // a task on the async runtime
  Blocking,     // a task whose work runs on the blocking pool
  Documents,    // the document commands' own first-in-first-out queue
};

// A command body reads its arguments and returns its answer as JSON text;
// it throws CommandError (or anything else) to reject.
using CommandBody = std::string (*)(App& app, const Args& args);
// A command that answers later through `responder`, from any thread, so that
// waiting for the page or a timer holds no thread. A throw rejects at once.
using DeferredBody = void (*)(App& app, const Args& args, Responder responder);

struct CommandSpec {
  std::string_view name;
  CommandKind kind;
  CommandBody body;
  DeferredBody deferred = nullptr;  // instead of `body`
};

}  // namespace quillnest::ipc
