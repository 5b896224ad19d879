// The clip probe: loads one public page in a hidden window, lets the
// extraction script run in it and answers the text the page posts back
// through the clip scheme. The whole probe runs on the event loop: waiting
// for the page or the deadline holds no thread.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "clip/probe_window.hpp"
#include "ipc/request.hpp"
#include "state/app_state.hpp"
#include "url/url.hpp"

namespace quillnest::clip {

inline constexpr std::chrono::milliseconds kProbeDeadline{20000};
inline constexpr unsigned kMaxRunningProbes = 4;
inline constexpr const char* kProbeTitle = "clip-probe";
inline constexpr const char* kProbeLabelPrefix = "clip-probe-";

inline constexpr const char* kWindowFailed = "创建渲染窗口失败: ";
inline constexpr const char* kChannelBroken = "抽取通道异常";
inline constexpr const char* kTimedOut = "抽取超时：页面可能需登录或反爬拦截";
inline constexpr const char* kTooManyProbes = "同时进行的网页抽取过多，请稍后再试";

// Accepts an address and answers its normalised URL, or throws ClipUrlError.
using ClipGuard = std::function<url::Url(std::string_view)>;
using RunTask = std::function<void(std::function<void()>)>;

struct ProbeServices {
  PendingClips* pending = nullptr;
  ProbeWindows* windows = nullptr;
  RunTask on_event_loop;  // runs a task on the event-loop thread
  RunTask on_worker;      // runs a task off it (the guard may wait for a name look-up)
  ClipGuard guard;
  std::chrono::milliseconds deadline = kProbeDeadline;
};

// Checks the address, registers the probe and hands the window to the event
// loop; the answer comes through `responder` when the probe ends. Throws the
// guard's refusal or kTooManyProbes before anything is registered. Call it off
// the event loop: the guard resolves names.
void start_clip_probe(const ProbeServices& services, std::string_view url_text, ipc::Responder responder);

// Whether a probe window may go on to `uri`, answered through `decide` on the
// event loop: the clip scheme and blank frames at once, anything else as the
// guard judges it (on a worker).
void decide_probe_navigation(const ProbeServices& services, const std::string& uri, std::function<void(bool)> decide);

}  // namespace quillnest::clip
