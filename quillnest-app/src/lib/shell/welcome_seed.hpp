// The welcome note on a first run: written once into the welcome folder,
// remembered by a marker in the application-data folder.
#pragma once

#include <optional>
#include <string>

namespace quillnest::shell {

inline constexpr const char* kWelcomeMarkerName = "welcome-seeded";
inline constexpr const char* kWelcomeFolderName = "quillnest";

// The note's path when this call completed the welcome step (a note that
// already exists is kept as it is), none when it was done before or any
// step failed. The marker is written after the note, so a failed attempt
// is tried again at the next start.
std::optional<std::string> seed_welcome_note();

}  // namespace quillnest::shell
