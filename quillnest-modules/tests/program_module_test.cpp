#include "modules/program_module.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "test_table.hpp"

namespace quillnest::modules {
namespace {

namespace fs = std::filesystem;

constexpr const char* kModule = "libquillnest-test-module.so";

class ProgramModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("program-module-test-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(ProgramModuleTest, OpensTheEntryPointOfTheFirstFolderHoldingTheModule) {
  ModuleEntry entry = open_module_entry({dir_.string(), QUILLNEST_TEST_MODULE_DIR}, kModule, "quillnest_test_entry");
  ASSERT_NE(entry.address, nullptr) << entry.error;
  LoadedTable<TestTable> loaded = table_at<TestTable>(entry, kModule);
  ASSERT_NE(loaded.table, nullptr) << loaded.error;
  EXPECT_EQ(loaded.table->answer, 42);
}

const TestTable* other_build() {
  static const TestTable table{TestTable::kVersion + 1, 0};
  return &table;
}
const TestTable* no_table() { return nullptr; }

TEST(TableAt, RefusesATableOfAnotherBuild) {
  for (void* entry : {reinterpret_cast<void*>(&other_build), reinterpret_cast<void*>(&no_table)}) {
    LoadedTable<TestTable> loaded = table_at<TestTable>({entry, {}}, "libx.so");
    EXPECT_EQ(loaded.table, nullptr);
    EXPECT_EQ(loaded.error, "libx.so is of another build");
  }
  LoadedTable<TestTable> missing = table_at<TestTable>({nullptr, "libx.so is not installed beside the program"}, "libx.so");
  EXPECT_EQ(missing.table, nullptr);
  EXPECT_EQ(missing.error, "libx.so is not installed beside the program");
}

TEST_F(ProgramModuleTest, ExplainsWhyThereIsNoEntryPoint) {
  std::ofstream(dir_ / "libbroken.so") << "not a shared object";
  struct Case {
    const char* file;
    const char* symbol;
    const char* error_start;
  } cases[] = {
      {"libmissing.so", "entry", "libmissing.so is not installed beside the program"},
      {"libbroken.so", "entry", "libbroken.so cannot be loaded: "},
      {kModule, "no_such_entry", "libquillnest-test-module.so has no entry point no_such_entry"},
  };
  for (const Case& c : cases) {
    ModuleEntry entry = open_module_entry({dir_.string(), QUILLNEST_TEST_MODULE_DIR}, c.file, c.symbol);
    EXPECT_EQ(entry.address, nullptr) << c.file;
    EXPECT_EQ(entry.error.rfind(c.error_start, 0), 0u) << entry.error;
  }
}

TEST(ModuleFolders, LooksBesideTheProgramFirst) {
  std::vector<std::string> folders = module_folders();
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0], fs::read_symlink("/proc/self/exe").parent_path().string() + "/modules");
}

}  // namespace
}  // namespace quillnest::modules
