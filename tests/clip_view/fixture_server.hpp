// A small HTTP server on 127.0.0.1 that serves fixed pages and remembers
// which paths were asked for.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace clip_view {

struct FixtureResponse {
  int status = 200;
  std::string location;  // for a redirect
  std::string body;
};

class FixtureServer {
 public:
  FixtureServer();  // listens at once, on a port of the kernel's choosing
  int port() const { return port_; }
  void start(std::map<std::string, FixtureResponse> pages);
  std::vector<std::string> requested();

 private:
  void serve();

  std::map<std::string, FixtureResponse> pages_;
  int listener_ = -1;
  int port_ = 0;
  std::mutex lock_;
  std::vector<std::string> requested_;
};

}  // namespace clip_view
