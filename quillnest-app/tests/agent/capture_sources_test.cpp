/*
 * Checks how conversation files are found: which names count, in what order folders are walked,
 * where a walk stops and where each source's folder lies. Most tests build a small tree below the
 * sandbox's home and compare the paths collected from it. The walk follows links, so the trees
 * include links to folders elsewhere, to a folder already walked, back up to the start and to the
 * root of the disk. The last test goes through the whole source table instead of a single folder.
 */
#include "agent/capture_sources.hpp"

#include <dirent.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "agent/agent_fixture.hpp"

namespace quillnest::agent {
namespace {

using namespace testing;  // the fixture, its log makers and time literals

class CaptureSources : public AgentFixture {
 protected:
  // Returns the paths relative to the folder, cutting off its length plus one for the slash.
  std::vector<std::string> collect(const std::string& folder) {
    std::vector<ConversationFile> files;
    collect_session_files(folder, kAgentSources[0], files);
    std::vector<std::string> out;
    for (const ConversationFile& f : files) {
      // Compares addresses: each file has to point at the entry of the source table that was
      // passed in, not at a copy.
      EXPECT_EQ(f.source, &kAgentSources[0]);
      out.push_back(f.path.substr(folder.size() + 1));
    }
    return out;
  }

  // The listing order of a folder's entries, as the walk meets them.
  static std::vector<std::string> listing(const std::string& folder) {
    // An opendir that fails gives an empty list, since the null check also ends the loop. The
    // names stay unsorted, because their order is what the test needs.
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    while (dirent* e = dir ? ::readdir(dir) : nullptr)
      if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..") names.push_back(e->d_name);
    if (dir) ::closedir(dir);
    return names;
  }
};

TEST_F(CaptureSources, KeepsExactlyTheJsonlNames) {
  std::string dir = home() + "/.claude/projects";
  // The ending is compared with its case, so a.JSONL is out. A bare .jsonl is out too, while
  // .x.jsonl and ..y.jsonl are in, so a leading dot does not matter as long as a name stands
  // before the ending.
  for (std::string name : {"a.jsonl", ".x.jsonl", "..y.jsonl", "a.JSONL", ".jsonl", "a.jsonl.bak", "a.json", "jsonl"})
    write_log(".claude/projects/" + name, "");
  make_dir(dir + "/b.jsonl");  // a folder is walked, not listed
  write_log(".claude/projects/b.jsonl/in.jsonl", "");
  symlink(dir + "/nowhere", dir + "/dangling.jsonl");  // judged by its name
  std::vector<std::string> got = collect(dir);
  // This test is about names only, so the listing order is sorted away.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"..y.jsonl", ".x.jsonl", "a.jsonl", "b.jsonl/in.jsonl", "dangling.jsonl"}));
}

TEST_F(CaptureSources, WalksDepthFirstInListingOrderAndFollowsLinks) {
  std::string dir = home() + "/.claude/projects";
  for (std::string rel : {"p1/s1.jsonl", "p1/deep/s2.jsonl", "p2/s3.jsonl", "top.jsonl"})
    write_log(".claude/projects/" + rel, "");
  make_dir(path("elsewhere"));
  write(path("elsewhere/far.jsonl"), "");
  symlink(path("elsewhere"), dir + "/linked");
  symlink(dir + "/p2", dir + "/p2-again");  // one file reached twice is listed twice
  symlink(dir, dir + "/p1/deep/loop");      // a link back up is not walked again

  // The expected order, built from the listing the walk itself sees.
  std::vector<std::string> expected;
  // A std::function, because the lambda has to call itself through a name it can capture.
  std::function<void(const std::string&, const std::string&)> expect_in = [&](const std::string& rel,
                                                                              const std::string& folder) {
    for (const std::string& name : listing(folder)) {
      std::string child = rel.empty() ? name : rel + "/" + name;
      // Left out here because the link leads back to the start and this helper, which keeps no
      // record of where it has been, would never return.
      if (name == "loop") continue;
      if (std::filesystem::is_directory(folder + "/" + name))
        expect_in(child, folder + "/" + name);
      else
        expected.push_back(child);
    }
  };
  expect_in("", dir);
  std::vector<std::string> got = collect(dir);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(std::count(got.begin(), got.end(), "p2/s3.jsonl") + std::count(got.begin(), got.end(), "p2-again/s3.jsonl"),
            2);
  EXPECT_EQ(std::count(got.begin(), got.end(), "linked/far.jsonl"), 1);
  // The six are s1, s2, far and top once each, and s3 twice, by its own folder and by the link.
  // The loop adds none.
  EXPECT_EQ(got.size(), 6u);
  EXPECT_TRUE(log_lines().empty());
}

// With a depth of 4 the file two folders down is found, while the one four folders down is cut
// off. Reaching a bound is no error: what was collected before it stays in the list.
TEST_F(CaptureSources, WalksAreBoundedInDepthAndEntriesAndLogTheFirstBoundOnly) {
  std::string dir = home() + "/.codex/sessions";
  write_log(".codex/sessions/d/d/fits.jsonl", "");
  write_log(".codex/sessions/d/d/d/d/too-deep.jsonl", "");
  std::vector<ConversationFile> files;
  collect_session_files(dir, kAgentSources[3], files, {.depth = 4, .entries = 2000});
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].path, dir + "/d/d/fits.jsonl");

