/*
 * Feeds the URL parser inputs it must refuse and compares the message of the resulting ParseError
 * with the expected text. One table drives the test: a row gives the input, an optional base and
 * the message, and a row that parses is reported with its result.
 */
#include <gtest/gtest.h>

#include "url/url.hpp"

namespace quillnest::url {
namespace {

TEST(UrlErrors, EachRefusalHasItsMessage) {
  struct Case {
    std::string_view input;
    std::string_view base;  // empty: none
    std::string_view message;
  };
  // Some rows sit just past a limit: port 65536 follows the maximum 65535, and 256 exceeds an IPv4
  // byte. In foo.09 the numeric last label makes the host an IPv4 candidate, but 09 is not valid
  // octal. Percent escapes in a host are decoded first, so a%25b fails on the "%" it yields.
  const Case cases[] = {
      {"", "", "relative URL without a base"},
      {"example.com", "", "relative URL without a base"},
      {"//example.com/", "", "relative URL without a base"},
      {"y", "mailto:x", "relative URL with a cannot-be-a-base base"},
      {"http://", "", "empty host"},
      {"https://:443/", "", "empty host"},
      {"http://user@/", "", "empty host"},
      {"http://xn--a.b/", "", "invalid international domain name"},
      {"http://%C2%AD/", "", "invalid international domain name"},
      {"http://\u200d.com/", "", "invalid international domain name"},
      {"http://x:65536/", "", "invalid port number"},
      {"http://x:8a/", "", "invalid port number"},
      {"sc://x:99999/", "", "invalid port number"},
      {"http://1.2.3.256/", "", "invalid IPv4 address"},
      {"http://foo.09/", "", "invalid IPv4 address"},
      {"http://[::1/", "", "invalid IPv6 address"},
      {"http://[1::2::3]/", "", "invalid IPv6 address"},
      {"sc://[::1.2.3]/", "", "invalid IPv6 address"},
      {"http://a b/", "", "invalid domain character"},
      {"http://a%25b/", "", "invalid domain character"},
      {"http://\u2100.com/", "", "invalid domain character"},
      {"sc://a^b/", "", "invalid domain character"},
  };
  for (const Case& c : cases) {
    std::optional<Url> base;
    if (!c.base.empty()) base = parse(c.base);
    try {
      Url u = parse(c.input, base ? &*base : nullptr);
      ADD_FAILURE() << c.input << " parsed as " << u.href();
    } catch (const ParseError& e) {
      // The message is a string_view, so this compares text, not pointers.
      EXPECT_EQ(e.what(), c.message) << c.input;
    }
  }
}

}  // namespace
}  // namespace quillnest::url
