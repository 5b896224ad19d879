/*
 * Answers HTTP requests on a loopback socket from a table of pages, one connection at a time and
 * one request per connection. The constructor opens the socket, so the port is known before
 * start() hands the table to a detached thread running serve(). That loop has no exit and keeps
 * using the object, which therefore has to live as long as the thread.
 */
#include "fixture_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace clip_view {

FixtureServer::FixtureServer() {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // sin_port is still zero here, which lets the kernel pick a free port; getsockname() then writes
  // the picked one back into address.
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    throw std::runtime_error("cannot listen on 127.0.0.1");
  port_ = ntohs(address.sin_port);
}

void FixtureServer::start(std::map<std::string, FixtureResponse> pages) {
  // Filled before the thread exists and only read afterwards, so pages_ needs no lock, unlike
  // requested_.
  pages_ = std::move(pages);
  std::thread([this] { serve(); }).detach();
}

std::vector<std::string> FixtureServer::requested() {
  std::lock_guard guard(lock_);
  return requested_;
}

void FixtureServer::serve() {
  for (;;) {
    int client = accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = read(client, buffer, sizeof buffer);
      if (n <= 0) break;
      head.append(buffer, static_cast<size_t>(n));
    }
    // For "GET /a HTTP/1.1" the first blank is at 3, so start is 4 and the path is the two
    // characters up to the next blank.
    size_t start = head.find(' ') + 1;
    std::string path = head.substr(start, head.find(' ', start) - start);
    {
      std::lock_guard guard(lock_);
      requested_.push_back(path);
    }
    auto it = pages_.find(path);
    FixtureResponse page = it != pages_.end() ? it->second : FixtureResponse{404, "", "not found"};
    std::string reply = "HTTP/1.1 " + std::to_string(page.status) + (page.status == 200 ? " OK" : " Other") +
                        "\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
                        std::to_string(page.body.size()) + "\r\n";
    if (!page.location.empty()) reply += "Location: " + page.location + "\r\n";
    reply += "\r\n" + page.body;
    for (size_t sent = 0; sent < reply.size();) {
      ssize_t n = write(client, reply.data() + sent, reply.size() - sent);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    close(client);
  }
}

}  // namespace clip_view
