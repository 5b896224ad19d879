#ifdef QUILLNEST_TEST_NETWORK_HOOKS

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "net/transport.hpp"

namespace quillnest::net {

void apply_test_transport_environment() {
  TransportOverrides overrides;
  if (const char* ca = std::getenv("QUILLNEST_TEST_CA_FILE"); ca && *ca) {
    std::ifstream in(ca, std::ios::binary);
    std::ostringstream pem;
    pem << in.rdbuf();
    overrides.ca_pem = pem.str();
  }
  if (const char* list = std::getenv("QUILLNEST_TEST_CONNECT_TO"); list && *list) {
    std::istringstream entries(list);
    for (std::string entry; std::getline(entries, entry, ',');)
      if (!entry.empty()) overrides.connect_to.push_back(entry);
  }
  set_transport_overrides(std::move(overrides));
}

}  // namespace quillnest::net

#endif
