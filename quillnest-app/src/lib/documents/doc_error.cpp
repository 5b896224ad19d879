#include "documents/doc_error.hpp"

#include "vault/io_error.hpp"

namespace quillnest::documents {

DocError DocError::bad_edit(const md::EditError& error) { return DocError(error.message()); }

DocError DocError::io(int error) { return io(vault::io_error_text(error)); }

DocError DocError::io(const std::string& cause) { return DocError("文件读取失败: " + cause); }

DocError DocError::not_utf8() { return DocError("文件不是合法 UTF-8 文本"); }

DocError DocError::not_open() { return DocError("文档不在打开列表中"); }

DocError DocError::changed_outside() { return DocError("文件已在外部修改"); }

DocError DocError::folder_gone(const std::string& folder) { return DocError("文件夹已不存在: " + folder); }

DocError background_failure(const std::string& cause) { return DocError::io("文档后台任务失败: " + cause); }

}  // namespace quillnest::documents
