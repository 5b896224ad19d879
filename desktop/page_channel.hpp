// Hands answers and events to a view's page as data, never as program text:
// the text is copied once into memory shared with the view's web process
// (JSON in the form the page takes in at the least cost: its long strings
// set apart, its ASCII form when the page holds that in less memory), and a
// small message says where it lies. The web process turns it into strings
// for the page's bridge (one, and one a segment of set-apart strings) and
// says when it has taken them, which frees the space. Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "page_delivery.hpp"
#include "shared_space.hpp"

namespace quillnest::desktop {

class PageChannel {
 public:
  // Creates the shared buffer; exits the process when the system gives none.
  PageChannel();
  PageChannel(const PageChannel&) = delete;
  PageChannel& operator=(const PageChannel&) = delete;

  // Messages to one view keep their order. `event` names an event, `id` the
  // call an answer is for.
  void deliver(WebKitWebView* view, delivery::Kind kind, std::string_view event, std::uint64_t id,
               std::string_view text);

 private:
  struct InFlight;
  static void on_taken(GObject* view, GAsyncResult* result, gpointer in_flight);

  SharedSpace space_;
};

}  // namespace quillnest::desktop
