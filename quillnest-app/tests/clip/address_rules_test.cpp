#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clip/address_rules.hpp"

namespace quillnest::clip {
namespace {

TEST(ClipRequestRules, JudgesEveryRequestOfAClipPage) {
  struct Case {
    const char* scheme;
    const char* host;
    unsigned port;
    bool allowed;
  };
  const Case cases[] = {
      // The view's own schemes stay inside it; the clip scheme carries the result.
      {"data", "", 0, true},
      {"blob", "", 0, true},
      {"about", "", 0, true},
      {"clip", "localhost", 80, true},
      // Every other scheme that is not the web's.
      {"file", "", 0, false},
      {"ftp", "example.com", 21, false},
      {"ws", "example.com", 80, false},
      {"quillnest", "localhost", 80, false},
      {"", "", 0, false},
      // Public addresses and names go out (names are judged where they are resolved).
      {"https", "example.com", 443, true},
      {"http", "93.184.216.34", 80, true},
      {"https", "2606:4700::1111", 443, true},
      {"https", "[2606:4700::1111]", 443, true},
      {"https", "xn--fsqu00a.xn--0zwm56d", 443, true},
      // Literal addresses of this machine, its network, link-local, unspecified and multicast.
      {"http", "127.0.0.1", 80, false},
      {"http", "127.255.0.9", 8080, false},
      {"http", "10.0.0.1", 80, false},
      {"http", "172.16.5.5", 80, false},
      {"http", "192.168.1.1", 80, false},
      {"http", "169.254.169.254", 80, false},
      {"http", "100.64.0.1", 80, false},
      {"http", "0.0.0.0", 80, false},
      {"http", "224.0.0.251", 5353, false},
      {"http", "255.255.255.255", 80, false},
      {"http", "::1", 80, false},
      {"http", "[::1]", 80, false},
      {"http", "::", 80, false},
      {"http", "::ffff:127.0.0.1", 80, false},
      {"http", "::ffff:7f00:1", 80, false},
      {"http", "64:ff9b::a00:1", 80, false},
      {"http", "fd00::1", 80, false},
      {"http", "fe80::1", 80, false},
      {"http", "ff02::1", 80, false},
      // Tunnels judged by the IPv4 address they carry: 6to4 and Teredo (server, and client inverted).
      {"http", "2002:7f00:1::1", 80, false},
      {"http", "2002:c0a8:101::1", 80, false},
      {"http", "2002:808:808::1", 80, true},
      {"http", "2001:0:7f00:1::1", 80, false},
      {"http", "2001:0:808:808::f5ff:fffe", 80, false},
      {"http", "2001:0:808:808::f7f7:f7f7", 80, true},
      // Documentation and discard ranges.
      {"http", "192.0.2.1", 80, false},
      {"http", "198.51.100.20", 80, false},
      {"http", "203.0.113.255", 80, false},
      {"http", "2001:db8::1", 80, false},
      {"http", "2001:db8:ffff::1", 80, false},
      {"http", "100::1", 80, false},
      {"http", "100::ffff:ffff:ffff:ffff", 80, false},
      // Their neighbours are public.
      {"http", "192.0.3.1", 80, true},
      {"http", "198.51.101.1", 80, true},
      {"http", "203.0.112.1", 80, true},
      {"http", "2001:db9::1", 80, true},
      {"http", "100:0:0:1::1", 80, true},
      // Local names.
      {"http", "localhost", 80, false},
      {"http", "localhost.", 80, false},
      {"http", "api.localhost", 80, false},
      {"https", "printer.local", 443, false},
      {"https", "db.corp.internal", 443, false},
      {"http", "router", 80, false},
      {"http", "", 80, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(clip_request_allowed(c.scheme, c.host, c.port), c.allowed) << c.scheme << " " << c.host << ":" << c.port;
}

TEST(ClipRequestRules, AnAllowedDestinationIsThatAddressAndPortAlone) {
  const std::vector<std::string> allowed = {"127.0.0.1:8123", "[::1]:8123"};
  EXPECT_TRUE(clip_request_allowed("http", "127.0.0.1", 8123, allowed));
  EXPECT_TRUE(clip_request_allowed("http", "::1", 8123, allowed));
  EXPECT_TRUE(clip_request_allowed("http", "[::1]", 8123, allowed));
  EXPECT_FALSE(clip_request_allowed("http", "127.0.0.1", 8124, allowed));
  EXPECT_FALSE(clip_request_allowed("http", "127.0.0.2", 8123, allowed));
  EXPECT_FALSE(clip_request_allowed("http", "localhost", 8123, allowed));
  EXPECT_FALSE(clip_request_allowed("file", "127.0.0.1", 8123, allowed));
}

}  // namespace
}  // namespace quillnest::clip
