// Dropped images are stored in the workspace's "images" folder like pasted
// ones; the page hears of those stored. Runs on the import worker.
#pragma once

#include <cstdint>
#include <functional>

#include "import/import_job.hpp"
#include "ipc/host.hpp"

namespace quillnest::import {

inline constexpr std::uint64_t kImageSizeLimit = 16ull << 20;

// Seconds since 1970, for the stored images' names.
using Clock = std::function<std::int64_t()>;
std::int64_t system_seconds();

// Stores every image in job order; sends quillnest://drop-image with the
// stored paths when there is at least one. Failures are only logged.
void run_images_job(ipc::Host& host, const ImportJob& job, const Clock& clock = system_seconds);

}  // namespace quillnest::import
