// A host for the benchmarks that drops every event and runs posted tasks at once.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ipc/host.hpp"

namespace quillnest::bench {

class QuietHost : public ipc::Host {
 public:
  void emit(std::string_view, std::string) override {}
  void post_to_main(std::function<void()> task) override { task(); }
};

}  // namespace quillnest::bench
