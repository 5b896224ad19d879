// A certificate authority made for one test run, and a server certificate
// it signs, for fake HTTPS servers on 127.0.0.1.
#pragma once

#include <string>
#include <vector>

namespace quillnest::testing {

struct TlsIdentity {
  std::string ca_pem;    // to trust, in place of the system's CA store
  std::string cert_pem;  // the server's certificate, signed by the CA
  std::string key_pem;   // its private key
};

// The server certificate names every host in `dns_names` and 127.0.0.1.
TlsIdentity make_test_identity(const std::vector<std::string>& dns_names);

}  // namespace quillnest::testing
