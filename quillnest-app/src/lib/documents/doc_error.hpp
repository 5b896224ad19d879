// The error of the document commands and of re-keying an open document.
// It reaches the user only as its text, which is what() (the rejection text).
#pragma once

#include <string>

#include "doc/edit.hpp"
#include "ipc/request.hpp"

namespace quillnest::documents {

class DocError : public ipc::CommandError {
 public:
  // The batch was refused; shows the edit error's own text.
  static DocError bad_edit(const md::EditError& error);
  // "文件读取失败: {}" with the system's text for `error` (an errno value).
  static DocError io(int error);
  // "文件读取失败: {}" with a cause the program made itself.
  static DocError io(const std::string& cause);
  static DocError not_utf8();
  static DocError not_open();
  // Another program changed the file since this one last read or wrote it.
  static DocError changed_outside();
  // "文件夹已不存在: {}": the note's folder went and may not be made again here.
  static DocError folder_gone(const std::string& folder);

 private:
  using ipc::CommandError::CommandError;
};

// "文件读取失败: 文档后台任务失败: {}": the blocking work itself failed.
DocError background_failure(const std::string& cause);

}  // namespace quillnest::documents
