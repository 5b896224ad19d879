// Channels: a command argument {"channel": id} through which the command
// streams messages to the page while it runs. Each message travels as the
// event `quillnest://channel` with the payload {"channel": id, "message": …}
// on the host's one first-in-first-out road, so all of them reach the page
// before the command's answer.
#pragma once

#include <cstdint>
#include <string>

#include "ipc/host.hpp"
#include "json/json.hpp"

namespace quillnest::ipc {

inline constexpr const char* kChannelEvent = "quillnest://channel";

struct Channel {
  std::uint64_t id = 0;
};

// Reads {"channel": id}; throws json::DecodeError.
Channel decode_channel(const json::Value& v);

// Posts one message (JSON text) on the channel.
void send_on_channel(Host& host, Channel channel, const std::string& message_json);

}  // namespace quillnest::ipc