  // A link to the root ends after the entry bound instead of walking the disk.
  symlink("/", dir + "/root");
  // Both walks run after the first one has already warned, so a single log line at the end shows
  // that later bounds are silent, also when another limit is hit.
  for (int pass = 0; pass < 2; ++pass)
    collect_session_files(dir, kAgentSources[3], files, {.depth = 24, .entries = 2000});
  std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 1u);
  // The line names the folder where the first walk gave up, which is d/d/d/d and not the folder
  // the walk began at.
  EXPECT_TRUE(
      lines[0].starts_with("WARN  quillnest_app_lib::agent] 对话目录过深或过大，只收集了前面部分: " + dir + "/d/d/d/d"))
      << lines[0];
}

TEST_F(CaptureSources, SourceFoldersComeFromHome) {
  struct Case {
    std::optional<std::string> home;
    std::string folder;
  };
  // An unset HOME acts like the root folder, while an empty one leaves a relative path. A slash at
  // the end of HOME is not doubled.
  const Case cases[] = {
      {std::nullopt, "/.claude/projects"},
      {"", ".claude/projects"},
      {"/h/", "/h/.claude/projects"},
      {"/h", "/h/.claude/projects"},
  };
  for (const Case& c : cases) {
    if (c.home)
      ::setenv("HOME", c.home->c_str(), 1);
    else
      ::unsetenv("HOME");
    EXPECT_EQ(agent_source_dir(".claude/projects"), c.folder) << c.home.value_or("(unset)");
  }
}

TEST_F(CaptureSources, ListsThePresentSourcesInTableOrder) {
  // The Codex log is made first but expected last, so the result follows the source table and not
  // the order of creation.
  write_log(".codex/sessions/2025/03/05/r.jsonl", "");
  write_log(".claude/projects/p/a.jsonl", "");
  write(home() + "/.qoder-cn", "");  // a file where a folder should be: that source adds nothing
  make_dir(path("claws"));
  write(path("claws/c.jsonl"), "");
  make_dir(home() + "/.openclaw");
  // The source folder itself may be a link. The collected path keeps the link's name and does not
  // show the folder behind it.
  symlink(path("claws"), home() + "/.openclaw/agents");
  std::vector<ConversationFile> files;
  list_agent_sessions(files);
  std::vector<std::pair<std::string, std::string_view>> got;
  for (const ConversationFile& f : files) got.emplace_back(f.path.substr(home().size()), f.source->key);
  EXPECT_EQ(got,
            (std::vector<std::pair<std::string, std::string_view>>{{"/.claude/projects/p/a.jsonl", "claude"},
                                                                   {"/.openclaw/agents/c.jsonl", "openclaw"},
                                                                   {"/.codex/sessions/2025/03/05/r.jsonl", "codex"}}));
}

}  // namespace
}  // namespace quillnest::agent
