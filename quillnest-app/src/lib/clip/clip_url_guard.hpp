// Which addresses a clip probe may load: public http and https pages only.
// Names are resolved and every answer must be public too, so that neither a
// literal nor a name can lead the probe into this machine or its network.
#pragma once

#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "clip/address_rules.hpp"
#include "url/url.hpp"

namespace quillnest::clip {

inline constexpr const char* kMissingHost = "缺少主机名";
inline constexpr const char* kUnresolvedHost = "无法解析主机名";

// The guard's refusal; what() is the text the caller of the probe receives.
class ClipUrlError : public std::runtime_error {
 public:
  enum class Kind { Invalid, NotHttp, Private };
  ClipUrlError(Kind kind, const std::string& text);
  static ClipUrlError invalid(std::string_view cause);
  static ClipUrlError not_http();
  static ClipUrlError private_address();
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// Looks a domain name up; an empty answer means the name does not resolve.
using HostResolver = std::function<std::vector<IpAddress>(const std::string& name)>;

// The system's resolver (getaddrinfo); blocks for the look-up.
std::vector<IpAddress> resolve_with_system(const std::string& name);

// Where a clip view may connect for `host` and `port`: the address itself
// for a literal, every answer for a name, all of them public (or listed in
// `allowed` as "address:port", which only tests do). The caller connects to
// these and to nothing it looks up again, so a name cannot turn private
// between the check and the connection. Throws ClipUrlError.
std::vector<IpAddress> clip_destination(std::string_view host, unsigned port, const HostResolver& resolve,
                                        std::span<const std::string> allowed = {});

// Answers the parsed, normalised URL, or throws ClipUrlError.
url::Url check_clip_url(std::string_view text, const HostResolver& resolve = resolve_with_system);

}  // namespace quillnest::clip
