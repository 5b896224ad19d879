#include <gtest/gtest.h>

#include <string>

#include "clip/socks_handshake.hpp"

namespace quillnest::clip::socks {
namespace {

std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out += static_cast<char>(b);
  return out;
}

TEST(SocksHandshake, ReadsTheGreeting) {
  EXPECT_EQ(read_greeting("").state, Parse::NeedMore);
  EXPECT_EQ(read_greeting(bytes({5, 2, 0})).state, Parse::NeedMore);
  Greeting g = read_greeting(bytes({5, 2, 0, 2, 9}));
  EXPECT_EQ(g.state, Parse::Done);
  EXPECT_EQ(g.used, 4u);
  EXPECT_TRUE(g.password);
  Greeting no_auth_only = read_greeting(bytes({5, 1, 0}));
  EXPECT_EQ(no_auth_only.state, Parse::Done);
  EXPECT_FALSE(no_auth_only.password);
  EXPECT_EQ(read_greeting(bytes({4, 1, 2})).state, Parse::Bad);
  EXPECT_EQ(method_reply(true), bytes({5, 2}));
  EXPECT_EQ(method_reply(false), bytes({5, 0xFF}));
}

TEST(SocksHandshake, ReadsTheCredentials) {
  const std::string whole = bytes({1, 4}) + "clip" + bytes({6}) + "secret";
  for (std::size_t n = 0; n < whole.size(); ++n) EXPECT_EQ(read_credentials(whole.substr(0, n)).state, Parse::NeedMore) << n;
  Credentials c = read_credentials(whole + "x");
  EXPECT_EQ(c.state, Parse::Done);
  EXPECT_EQ(c.used, whole.size());
  EXPECT_EQ(c.user, "clip");
  EXPECT_EQ(c.password, "secret");
  Credentials empty = read_credentials(bytes({1, 0, 0}));
  EXPECT_EQ(empty.state, Parse::Done);
  EXPECT_EQ(empty.password, "");
  EXPECT_EQ(read_credentials(bytes({5, 4})).state, Parse::Bad);
  EXPECT_EQ(credentials_reply(true), bytes({1, 0}));
  EXPECT_EQ(credentials_reply(false), bytes({1, 1}));
}

TEST(SocksHandshake, ReadsTheConnectRequest) {
  struct Case {
    std::string input;
    Parse state;
    const char* host;
    unsigned port;
    Reply refusal;
  };
  const Case cases[] = {
      {bytes({5, 1, 0, 3, 11}) + "example.com" + bytes({1, 187}), Parse::Done, "example.com", 443, {}},
      {bytes({5, 1, 0, 1, 10, 0, 0, 1, 0, 80}), Parse::Done, "10.0.0.1", 80, {}},
      {bytes({5, 1, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x1F, 0x90}), Parse::Done, "::1", 8080, {}},
      // Incomplete at every point.
      {bytes({5, 1, 0}), Parse::NeedMore, "", 0, {}},
      {bytes({5, 1, 0, 3, 11}) + "example", Parse::NeedMore, "", 0, {}},
      {bytes({5, 1, 0, 1, 10, 0, 0, 1, 0}), Parse::NeedMore, "", 0, {}},
      // Refused.
      {bytes({5, 2, 0, 1, 10, 0, 0, 1, 0, 80}), Parse::Bad, "", 0, Reply::CommandNotSupported},
      {bytes({5, 3, 0, 1, 10, 0, 0, 1, 0, 80}), Parse::Bad, "", 0, Reply::CommandNotSupported},
      {bytes({5, 1, 0, 9, 10, 0, 0, 1, 0, 80}), Parse::Bad, "", 0, Reply::AddressNotSupported},
      {bytes({4, 1, 0, 1, 10, 0, 0, 1, 0, 80}), Parse::Bad, "", 0, Reply::GeneralFailure},
      {bytes({5, 1, 0, 3, 0, 0, 80}), Parse::Bad, "", 0, Reply::GeneralFailure},
      {bytes({5, 1, 0, 3, 3}) + std::string("a\0b", 3) + bytes({0, 80}), Parse::Bad, "", 0, Reply::GeneralFailure},
      {bytes({5, 1, 0, 1, 1, 2, 3, 4, 0, 0}), Parse::Bad, "", 0, Reply::GeneralFailure},
  };
  for (const Case& c : cases) {
    Request r = read_request(c.input);
    EXPECT_EQ(r.state, c.state) << testing::PrintToString(c.input);
    if (c.state == Parse::Done) {
      EXPECT_EQ(r.host, c.host);
      EXPECT_EQ(r.port, c.port);
      EXPECT_EQ(r.used, c.input.size());
    }
    if (c.state == Parse::Bad) {
      EXPECT_EQ(r.refusal, c.refusal) << testing::PrintToString(c.input);
    }
  }
  EXPECT_EQ(request_reply(Reply::NotAllowed), bytes({5, 2, 0, 1, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace quillnest::clip::socks
