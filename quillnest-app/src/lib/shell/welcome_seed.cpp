/*
 * Puts the welcome note under the documents folder unless the marker exists, then records the
 * marker; any step that returns non-zero ends the attempt with none.
 */
#include "shell/welcome_seed.hpp"

#include "platform/folders.hpp"
#include "shell/welcome_note.hpp"
#include "vault/atomic_write.hpp"
#include "vault/file_io.hpp"

namespace quillnest::shell {

std::optional<std::string> seed_welcome_note() {
  auto local = platform::local_app_dir();
  if (!local) return std::nullopt;
  const std::string marker = *local + "/" + kWelcomeMarkerName;
  if (vault::entry_exists(marker)) return std::nullopt;

  auto documents = platform::documents_dir();
  if (!documents) return std::nullopt;
  const std::string folder = *documents + "/" + kWelcomeFolderName;
  if (vault::make_dirs(folder) != 0) return std::nullopt;
  const std::string note = folder + "/" + kWelcomeNoteName;
  if (!vault::entry_exists(note) && vault::atomic_write(note, welcome_note_text()) != 0) return std::nullopt;

  // The application-data folder may not exist yet on a first run, so it is made before the marker
  // goes in.
  if (vault::make_dirs(*local) != 0 || vault::atomic_write(marker, "1") != 0) return std::nullopt;
  return note;
}

}  // namespace quillnest::shell
