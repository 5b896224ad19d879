// The program's own modules: shared objects that link the libraries of rare
// features (PDF reading, HTTP), opened the first time one is needed, so that
// the program neither loads those libraries nor binds their symbols at start.
#pragma once

#include <string>
#include <vector>

namespace quillnest::modules {

// The address of a module's entry point, or why there is none.
struct ModuleEntry {
  void* address = nullptr;
  std::string error;
};

// Where the program's modules are looked for, in order: the folder
// "modules" beside the running executable, then, in builds with tests or
// benchmarks, the build tree's module folder, where the tests and
// benchmarks built elsewhere in it find them.
std::vector<std::string> module_folders();

// Opens `file` from the first of `folders` that holds it and looks up
// `symbol` in it. A module once opened stays open for the process.
ModuleEntry open_module_entry(const std::vector<std::string>& folders, const std::string& file, const char* symbol);

// A module's entry point is a function of no arguments answering a table
// of functions, whose `version` is the table type's kVersion: one of
// another build is refused instead of called.
template <class Table>
struct LoadedTable {
  const Table* table = nullptr;
  std::string error;  // when there is no table
};

template <class Table>
LoadedTable<Table> table_at(const ModuleEntry& entry, const std::string& file) {
  if (!entry.address) return {nullptr, entry.error};
  const Table* table = reinterpret_cast<const Table* (*)()>(entry.address)();
  if (!table || table->version != Table::kVersion) return {nullptr, file + " is of another build"};
  return {table, {}};
}

// The table of the module `file`, looked for in module_folders().
template <class Table>
LoadedTable<Table> load_table(const std::string& file, const char* symbol) {
  return table_at<Table>(open_module_entry(module_folders(), file, symbol), file);
}

}  // namespace quillnest::modules
