#include <gtest/gtest.h>

#include <map>

#include "clip/clip_url_guard.hpp"

namespace quillnest::clip {
namespace {

using Kind = ClipUrlError::Kind;

// Answers from a fixed table, never from the network; remembers each name asked.
struct TableResolver {
  std::map<std::string, std::vector<IpAddress>> answers{
      {"example.com", {{93, 184, 216, 34}}},
      {"news.example.lan", {{151, 101, 1, 69}}},
      {"my.home", {{185, 199, 108, 153}}},
      {"xn--fsqu00a.xn--0zwm56d", {{93, 184, 216, 34}}},
      {"v6.example.org", {{0x26, 0x06, 0x47, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x11}}},
      {"rebind.example.com", {{127, 0, 0, 1}}},
      {"mixed.example.com", {{93, 184, 216, 34}, {192, 168, 0, 10}}},
      {"mapped.example.com", {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 10, 0, 0, 1}}},
      {"sixtofour.example.com", {{0x20, 0x02, 0x7F, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}},
      {"docs.example.com", {{192, 0, 2, 10}}},
      // Local-use NAT64 carrying 10.0.0.1, and the newer documentation block.
      {"nat64.example.com", {{0, 0x64, 0xFF, 0x9B, 0, 1, 0, 0, 0, 0, 0, 0, 10, 0, 0, 1}}},
      {"docs6.example.com", {{0x3F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}},
  };
  std::vector<std::string> asked;
  HostResolver resolver() {
    return [this](const std::string& name) {
      asked.push_back(name);
      auto it = answers.find(name);
      return it == answers.end() ? std::vector<IpAddress>{} : it->second;
    };
  }
};

TEST(ClipUrlGuard, RefusesWithTheVariantAndText) {
  struct Case {
    const char* input;
    Kind kind;
    const char* text;
  };
  const char* kPrivate = "私有/内网地址被拒绝";
  const char* kNotHttp = "仅支持 http/https 公开链接";
  const Case cases[] = {
      {"example.com/page", Kind::Invalid, "链接不合法: relative URL without a base"},
      {"http://[1::2::3]/", Kind::Invalid, "链接不合法: invalid IPv6 address"},
      {"http://a b/", Kind::Invalid, "链接不合法: invalid domain character"},
      {"http://1.2.3.256/", Kind::Invalid, "链接不合法: invalid IPv4 address"},
      {"http://example.com:99999/", Kind::Invalid, "链接不合法: invalid port number"},
      {"http://nowhere.example.com/", Kind::Invalid, "链接不合法: 无法解析主机名"},
      {"ftp://example.com/", Kind::NotHttp, kNotHttp},
      {"file:///etc/passwd", Kind::NotHttp, kNotHttp},
      {"data:text/html,<p>x", Kind::NotHttp, kNotHttp},
      {"mailto:someone@example.com", Kind::NotHttp, kNotHttp},
      {"javascript:alert(1)", Kind::NotHttp, kNotHttp},
      // Local names, also with a trailing dot, a port or credentials.
      {"http://localhost/", Kind::Private, kPrivate},
      {"http://localhost:8080/x", Kind::Private, kPrivate},
      {"http://user:pw@localhost/", Kind::Private, kPrivate},
      {"http://LOCALHOST./", Kind::Private, kPrivate},
      {"http://a.localhost/", Kind::Private, kPrivate},
      {"http://printer.local/", Kind::Private, kPrivate},
      {"http://foo.local./", Kind::Private, kPrivate},
      {"http://.local/", Kind::Private, kPrivate},
      {"http://db.corp.internal/", Kind::Private, kPrivate},
      {"http://router/", Kind::Private, kPrivate},
      {"http://local/", Kind::Private, kPrivate},
      // IPv4 ranges, in every notation the parser turns into dotted decimal.
      {"http://10.1.2.3/", Kind::Private, kPrivate},
      {"http://127.8.8.8/", Kind::Private, kPrivate},
      {"http://0.1.2.3/", Kind::Private, kPrivate},
      {"http://169.254.9.9/", Kind::Private, kPrivate},
      {"http://172.16.0.1/", Kind::Private, kPrivate},
      {"http://172.31.255.255/", Kind::Private, kPrivate},
      {"http://192.168.1.1/", Kind::Private, kPrivate},
      {"http://100.64.0.1/", Kind::Private, kPrivate},
      {"http://100.127.255.255/", Kind::Private, kPrivate},
      {"http://192.0.0.8/", Kind::Private, kPrivate},
      {"http://198.18.0.1/", Kind::Private, kPrivate},
      {"http://198.19.255.255/", Kind::Private, kPrivate},
      {"http://224.0.0.1/", Kind::Private, kPrivate},
      {"http://240.0.0.1/", Kind::Private, kPrivate},
      {"http://255.255.255.255/", Kind::Private, kPrivate},
      {"http://0x7f.1/", Kind::Private, kPrivate},
      {"http://017700000001/", Kind::Private, kPrivate},
      {"http://2130706433/", Kind::Private, kPrivate},
      {"http://127.1/", Kind::Private, kPrivate},
      {"http://0/", Kind::Private, kPrivate},
      // IPv6: loopback, unspecified, embedded IPv4, local and multicast ranges.
      {"http://[::1]/", Kind::Private, kPrivate},
      {"http://[0:0:0:0:0:0:0:1]/", Kind::Private, kPrivate},
      {"http://[::]/", Kind::Private, kPrivate},
      {"http://[::ffff:127.0.0.1]/", Kind::Private, kPrivate},
      {"http://[::ffff:192.168.0.1]/", Kind::Private, kPrivate},
      {"http://[::127.0.0.1]/", Kind::Private, kPrivate},
      {"http://[64:ff9b::7f00:1]/", Kind::Private, kPrivate},
      {"http://[fc00::1]/", Kind::Private, kPrivate},
      {"http://[fd12:3456::1]/", Kind::Private, kPrivate},
      {"http://[fe80::1]/", Kind::Private, kPrivate},
      {"http://[febf::1]/", Kind::Private, kPrivate},
      {"http://[fec0::1]/", Kind::Private, kPrivate},
      {"http://[ff02::1]/", Kind::Private, kPrivate},
      {"http://[2002:7f00:1::1]/", Kind::Private, kPrivate},
      {"http://[2001:0:7f00:1::1]/", Kind::Private, kPrivate},
      {"http://[2001:db8::1]/", Kind::Private, kPrivate},
      {"http://[100::1]/", Kind::Private, kPrivate},
      {"http://192.0.2.1/", Kind::Private, kPrivate},
      {"http://198.51.100.1/", Kind::Private, kPrivate},
      {"http://203.0.113.7/", Kind::Private, kPrivate},
      // Names whose answers are not all public.
      {"http://rebind.example.com/", Kind::Private, kPrivate},
      {"http://mixed.example.com/", Kind::Private, kPrivate},
      {"http://mapped.example.com/", Kind::Private, kPrivate},
      {"http://sixtofour.example.com/", Kind::Private, kPrivate},
      {"http://docs.example.com/", Kind::Private, kPrivate},
  };
  TableResolver table;
  for (const Case& c : cases) {
    try {
      url::Url u = check_clip_url(c.input, table.resolver());
      ADD_FAILURE() << c.input << " accepted as " << u.href();
    } catch (const ClipUrlError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.input;
      EXPECT_STREQ(e.what(), c.text) << c.input;
    }
  }
}

TEST(ClipUrlGuard, AcceptsPublicAddressesInTheirNormalisedForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"HTTPS://EXAMPLE.COM/Path?q=1#top", "https://example.com/Path?q=1#top"},
      {"http://example.com:80", "http://example.com/"},
      {"http://news.example.lan/a", "http://news.example.lan/a"},
      {"http://my.home/", "http://my.home/"},
      {"https://例子.测试/文", "https://xn--fsqu00a.xn--0zwm56d/%E6%96%87"},
      {"https://v6.example.org/", "https://v6.example.org/"},
      {"http://172.15.255.255/", "http://172.15.255.255/"},
      {"http://172.32.0.1/", "http://172.32.0.1/"},
      {"http://169.253.1.1/", "http://169.253.1.1/"},
      {"http://192.169.0.1/", "http://192.169.0.1/"},
      {"http://100.128.0.1/", "http://100.128.0.1/"},
      {"http://198.20.0.1/", "http://198.20.0.1/"},
      {"http://223.255.255.255/", "http://223.255.255.255/"},
      {"http://0x08080808/", "http://8.8.8.8/"},
      {"http://[2606:4700:0:0::1111]:8080/", "http://[2606:4700::1111]:8080/"},
      {"http://[::ffff:8.8.8.8]/", "http://[::ffff:808:808]/"},
      {"http://[fe00::1]/", "http://[fe00::1]/"},
  };
  TableResolver table;
  for (auto [input, href] : cases) {
    try {
      EXPECT_EQ(check_clip_url(input, table.resolver()).href(), href) << input;
    } catch (const ClipUrlError& e) {
      ADD_FAILURE() << input << " refused: " << e.what();
    }
  }
  // Only names are looked up; addresses are judged as written.
  EXPECT_EQ(table.asked, (std::vector<std::string>{"example.com", "example.com", "news.example.lan", "my.home",
                                                   "xn--fsqu00a.xn--0zwm56d", "v6.example.org"}));
}

// What the clip proxy connects to: exactly the answers that were judged.
TEST(ClipDestination, AnswersTheAddressesToConnectTo) {
  TableResolver table;
  EXPECT_EQ(clip_destination("example.com", 443, table.resolver()), (std::vector<IpAddress>{{93, 184, 216, 34}}));
  EXPECT_EQ(clip_destination("EXAMPLE.com", 443, table.resolver()), (std::vector<IpAddress>{{93, 184, 216, 34}}));
  EXPECT_EQ(clip_destination("8.8.8.8", 53, table.resolver()), (std::vector<IpAddress>{{8, 8, 8, 8}}));
  EXPECT_EQ(clip_destination("2606:4700::1111", 443, table.resolver()).size(), 1u);
  EXPECT_EQ(table.asked, (std::vector<std::string>{"example.com", "example.com"}));

  const std::pair<const char*, Kind> refused[] = {
      {"rebind.example.com", Kind::Private}, {"mixed.example.com", Kind::Private}, {"10.0.0.1", Kind::Private},
      {"::1", Kind::Private},                {"[fe80::1]", Kind::Private},         {"LOCALHOST", Kind::Private},
      {"printer.local.", Kind::Private},     {"nowhere.example.com", Kind::Invalid}, {"", Kind::Invalid},
      {"sixtofour.example.com", Kind::Private}, {"2002:7f00:1::1", Kind::Private}, {"docs.example.com", Kind::Private},
      {"nat64.example.com", Kind::Private},     {"64:ff9b:1::a00:1", Kind::Private}, {"docs6.example.com", Kind::Private},
      {"3fff::1", Kind::Private},
  };
  for (auto [host, kind] : refused) {
    try {
      clip_destination(host, 80, table.resolver());
      ADD_FAILURE() << host << " accepted";
    } catch (const ClipUrlError& e) {
      EXPECT_EQ(e.kind(), kind) << host;
    }
  }
}

TEST(ClipDestination, AllowsAListedAddressAndPortOnly) {
  TableResolver table;
  table.answers["fixture.test"] = {{127, 0, 0, 1}};
  const std::vector<std::string> allowed = {"127.0.0.1:8123"};
  EXPECT_EQ(clip_destination("127.0.0.1", 8123, table.resolver(), allowed), (std::vector<IpAddress>{{127, 0, 0, 1}}));
  EXPECT_EQ(clip_destination("fixture.test", 8123, table.resolver(), allowed), (std::vector<IpAddress>{{127, 0, 0, 1}}));
  EXPECT_THROW(clip_destination("127.0.0.1", 8124, table.resolver(), allowed), ClipUrlError);
  EXPECT_THROW(clip_destination("rebind.example.com", 80, table.resolver(), allowed), ClipUrlError);
  EXPECT_THROW(clip_destination("localhost", 8123, table.resolver(), allowed), ClipUrlError);
}

}  // namespace
}  // namespace quillnest::clip
