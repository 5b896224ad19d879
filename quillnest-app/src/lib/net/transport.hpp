// How every transfer connects: certificate checks always on, TLS 1.2 or
// newer, http and https only, no redirects unless the request asks for them
// (then to https only), loopback never through a proxy.
//
// Tests reach fake servers on 127.0.0.1 through libcurl's own settings: a CA
// of their own in place of the system's, and "host:port:127.0.0.1:port"
// redirections, so that requests keep their real URLs, Host headers and
// certificate names. The program itself never sets these.
#pragma once

#include <string>
#include <vector>

namespace quillnest::net {

struct TransportOverrides {
  std::string ca_pem;                   // empty: the system's CA store
  std::vector<std::string> connect_to;  // libcurl CONNECT_TO entries
};

void set_transport_overrides(TransportOverrides overrides);
TransportOverrides transport_overrides();

#ifdef QUILLNEST_TEST_NETWORK_HOOKS
// Test builds only: QUILLNEST_TEST_CA_FILE (a PEM file) and
// QUILLNEST_TEST_CONNECT_TO (entries separated by ",") from the environment.
void apply_test_transport_environment();
#endif

}  // namespace quillnest::net
