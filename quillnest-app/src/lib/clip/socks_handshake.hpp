// The server side of the SOCKS 5 handshake (user name and password, CONNECT
// only) that the clip views' connections go through: the bytes a client
// sends, read into what it asks for, and the replies.
#pragma once

#include <string>
#include <string_view>

namespace quillnest::clip::socks {

enum class Parse { NeedMore, Done, Bad };

// The greeting: version 5 and the methods the client offers.
struct Greeting {
  Parse state = Parse::NeedMore;
  std::size_t used = 0;    // bytes of the input it took
  bool password = false;   // the client offers "user name and password"
};
Greeting read_greeting(std::string_view input);
// The method chosen: "user name and password", or none acceptable.
std::string method_reply(bool accepted);

// The user name and password that follow the greeting.
struct Credentials {
  Parse state = Parse::NeedMore;
  std::size_t used = 0;
  std::string user, password;
};
Credentials read_credentials(std::string_view input);
std::string credentials_reply(bool accepted);

// Reply codes of the request.
enum class Reply : unsigned char {
  Succeeded = 0x00,
  GeneralFailure = 0x01,
  NotAllowed = 0x02,
  HostUnreachable = 0x04,
  CommandNotSupported = 0x07,
  AddressNotSupported = 0x08,
};

// The request after the greeting. A domain name is given as sent; an
// address in canonical text form (IPv6 without brackets).
struct Request {
  Parse state = Parse::NeedMore;
  std::size_t used = 0;
  Reply refusal = Reply::GeneralFailure;  // what to answer when Bad
  std::string host;
  unsigned port = 0;
};
Request read_request(std::string_view input);
// The answer to a request; the bound address is not told.
std::string request_reply(Reply code);

}  // namespace quillnest::clip::socks
