// A note's folder that another program renamed or removed while the note
// was open: made again, so that the note's text still reaches the disk, but
// only inside the workspace.
#pragma once

#include <string>

namespace quillnest::vault {

struct NoteFolder {
  enum class State {
    Present,  // the folder is there: nothing was done
    Remade,   // it was missing and has been made again
    Gone,     // it is missing and may not or could not be made
  };
  State state = State::Present;
  // Remade and Gone: the outermost folder that was missing.
  std::string missing;
};

// Makes the missing folders of `note` again when they lie inside `root`,
// each one checked to lie inside it before anything is made in it. The
// change is logged.
NoteFolder remake_note_folder(const std::string& note, const std::string& root);

}  // namespace quillnest::vault
