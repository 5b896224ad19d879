#include "import/import_worker.hpp"

#include <stdexcept>
#include <system_error>
#include <thread>

#include "import/document_import.hpp"
#include "log/log.hpp"

namespace quillnest::import {

void run_import_job(ipc::Host& host, ImportJob job, const Clock& clock) {
  if (job.kind == ImportKind::Images) {
    run_images_job(host, job, clock);
  } else {
    run_documents_job(host, job);
  }
}

void import_worker_main(ipc::Host& host, ImportReceiver receiver) {
  while (std::optional<ImportJob> job = receiver.receive()) {
    ImportKind kind = job->kind;
    std::vector<std::string> paths = job->paths;
    try {
      run_import_job(host, std::move(*job));
    } catch (const std::exception& e) {
      log::warn(log::kAppTarget, std::string("导入任务失败: ") + e.what());
      if (kind != ImportKind::Documents) continue;
      ImportDone done;
      for (const std::string& path : paths)
        done.failed.push_back(failed_entry(document_name(path), std::string("导入任务失败: ") + e.what()));
      emit_import_done(host, done);
    }
  }
}

void start_import_worker(App& app, ImportReceiver receiver) {
  try {
    std::thread([&host = app.host, r = std::move(receiver)]() mutable { import_worker_main(host, std::move(r)); })
        .detach();
  } catch (const std::system_error&) {
    throw std::runtime_error("failed to spawn thread");
  }
}

}  // namespace quillnest::import
