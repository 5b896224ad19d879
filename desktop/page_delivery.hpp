// What the program and the web process of its main view agree on for each
// answer and event on its way to the page. Included by both sides, so it
// depends on neither GTK nor WebKit.
#pragma once

#include <string_view>

namespace quillnest::desktop {

// The main view only ever shows pages under this root.
inline constexpr std::string_view kAppRoot = "app://localhost/";

namespace delivery {

// The message sent to the page for each delivery. Its text lies in shared
// memory; the message says where:
//   (kind, event name, call id, memory, offset, length, segments, keep mapped)
// `segments`: the byte lengths of the strings that end the text, each to be
// a string of its own for the page (the segments of a spliced text, see
// json/page_form.hpp); none for a text that is one string. "keep mapped"
// marks the program's long-lived buffer, which the web process maps once;
// any other memory holds this one text only.
inline constexpr const char* kMessage = "quillnest:deliver";
inline constexpr const char* kParameters = "(ysthttatb)";
// The same for g_variant_new and g_variant_get, the segment lengths one value.
inline constexpr const char* kParameterFormat = "(ysthtt@atb)";
// The web process's answer, once the text has been copied out of the memory.
inline constexpr const char* kTaken = "quillnest:taken";

// What the text is: an event's JSON payload, a call's JSON answer (both in
// the page form of json/page_form.hpp), or a call's error text.
enum class Kind : unsigned char { Event = 'e', Resolve = 'r', Reject = 'j' };

}  // namespace delivery

}  // namespace quillnest::desktop
