// What the online services keep for the run of one application: the
// anonymous id once it is made, the event throttle and the page's
// statistics switch.
#pragma once

#include "online/anon_id.hpp"
#include "online/event_throttle.hpp"
#include "online/usage_event.hpp"
#include "platform/folders.hpp"

namespace quillnest::online {

struct OnlineState {
  AnonIdCache anon_id{[] { return platform::roaming_app_dir(); }};
  EventThrottle throttle;
  UsageSwitch usage;
};

}  // namespace quillnest::online
