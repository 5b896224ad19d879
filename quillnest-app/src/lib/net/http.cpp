#include "net/http.hpp"

#include <algorithm>

#include "modules/program_module.hpp"
#include "net/curl_library.hpp"
#include "net/transport.hpp"

namespace quillnest::net {

namespace {

// libcurl's table, from its module, opened with the first transfer of the
// process; a module that cannot be had stays so.
const modules::LoadedTable<CurlLibrary>& curl_library() {
  static const modules::LoadedTable<CurlLibrary> loaded =
      modules::load_table<CurlLibrary>(kNetModuleFile, kNetModuleEntry);
  return loaded;
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

struct Transfer::Handles {
  const CurlLibrary* curl = nullptr;
  CurlTransfer* transfer = nullptr;
  std::string unavailable;  // without libcurl: why, every run's error

  ~Handles() {
    if (transfer) curl->close(transfer);
  }
};

Transfer::Transfer() : handles_(std::make_unique<Handles>()) {
  const modules::LoadedTable<CurlLibrary>& loaded = curl_library();
  if (!loaded.table) {
    handles_->unavailable = loaded.error;
    return;
  }
  handles_->curl = loaded.table;
  handles_->transfer = loaded.table->open();
}

Transfer::~Transfer() = default;

void Transfer::cancel() {
  cancelled_.store(true);
  if (handles_->transfer) handles_->curl->wake(*handles_->transfer);
}

TransferResult Transfer::run(const HttpRequest& request, const ResponseSink& sink) {
  if (!handles_->transfer) return {Outcome::Failed, 0, handles_->unavailable};
  return handles_->curl->run(*handles_->transfer, request, sink, transport_overrides(), cancelled_);
}

HttpResponse fetch(const HttpRequest& request) {
  HttpResponse response;
  Transfer transfer;
  ResponseSink sink{nullptr, [&](std::string_view bytes) {
                      response.body.append(bytes);
                      return true;
                    }};
  response.result = transfer.run(request, sink);
  return response;
}

bool is_loopback_host(std::string_view host) {
  if (host == "localhost" || host == "[::1]") return true;
  // A dotted IPv4 address in 127.0.0.0/8; a domain that merely starts with
  // "127." is not one.
  int parts = 0;
  bool first_is_127 = false;
  size_t at = 0;
  while (at <= host.size()) {
    size_t dot = host.find('.', at);
    std::string_view part = host.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at);
    if (!all_digits(part)) return false;
    if (parts == 0) first_is_127 = part == "127";
    ++parts;
    if (dot == std::string_view::npos) break;
    at = dot + 1;
  }
  return parts == 4 && first_is_127;
}

}  // namespace quillnest::net
