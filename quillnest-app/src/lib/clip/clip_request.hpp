// The clip scheme: a probe page hands its result to the native side by
// navigating to "clip://localhost/" + slot key + "?" + base64 payload.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "state/app_state.hpp"

namespace quillnest::clip {

// RFC 4648 base64 in either alphabet ('-' or '+' for 62, '_' or '/' for 63),
// with or without padding; padding only at the end, completing the last
// group. None for any other character, a lone symbol in the last group or
// leftover bits that are not zero.
std::optional<std::string> decode_clip_payload(std::string_view text);

// Completes the slot that `uri` names with its decoded payload, when the
// request comes from that slot's own window (`window_label`) and the payload
// is valid base64 of UTF-8 text. Anything else changes nothing. The request
// is answered by the caller: always status 200 with an empty body.
void handle_clip_request(PendingClips& pending, std::string_view uri, std::string_view window_label);

}  // namespace quillnest::clip
