// The import worker: one thread that runs the queued jobs one at a time,
// in arrival order, until the drop listener and its queue are gone.
#pragma once

#include "app.hpp"
#include "import/image_import.hpp"
#include "import/import_queue.hpp"

namespace quillnest::import {

// Runs one job to its end and reports it itself (drop-image or import-done).
void run_import_job(ipc::Host& host, ImportJob job, const Clock& clock = system_seconds);

// The worker's loop. A job that fails in an unforeseen way is reported as
// failed (every document of it) and the loop goes on.
void import_worker_main(ipc::Host& host, ImportReceiver receiver);

// Starts the worker on a detached thread; throws "failed to spawn thread".
void start_import_worker(App& app, ImportReceiver receiver);

}  // namespace quillnest::import
