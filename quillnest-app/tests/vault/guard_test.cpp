#include "vault/guard.hpp"
#include "vault/path_key.hpp"
#include "vault_sandbox.hpp"

namespace quillnest::vault {
namespace {

using Guard = testing::VaultSandbox;

TEST_F(Guard, InsideMeansUnderTheCanonicalRoot) {
  std::string root = path("ws");
  make_dir(root + "/sub");
  make_dir(path("ws2"));
  make_dir(path("outside"));
  write(root + "/a.md", "");
  write(path("ws2/a.md"), "");
  write(path("outside/x.md"), "");
  symlink(path("outside"), root + "/leak");
  symlink(path("outside/x.md"), root + "/leak.md");
  symlink(root, path("door"));
  const std::pair<std::string, bool> cases[] = {
      {root, true},
      {root + "/", true},
      {root + "/a.md", true},
      {root + "//sub/./", true},
      {root + "/new.md", true},
      {root + "/sub/new.md", true},
      {root + "/missing/new.md", false},
      {path("ws2/a.md"), false},
      {path("ws2"), false},
      {root + "/../ws2/a.md", false},
      {root + "/sub/../a.md", false},
      {root + "/..", false},
      {root + "/leak", false},
      {root + "/leak/x.md", false},
      {root + "/leak/new.md", false},
      {root + "/leak.md", false},
      {path("door/a.md"), true},
      {path("door/new.md"), true},
      {path("outside/x.md"), false},
      {"/", false},
      {root + std::string("/a\0.md", 6), false},
  };
  for (auto& [p, inside] : cases) EXPECT_EQ(is_inside_workspace(p, root), inside) << p;
  // A root reached through a link is judged by where it leads.
  EXPECT_TRUE(is_inside_workspace(root + "/a.md", path("door")));
  EXPECT_EQ(inside_workspace(path("door/a.md"), root), root + "/a.md");
  EXPECT_EQ(inside_workspace(root + "/sub/new.md", root), root + "/sub/new.md");
}

TEST(PathKey, ComponentsByTheLinuxRules) {
  const std::pair<std::string_view, std::string_view> same[] = {
      {"/notes/a.md", "/notes/a.md"},  {"/notes//a.md", "/notes/a.md"}, {"/notes/./a.md", "/notes/a.md"},
      {"/notes/a.md/", "/notes/a.md"}, {"./a.md", "./a.md"},            {"a/./b", "a/b"},
      {"", ""},                        {"/", "/"},                      {"//", "/"},
  };
  for (auto& [path, key] : same) EXPECT_EQ(path_key(path), key) << path;
  EXPECT_NE(path_key("/notes/A.md"), path_key("/notes/a.md"));
  EXPECT_NE(path_key("/notes/x/../a.md"), path_key("/notes/a.md"));
  EXPECT_NE(path_key("a.md"), path_key("./a.md"));
  EXPECT_NE(path_key("/notes\\a.md"), path_key("/notes/a.md"));
}

}  // namespace
}  // namespace quillnest::vault
