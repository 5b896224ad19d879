#include "documents/documents_fixture.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quillnest::documents::testing {

void DocumentsTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quillnest-docs-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
}

void DocumentsTest::TearDown() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string DocumentsTest::write(const std::string& name, const std::string& bytes) {
  const std::string p = path(name);
  std::filesystem::create_directories(std::filesystem::path(p).parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

std::string DocumentsTest::read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string DocumentsTest::path_args(const std::string& path) { return "{\"path\":" + json::quote(path) + "}"; }

std::string DocumentsTest::edit_args(const std::string& path, const std::vector<EditSpec>& edits) {
  std::string out = "{\"path\":" + json::quote(path) + ",\"edits\":[";
  for (std::size_t i = 0; i < edits.size(); ++i) {
    if (i) out += ',';
    out += "{\"start\":" + std::to_string(edits[i].start) + ",\"end\":" + std::to_string(edits[i].end) +
           ",\"insert\":" + json::quote(edits[i].insert) + "}";
  }
  return out + "]}";
}

json::Value DocumentsTest::open(const std::string& path) {
  ipc::Answer a = invoke("doc_open", path_args(path));
  EXPECT_TRUE(a.ok) << a.body;
  return a.ok ? json::parse(a.body) : json::Value();
}

std::string DocumentsTest::open_text(const std::string& path) {
  json::Value answer = open(path);
  return answer.is_object() ? *member(answer, "text").as_string() : "";
}

namespace {

std::int64_t signed_number(const json::Value& v) {
  if (const auto* u = std::get_if<std::uint64_t>(&v.data)) return static_cast<std::int64_t>(*u);
  return std::get<std::int64_t>(v.data);
}

void add_to(json::Value& object, std::string_view key, std::int64_t delta) {
  json::Value& v = *object.find(key);
  v = json::Value(static_cast<std::uint64_t>(signed_number(v) + delta));
}

}  // namespace

BlockMirror::BlockMirror(const json::Value& opened) : blocks_(*member(opened, "blocks").as_array()) {}

void BlockMirror::apply(const json::Value& event) {
  const auto from = static_cast<std::size_t>(signed_number(member(event, "from")));
  const auto to = static_cast<std::size_t>(signed_number(member(event, "to")));
  const std::int64_t shift = signed_number(member(event, "shift"));
  const std::int64_t line_shift = signed_number(member(event, "lineShift"));
  ASSERT_LE(from, to);
  ASSERT_LE(to, blocks_.size());
  json::Array next(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(from));
  for (json::Value entry : *member(event, "blocks").as_array()) {
    json::Value& html = *entry.find("html");
    if (html.is_null()) {
      const auto old = std::find_if(blocks_.begin(), blocks_.end(),
                                    [&](const json::Value& b) {
                                      return signed_number(member(b, "id")) == signed_number(member(entry, "id"));
                                    });
      ASSERT_NE(old, blocks_.end()) << "a block without html that was not shown";
      html = member(*old, "html");
    }
    next.push_back(std::move(entry));
  }
  for (std::size_t i = to; i < blocks_.size(); ++i) {
    json::Value moved = blocks_[i];
    add_to(moved, "start", shift);
    add_to(moved, "end", shift);
    add_to(moved, "line", line_shift);
    next.push_back(std::move(moved));
  }
  blocks_ = std::move(next);
}

const json::Value& member(const json::Value& object, std::string_view key) {
  static const json::Value missing;
  const json::Value* v = object.find(key);
  EXPECT_NE(v, nullptr) << "no key " << key;
  return v ? *v : missing;
}

std::vector<std::string> keys(const json::Value& object) {
  std::vector<std::string> out;
  if (const json::Object* o = object.as_object())
    for (const json::Member& m : *o) out.push_back(m.first);
  return out;
}

}  // namespace quillnest::documents::testing
