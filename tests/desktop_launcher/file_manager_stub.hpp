// A stand-in org.freedesktop.FileManager1 on the session bus, served from a
// thread of its own, that records what it was asked to show.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillnest::desktop::testing {

class FileManagerStub {
 public:
  // Owns the name before returning. A silent stub never answers.
  explicit FileManagerStub(bool silent = false);
  ~FileManagerStub();

  std::vector<std::string> shown();

 private:
  struct Bus;
  void serve();

  bool silent_;
  Bus* bus_ = nullptr;
  std::mutex lock_;
  std::vector<std::string> shown_;
  std::thread thread_;
};

}  // namespace quillnest::desktop::testing
