// What a transfer asks of libcurl. The module libquillnest-net.so links
// libcurl and answers this table, so that libcurl and the TLS, LDAP, SSH
// and other libraries behind it are loaded with the first request, not with
// the program.
#pragma once

#include <atomic>
#include <cstdint>

#include "net/http.hpp"
#include "net/transport.hpp"

namespace quillnest::net {

// The module's own: a multi handle and its one easy handle.
struct CurlTransfer;

struct CurlLibrary {
  // Raised whenever the table changes.
  static constexpr std::uint32_t kVersion = 1;
  std::uint32_t version;
  // Throws std::runtime_error when libcurl cannot start or make a transfer.
  CurlTransfer* (*open)();
  void (*close)(CurlTransfer* transfer);
  // From any thread: a waiting run looks at `cancelled` at once.
  void (*wake)(CurlTransfer& transfer);
  // Transfer::run, with the connection settings of the moment.
  TransferResult (*run)(CurlTransfer& transfer, const HttpRequest& request, const ResponseSink& sink,
                        const TransportOverrides& overrides, const std::atomic<bool>& cancelled);
};

// The module and its entry point, answering the table.
inline constexpr const char* kNetModuleFile = "libquillnest-net.so";
inline constexpr const char* kNetModuleEntry = "quillnest_net_library";

}  // namespace quillnest::net
