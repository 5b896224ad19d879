#include "doc/rope.hpp"

#include <algorithm>
#include <utility>

#include "doc/unicode.hpp"
#include "text/utf8.hpp"

namespace quillnest::md {
namespace {

// Chunks stay below this size; typing into a chunk edits it in place.
constexpr std::size_t kMaxChunk = 2048;

struct Counts {
  std::uint64_t bytes = 0;
  std::uint64_t chars = 0;
  std::uint64_t utf16 = 0;

  Counts& operator+=(const Counts& o) {
    bytes += o.bytes, chars += o.chars, utf16 += o.utf16;
    return *this;
  }
};

Counts count(std::string_view text) {
  Counts c;
  c.bytes = text.size();
  if (text::is_valid_utf8(text)) {
    // Whole sequences: a character a lead byte, two UTF-16 units a four-byte one.
    c.chars = text::count_code_points(text);
    c.utf16 = c.chars;
    for (const char b : text) c.utf16 += static_cast<unsigned char>(b) >= 0xF0;
    return c;
  }
  for (std::size_t i = 0; i < text.size();) {
    const Scalar s = decode_utf8(text, i);
    ++c.chars;
    c.utf16 += s.value > 0xFFFF ? 2 : 1;
    i += s.bytes;
  }
  return c;
}

// Byte offset of character `chars` inside a chunk.
std::size_t chunk_byte_of_char(std::string_view text, std::uint64_t chars) {
  std::size_t i = 0;
  for (; chars > 0 && i < text.size(); --chars) i += decode_utf8(text, i).bytes;
  return i;
}

}  // namespace

struct Rope::Node {
  std::string text;
  Counts self;
  Counts sum;
  std::uint32_t priority;
  std::unique_ptr<Node> left;
  std::unique_ptr<Node> right;
};

namespace {

using NodePtr = std::unique_ptr<Rope::Node>;

Counts sum_of(const NodePtr& n) { return n ? n->sum : Counts{}; }

void update(Rope::Node& n) {
  n.sum = sum_of(n.left);
  n.sum += n.self;
  n.sum += sum_of(n.right);
}

std::uint32_t next_priority(std::uint32_t& seed) {
  seed ^= seed << 13;
  seed ^= seed >> 17;
  seed ^= seed << 5;
  return seed;
}

NodePtr make_node(std::string text, std::uint32_t priority) {
  auto n = std::make_unique<Rope::Node>();
  n->self = count(text);
  n->text = std::move(text);
  n->priority = priority;
  update(*n);
  return n;
}

NodePtr merge(NodePtr a, NodePtr b) {
  if (!a) return b;
  if (!b) return a;
  if (a->priority >= b->priority) {
    a->right = merge(std::move(a->right), std::move(b));
    update(*a);
    return a;
  }
  b->left = merge(std::move(a), std::move(b->left));
  update(*b);
  return b;
}

// Splits into the first `chars` characters and the rest; a chunk cut in two
// gives its second half a node of the same priority, which keeps the heap.
std::pair<NodePtr, NodePtr> split(NodePtr n, std::uint64_t chars, std::uint64_t& nodes) {
  if (!n) return {nullptr, nullptr};
  const std::uint64_t left_chars = sum_of(n->left).chars;
  if (chars <= left_chars) {
    auto [a, b] = split(std::move(n->left), chars, nodes);
    n->left = std::move(b);
    update(*n);
    return {std::move(a), std::move(n)};
  }
  const std::uint64_t local = chars - left_chars;
  if (local >= n->self.chars) {
    auto [a, b] = split(std::move(n->right), local - n->self.chars, nodes);
    n->right = std::move(a);
    update(*n);
    return {std::move(n), std::move(b)};
  }
  const std::size_t cut = chunk_byte_of_char(n->text, local);
  NodePtr tail = make_node(n->text.substr(cut), n->priority);
  ++nodes;
  n->text.resize(cut);
  n->self = count(n->text);
  tail->right = std::move(n->right);
  update(*tail);
  update(*n);
  return {std::move(n), std::move(tail)};
}

// Cuts `text` into chunks at character boundaries and merges them in order.
NodePtr build(std::string_view text, std::uint32_t& seed, std::uint64_t& nodes) {
  NodePtr root;
  for (std::size_t i = 0; i < text.size();) {
    // Back from the longest chunk to the start of a character: no sequence
    // has more than three continuation bytes, so a fourth is a character of
    // its own.
    std::size_t end = std::min(text.size(), i + kMaxChunk);
    for (int back = 0; end < text.size() && back < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back)
      --end;
    root = merge(std::move(root), make_node(std::string(text.substr(i, end - i)), next_priority(seed)));
    ++nodes;
    i = end;
  }
  return root;
}

std::uint64_t count_nodes(const NodePtr& n) {
  return n ? 1 + count_nodes(n->left) + count_nodes(n->right) : 0;
}

// Inserts into the chunk that holds position `chars` when it has room.
bool insert_in_place(Rope::Node* n, std::uint64_t chars, std::string_view text) {
  if (!n) return false;
  const std::uint64_t left_chars = sum_of(n->left).chars;
  bool done;
  if (chars < left_chars) {
    done = insert_in_place(n->left.get(), chars, text);
  } else if (chars - left_chars <= n->self.chars) {
    done = n->text.size() + text.size() <= kMaxChunk;
    if (done) {
      n->text.insert(chunk_byte_of_char(n->text, chars - left_chars), text);
      n->self = count(n->text);
    }
  } else {
    done = insert_in_place(n->right.get(), chars - left_chars - n->self.chars, text);
  }
  if (done) update(*n);
  return done;
}

// Removes [from, to) when both ends lie in one chunk that keeps some text.
bool remove_in_place(Rope::Node* n, std::uint64_t from, std::uint64_t to) {
  if (!n) return false;
  const std::uint64_t left_chars = sum_of(n->left).chars;
  const std::uint64_t right_begin = left_chars + n->self.chars;
  bool done;
  if (to <= left_chars) {
    done = remove_in_place(n->left.get(), from, to);
  } else if (from >= right_begin) {
    done = remove_in_place(n->right.get(), from - right_begin, to - right_begin);
  } else {
    done = from >= left_chars && to <= right_begin && to - from < n->self.chars;
    if (done) {
      const std::size_t a = chunk_byte_of_char(n->text, from - left_chars);
      const std::size_t b = chunk_byte_of_char(n->text, to - left_chars);
      n->text.erase(a, b - a);
      n->self = count(n->text);
    }
  }
  if (done) update(*n);
  return done;
}

void append_text(const NodePtr& n, std::string& out) {
  if (!n) return;
  append_text(n->left, out);
  out += n->text;
  append_text(n->right, out);
}

}  // namespace

Rope::Rope() = default;
Rope::Rope(std::string_view text) { root_ = build(text, seed_, nodes_); }
Rope::Rope(Rope&&) noexcept = default;
Rope& Rope::operator=(Rope&&) noexcept = default;
Rope::~Rope() = default;

std::uint64_t Rope::len_bytes() const { return sum_of(root_).bytes; }
std::uint64_t Rope::len_chars() const { return sum_of(root_).chars; }
std::uint64_t Rope::len_utf16() const { return sum_of(root_).utf16; }

std::uint64_t Rope::utf16_to_char(std::uint64_t utf16) const {
  std::uint64_t chars = 0;
  for (const Node* n = root_.get(); n != nullptr;) {
    const Counts left = sum_of(n->left);
    if (utf16 < left.utf16) {
      n = n->left.get();
      continue;
    }
    utf16 -= left.utf16;
    chars += left.chars;
    if (utf16 <= n->self.utf16) {
      for (std::size_t i = 0; i < n->text.size();) {
        const Scalar s = decode_utf8(n->text, i);
        const std::uint64_t units = s.value > 0xFFFF ? 2 : 1;
        if (units > utf16) break;
        utf16 -= units;
        ++chars;
        i += s.bytes;
      }
      return chars;
    }
    utf16 -= n->self.utf16;
    chars += n->self.chars;
    n = n->right.get();
  }
  return chars;
}

std::uint64_t Rope::char_to_byte(std::uint64_t chars) const {
  std::uint64_t bytes = 0;
  for (const Node* n = root_.get(); n != nullptr;) {
    const Counts left = sum_of(n->left);
    if (chars < left.chars) {
      n = n->left.get();
      continue;
    }
    chars -= left.chars;
    bytes += left.bytes;
    if (chars <= n->self.chars) return bytes + chunk_byte_of_char(n->text, chars);
    chars -= n->self.chars;
    bytes += n->self.bytes;
    n = n->right.get();
  }
  return bytes;
}

void Rope::remove(std::uint64_t char_start, std::uint64_t char_end) {
  if (char_start >= char_end) return;
  if (remove_in_place(root_.get(), char_start, char_end)) return;
  auto [head, rest] = split(std::move(root_), char_start, nodes_);
  auto [gone, tail] = split(std::move(rest), char_end - char_start, nodes_);
  nodes_ -= count_nodes(gone);
  gone.reset();
  root_ = merge(std::move(head), std::move(tail));
  compact_if_fragmented();
}

void Rope::insert(std::uint64_t char_index, std::string_view text) {
  if (text.empty()) return;
  if (text.size() <= kMaxChunk / 2 && insert_in_place(root_.get(), char_index, text)) return;
  auto [head, tail] = split(std::move(root_), char_index, nodes_);
  root_ = merge(merge(std::move(head), build(text, seed_, nodes_)), std::move(tail));
  compact_if_fragmented();
}

std::string Rope::to_string() const {
  std::string out;
  copy_to(out);
  return out;
}

void Rope::copy_to(std::string& out) const {
  out.clear();
  out.reserve(len_bytes());
  append_text(root_, out);
}

// Edits across chunk borders leave small chunks behind; once they clearly
// outnumber full ones the tree is rebuilt, which amortises to little per edit.
void Rope::compact_if_fragmented() {
  const std::uint64_t needed = len_bytes() / kMaxChunk + 1;
  if (nodes_ <= 4 * needed + 64) return;
  const std::string text = to_string();
  root_.reset();
  nodes_ = 0;
  root_ = build(text, seed_, nodes_);
}

}  // namespace quillnest::md
