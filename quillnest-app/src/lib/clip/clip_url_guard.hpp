// Which addresses a clip probe may load: public http and https pages only.
// Names are resolved and every answer must be public too, so that neither a
// literal nor a name can lead the probe into this machine or its network.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// One resolved address: 4 bytes (IPv4) or 16 bytes (IPv6), network order.
using IpAddress = std::vector<unsigned char>;
// Looks a domain name up; an empty answer means the name does not resolve.
using HostResolver = std::function<std::vector<IpAddress>(const std::string& name)>;

// The system's resolver (getaddrinfo); blocks for the look-up.
std::vector<IpAddress> resolve_with_system(const std::string& name);

bool is_public_ipv4(const unsigned char address[4]);
bool is_public_ipv6(const unsigned char address[16]);
bool is_public_address(const IpAddress& address);

// Answers the parsed, normalised URL, or throws ClipUrlError.
url::Url check_clip_url(std::string_view text, const HostResolver& resolve = resolve_with_system);

}  // namespace quillnest::clip
