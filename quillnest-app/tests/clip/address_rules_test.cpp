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
      {"http", "100:0:0:2::1", 80, true},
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

// Every block of the special-purpose address registries of both families,
// with an address just past it that is public.
TEST(ClipRequestRules, RefusesEveryReservedBlockOfBothFamilies) {
  struct Case {
    const char* block;
    const char* inside;
    const char* past;  // "" where the block's neighbour is judged by another row
  };
  const Case cases[] = {
      {"0.0.0.0/8", "0.255.255.255", "1.0.0.1"},
      {"10.0.0.0/8", "10.255.0.1", "11.0.0.1"},
      {"100.64.0.0/10", "100.127.255.254", "100.128.0.1"},
      {"127.0.0.0/8", "127.0.0.2", "128.0.0.1"},
      {"169.254.0.0/16", "169.254.255.1", "169.255.0.1"},
      {"172.16.0.0/12", "172.31.0.1", "172.32.0.1"},
      {"192.0.0.0/24", "192.0.0.9", "192.0.1.1"},
      {"192.0.2.0/24", "192.0.2.200", "192.0.3.1"},
      {"192.31.196.0/24", "192.31.196.1", "192.31.197.1"},
      {"192.52.193.0/24", "192.52.193.1", "192.52.194.1"},
      {"192.88.99.0/24", "192.88.99.1", "192.88.100.1"},
      {"192.168.0.0/16", "192.168.255.255", "192.169.0.1"},
      {"192.175.48.0/24", "192.175.48.1", "192.175.49.1"},
      {"198.18.0.0/15", "198.19.255.1", "198.20.0.1"},
      {"198.51.100.0/24", "198.51.100.1", "198.51.101.1"},
      {"203.0.113.0/24", "203.0.113.1", "203.0.114.1"},
      {"224.0.0.0/4 and 240.0.0.0/4", "240.0.0.1", "223.255.255.1"},
      {"::1/128", "::1", ""},
      {"::/128", "::", ""},
      {"::ffff:0:0/96", "::ffff:10.0.0.1", "::ffff:8.8.8.8"},
      {"64:ff9b::/96", "64:ff9b::10.0.0.1", "64:ff9b::8.8.8.8"},
      {"64:ff9b:1::/48", "64:ff9b:1::10.0.0.1", "64:ff9b:1::8.8.8.8"},
      {"64:ff9b:1::/48, another form", "64:ff9b:1:ffff::808:808", "64:ff9b:2::1"},
      {"100::/64", "100::ffff:ffff:ffff:ffff", "100:0:0:2::1"},
      {"100:0:0:1::/64", "100:0:0:1::1", ""},
      {"2001::/23", "2001:1::1", "2001:200::1"},
      {"2001::/23", "2001:2::1", ""},
      {"2001::/23", "2001:3::1", ""},
      {"2001::/23", "2001:4:112::1", ""},
      {"2001::/23", "2001:10::1", ""},
      {"2001::/23", "2001:20::1", ""},
      {"2001::/23", "2001:1ff:ffff::1", ""},
      {"2001:db8::/32", "2001:db8:ffff::1", "2001:db9::1"},
      {"2002::/16 carrying a reserved address", "2002:c000:201::1", "2002:808:808::1"},
      {"2620:4f:8000::/48", "2620:4f:8000::1", "2620:4f:8001::1"},
      {"3fff::/20", "3fff::1", "3fff:1000::1"},
      {"3fff::/20", "3fff:fff:ffff::1", ""},
      {"5f00::/16", "5f00::1", "5f01::1"},
      {"fc00::/7", "fdff::1", "fe00::1"},
      {"fe80::/10", "febf::1", ""},
      {"fec0::/10", "fec0::1", ""},
      {"ff00::/8", "ff0e::1", ""},
      // The forms that carry an IPv4 address are judged by it.
      {"::ffff:0:0:0/96", "::ffff:0:10.0.0.1", "::ffff:0:8.8.8.8"},
      {"::/96", "::10.0.0.1", "::8.8.8.8"},
      {"2001::/32 server", "2001:0:c000:201::1", ""},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(clip_request_allowed("https", c.inside, 443)) << c.block << ": " << c.inside;
    if (*c.past) EXPECT_TRUE(clip_request_allowed("https", c.past, 443)) << c.block << ": " << c.past;
  }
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
