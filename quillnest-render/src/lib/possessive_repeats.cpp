#include "possessive_repeats.hpp"

#include "pattern_characters.hpp"

#include <algorithm>
#include <bitset>
#include <map>
#include <optional>
#include <vector>

namespace quillnest::render {
namespace {

// A construct the reading does not follow: the pattern stays as written.
struct CannotTell {};

// Characters beyond ASCII come in two kinds here: white space (Unicode's
// White_Space, which Oniguruma's \s and [[:space:]] are) and all others.
constexpr unsigned kSpace = 1;
constexpr unsigned kOther = 2;

// A set of characters: ASCII exactly, beyond it by kind. As a description
// of what something may take or be followed by it errs towards more.
struct Chars {
  std::bitset<128> ascii;
  unsigned high = 0;

  static Chars all() {
    Chars out;
    out.ascii.set();
    out.high = kSpace | kOther;
    return out;
  }
  static Chars one(unsigned char c) {
    Chars out;
    out.ascii.set(c);
    return out;
  }
  Chars operator|(const Chars& other) const {
    Chars out = *this;
    return out |= other;
  }
  Chars& operator|=(const Chars& other) {
    ascii |= other.ascii;
    high |= other.high;
    return *this;
  }
  Chars operator&(const Chars& other) const {
    Chars out = *this;
    out.ascii &= other.ascii;
    out.high &= other.high;
    return out;
  }
  bool meets(const Chars& other) const { return (ascii & other.ascii).any() || (high & other.high); }
  bool operator==(const Chars&) const = default;
};

void add_range(Chars& chars, char32_t low, char32_t high) {
  if (high >= 0x80) {
    chars.high |= kSpace | kOther;
    if (low >= 0x80)
      return;
    high = 0x7f;
  }
  for (char32_t c = low; c <= high; ++c)
    chars.ascii.set(c);
}

// A class's members, and the kinds beyond ASCII it holds whole, which is
// what its negation leaves out. `inexact`: its ASCII members are a guess
// (a property), which a negation cannot be taken from.
struct Members {
  Chars some;
  unsigned whole_high = 0;
  bool inexact = false;
};

Chars ascii_of(const char* spec) {
  Chars out;
  for (const char* p = spec; *p; p += 2)
    add_range(out, static_cast<unsigned char>(p[0]), static_cast<unsigned char>(p[1]));
  return out;
}

// The characters a set leaves out: beyond ASCII, the kinds it does not
// hold whole may be in it; those it holds none of are out whole.
Members complement(const Members& members) {
  Members out;
  out.some.ascii = ~members.some.ascii;
  out.some.high = (kSpace | kOther) & ~members.whole_high;
  out.whole_high = (kSpace | kOther) & ~members.some.high;
  return out;
}

// \w \d \s \h and their capitals.
Members shorthand(char letter) {
  Members m;
  switch (letter | 0x20) {
    case 'w': m.some = ascii_of("az" "AZ" "09" "__"); break;
    case 'd': m.some = ascii_of("09"); break;
    case 's': m.some = ascii_of("\t\r" "  "); break;
    case 'h': m.some = ascii_of("09" "af" "AF"); break;
    default: throw CannotTell{};
  }
  const bool space = (letter | 0x20) == 's';
  m.some.high = space ? kSpace : kOther;
  m.whole_high = space ? kSpace : 0;
  return letter >= 'a' ? m : complement(m);
}

Members posix(std::string_view name) {
  Members m;
  if (name == "alnum") m.some = ascii_of("az" "AZ" "09");
  else if (name == "alpha") m.some = ascii_of("az" "AZ");
  else if (name == "word") m.some = ascii_of("az" "AZ" "09" "__");
  else if (name == "lower") m.some = ascii_of("az");
  else if (name == "upper") m.some = ascii_of("AZ");
  else if (name == "digit") m.some = ascii_of("09");
  else if (name == "xdigit") m.some = ascii_of("09" "af" "AF");
  else if (name == "space") m.some = ascii_of("\t\r" "  "), m.whole_high = kSpace;
  else if (name == "blank") m.some = ascii_of("\t\t" "  ");
  else if (name == "cntrl") m.some = ascii_of("\x01\x1f" "\x7f\x7f"), m.some.ascii.set(0);
  else if (name == "punct") m.some = ascii_of("!/" ":@" "[`" "{~");
  else if (name == "graph") m.some = ascii_of("!~");
  else if (name == "print") m.some = ascii_of(" ~");
  else if (name == "ascii") m.some = ascii_of("\x01\x7f"), m.some.ascii.set(0);
  else throw CannotTell{};
  // Letters and digits beyond ASCII are never white space.
  if (name == "space" || name == "blank")
    m.some.high = kSpace;
  else if (name == "cntrl" || name == "punct" || name == "graph" || name == "print")
    m.some.high = kSpace | kOther;
  else if (name != "ascii")
    m.some.high = kOther;
  return m;
}

struct Node {
  enum Kind { Char, Sequence, Alternation, Group, Repeat, Anchor, Call, Backref } kind = Char;
  Chars chars;  // Char: what it takes; Anchor: what it lets follow
  bool single = true;  // Char: takes exactly one character
  std::vector<int> children;
  enum GroupKind { Plain, Capture, Atomic, Ahead, NotAhead, Behind } group = Plain;
  // Repeat: its bounds (max -1: none), and where "+" would make it
  // possessive; no place when it is not a plain greedy "*", "+" or "?".
  int min = 0;
  int max = -1;
  std::optional<std::size_t> possessive_at;
  std::string target;  // Call: the group's name or number
  int called = -1;     // Call: the group's node
};

Node of(Node::Kind kind) {
  Node node;
  node.kind = kind;
  return node;
}

struct Flags {
  bool extended = false;
};

class Reader {
 public:
  explicit Reader(std::string_view pattern) : p_(pattern) {}

  std::vector<Node> read() {
    const int root = alternation({});
    if (!at_end())
      throw CannotTell{};
    root_ = root;
    for (Node& node : nodes_) {
      if (node.kind != Node::Call)
        continue;
      const bool numbered = std::all_of(node.target.begin(), node.target.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (numbered) {
        const std::size_t n = std::stoul(node.target);
        if (n == 0 || n > captures_.size())
          throw CannotTell{};
        node.called = captures_[n - 1];
      } else {
        const auto named = names_.find(node.target);
        if (named == names_.end() || named->second < 0)
          throw CannotTell{};
        node.called = named->second;
      }
    }
    return std::move(nodes_);
  }

  int root() const { return root_; }

 private:
  bool at_end() const { return at_ >= p_.size(); }
  char peek() const { return at_end() ? '\0' : p_[at_]; }
  char next() {
    if (at_end())
      throw CannotTell{};
    return p_[at_++];
  }
  void expect(char c) {
    if (next() != c)
      throw CannotTell{};
  }

  int add(Node node) {
    nodes_.push_back(std::move(node));
    return static_cast<int>(nodes_.size() - 1);
  }

  void skip_extended(const Flags& flags) {
    while (flags.extended && !at_end()) {
      const char c = p_[at_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')
        ++at_;
      else if (c == '#')
        while (!at_end() && p_[at_] != '\n')
          ++at_;
      else
        return;
    }
  }

  int alternation(Flags flags) {
    Node alt = of(Node::Alternation);
    alt.children.push_back(sequence(flags));
    while (!at_end() && p_[at_] == '|') {
      ++at_;
      alt.children.push_back(sequence(flags));
    }
    return add(std::move(alt));
  }

  int sequence(Flags& flags) {
    Node seq = of(Node::Sequence);
    while (true) {
      skip_extended(flags);
      if (at_end() || peek() == '|' || peek() == ')')
        return add(std::move(seq));
      // An isolated option group takes the rest of the enclosing group.
      if (p_.substr(at_).starts_with("(?") && isolated_options(flags)) {
        seq.children.push_back(alternation(flags));
        return add(std::move(seq));
      }
      seq.children.push_back(quantified(flags, element(flags)));
    }
  }

  // "(?x-x)" and the like at the reading position: reads it and sets the flags.
  bool isolated_options(Flags& flags) {
    std::size_t i = at_ + 2;
    Flags changed = flags;
    bool on = true;
    for (; i < p_.size() && p_[i] != ')'; ++i) {
      const char c = p_[i];
      if (c == '-') on = false;
      else if (c == 'x') changed.extended = on;
      else if (c == 'm') {}
      else if (c == 'i' && !on) {}
      else return false;
    }
    if (i >= p_.size() || i == at_ + 2)
      return false;
    at_ = i + 1;
    flags = changed;
    return true;
  }

  int quantified(const Flags& flags, int element) {
    while (true) {
      skip_extended(flags);
      const char c = peek();
      Node repeat = of(Node::Repeat);
      if (c == '*' || c == '+' || c == '?') {
        ++at_;
        repeat.min = c == '+' ? 1 : 0;
        repeat.max = c == '?' ? 1 : -1;
        const std::size_t after = at_;
        skip_extended(flags);
        if (peek() == '?' || peek() == '+')
          ++at_;  // lazy or already possessive
        else if (nodes_[static_cast<std::size_t>(element)].kind == Node::Char && nodes_[static_cast<std::size_t>(element)].single)
          repeat.possessive_at = after;
      } else if (c == '{') {
        if (!interval(repeat))
          return element;  // a plain brace
        skip_extended(flags);
        if (peek() == '?')
          ++at_;
      } else {
        return element;
      }
      if (nodes_[static_cast<std::size_t>(element)].kind == Node::Repeat)
        nodes_[static_cast<std::size_t>(element)].possessive_at.reset();  // repeated again
      repeat.children.push_back(element);
      element = add(std::move(repeat));
    }
  }

  bool interval(Node& repeat) {
    std::size_t i = at_ + 1;
    auto digits = [&](int& value) {
      const std::size_t start = i;
      value = 0;
      while (i < p_.size() && p_[i] >= '0' && p_[i] <= '9' && i - start < 6)
        value = value * 10 + (p_[i++] - '0');
      return i > start;
    };
    int low = 0;
    int high = 0;
    const bool has_low = digits(low);
    bool has_high = has_low;
    high = low;
    if (i < p_.size() && p_[i] == ',') {
      ++i;
      has_high = digits(high);
      if (!has_high)
        high = -1;
    }
    if (i >= p_.size() || p_[i] != '}' || (!has_low && high < 0))
      return false;
    at_ = i + 1;
    repeat.min = has_low ? low : 0;
    repeat.max = high;
    return true;
  }

  int element(Flags& flags) {
    const char c = next();
    switch (c) {
      case '(':
        return group(flags);
      case '[': {
        Node node = of(Node::Char);
        node.chars = char_class().some;
        return add(std::move(node));
      }
      case '.': {
        Node node = of(Node::Char);
        node.chars = Chars::all();
        return add(std::move(node));
      }
      case '^':
        return anchor(Chars::all());
      case '$':
        return anchor(Chars::one('\n'));
      case '\\':
        return escape();
      case '*':
      case '+':
      case '?':
      case ')':
        throw CannotTell{};
      default: {
        --at_;
        Node node = of(Node::Char);
        const char32_t cp = code_point();
        add_range(node.chars, cp, cp);
        return add(std::move(node));
      }
    }
  }

  int anchor(const Chars& follows) {
    Node node = of(Node::Anchor);
    node.chars = follows;
    return add(std::move(node));
  }

  int group(Flags& flags) {
    Node node = of(Node::Group);
    if (peek() != '?') {
      node.group = Node::Capture;
      return capture(std::move(node), flags, "");
    }
    ++at_;
    const char kind = next();
    switch (kind) {
      case ':': node.group = Node::Plain; break;
      case '>': node.group = Node::Atomic; break;
      case '=': node.group = Node::Ahead; break;
      case '!': node.group = Node::NotAhead; break;
      case '#':
        while (next() != ')') {
        }
        return anchor(Chars::all());
      case '<':
      case '\'':
        if (kind == '<' && (peek() == '=' || peek() == '!')) {
          ++at_;
          node.group = Node::Behind;
          break;
        } else {
          const char close = kind == '<' ? '>' : '\'';
          std::string name;
          for (char n = next(); n != close; n = next())
            name += n;
          if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
            throw CannotTell{};
          node.group = Node::Capture;
          return capture(std::move(node), flags, name);
        }
      default: {
        // (?imx-imx:...) applies to its own content only.
        --at_;
        Flags changed = flags;
        bool on = true;
        for (char c = next(); c != ':'; c = next()) {
          if (c == '-') on = false;
          else if (c == 'x') changed.extended = on;
          else if (c == 'm') {}
          else if (c == 'i' && !on) {}
          else throw CannotTell{};
        }
        node.group = Node::Plain;
        node.children.push_back(alternation(changed));
        expect(')');
        return add(std::move(node));
      }
    }
    node.children.push_back(alternation(flags));
    expect(')');
    return add(std::move(node));
  }

  int capture(Node node, Flags& flags, const std::string& name) {
    // The group's node is only known once its content is read: reserve its
    // number and name now, in the order the groups open.
    const std::size_t number = captures_.size();
    captures_.push_back(-1);
    if (!name.empty() && !names_.emplace(name, -1).second)
      throw CannotTell{};  // a name given twice cannot be called
    node.children.push_back(alternation(flags));
    expect(')');
    const int index = add(std::move(node));
    captures_[number] = index;
    if (!name.empty())
      names_[name] = index;
    return index;
  }

  int escape() {
    const char c = next();
    Node node = of(Node::Char);
    switch (c) {
      case 'w': case 'W': case 'd': case 'D': case 's': case 'S': case 'h': case 'H':
        node.chars = shorthand(c).some;
        return add(std::move(node));
      case 'b': case 'B': case 'A': case 'G': case 'K': case 'y': case 'Y':
        return anchor(Chars::all());
      case 'z':
        return anchor({});
      case 'Z':
        return anchor(Chars::one('\n'));
      case 'p': case 'P':
        skip_braces();
        node.chars = Chars::all();
        return add(std::move(node));
      case 'N': case 'O':
        node.chars = Chars::all();
        return add(std::move(node));
      case 'X': case 'R':
        node.chars = Chars::all();
        node.single = false;
        return add(std::move(node));
      case 'k':
        skip_name();
        return add(of(Node::Backref));
      case 'g': {
        Node call = of(Node::Call);
        call.target = skip_name();
        return add(std::move(call));
      }
      default:
        if (c >= '1' && c <= '9') {
          while (peek() >= '0' && peek() <= '9')
            ++at_;
          return add(of(Node::Backref));
        }
        --at_;
        const char32_t cp = escaped_code_point();
        add_range(node.chars, cp, cp);
        return add(std::move(node));
    }
  }

  std::string skip_name() {
    const char open = next();
    if (open != '<' && open != '\'')
      throw CannotTell{};
    const char close = open == '<' ? '>' : '\'';
    std::string name;
    for (char c = next(); c != close; c = next())
      name += c;
    if (name.empty() || name[0] == '-' || name[0] == '+')
      throw CannotTell{};
    return name;
  }

  void skip_braces() {
    if (peek() != '{')
      throw CannotTell{};
    while (next() != '}') {
    }
  }

  char32_t code_point() {
    const std::optional<char32_t> c = read_code_point(p_, at_);
    if (!c)
      throw CannotTell{};
    return *c;
  }


  // The one character an escape that stands for one character means (after the backslash).
  char32_t escaped_code_point() {
    const std::optional<char32_t> c = read_escaped_code_point(p_, at_);
    if (!c)
      throw CannotTell{};
    return *c;
  }


  Members char_class() {
    const bool negated = peek() == '^';
    if (negated)
      ++at_;
    Members members;
    for (bool first = true;; first = false) {
      const char c = next();
      if (c == ']' && !first)
        break;
      if (c == '[' && peek() == ':') {
        ++at_;
        const bool posix_negated = peek() == '^';
        if (posix_negated)
          ++at_;
        const std::size_t end = p_.find(":]", at_);
        if (end == std::string_view::npos)
          throw CannotTell{};
        Members set = posix(p_.substr(at_, end - at_));
        at_ = end + 2;
        unite(members, posix_negated ? complement(set) : set);
        continue;
      }
      if (c == '[') {
        unite(members, char_class());
        continue;
      }
      if (c == '&' && peek() == '&')
        throw CannotTell{};
      if (c == '\\') {
        const char e = peek();
        if (e == 'w' || e == 'W' || e == 'd' || e == 'D' || e == 's' || e == 'S' || e == 'h' || e == 'H') {
          ++at_;
          unite(members, shorthand(e));
          continue;
        }
        if (e == 'p' || e == 'P') {
          ++at_;
          skip_braces();
          Members any;
          any.some = Chars::all();
          any.inexact = true;
          unite(members, any);
          continue;
        }
      }
      --at_;
      const std::optional<std::pair<char32_t, char32_t>> range = read_class_range(p_, at_);
      if (!range)
        throw CannotTell{};
      const auto [low, high] = *range;
      add_range(members.some, low, high);
    }
    if (!negated)
      return members;
    if (members.inexact)
      throw CannotTell{};
    return complement(members);
  }

  static void unite(Members& into, const Members& other) {
    into.some |= other.some;
    into.whole_high |= other.whole_high;
    into.inexact = into.inexact || other.inexact;
  }

  std::string_view p_;
  std::size_t at_ = 0;
  std::vector<Node> nodes_;
  std::vector<int> captures_;        // node of each numbered group
  std::map<std::string, int> names_;  // node of each named group
  int root_ = -1;
};

// What may come next, worked out over the tree. Each node is summed up once
// by what a match of it can begin with when it takes a character (`head`)
// and what may stand next where it takes none (`through`; nothing when it
// always takes one), so that what may be at a position for node n followed
// by whatever `rest` admits is head | (through & rest). `visit` hands each
// node what may follow it and marks the repeats that nothing following can
// share a character with.
class Follows {
 public:
  explicit Follows(const std::vector<Node>& nodes)
      : nodes_(nodes), summaries_(nodes.size()), summing_(nodes.size()), group_follow_(nodes.size()) {}

  std::vector<std::size_t> possessive_places(int root) {
    // What follows a called group's end is what follows each of its uses,
    // the calls inside it included: grow it until it stays the same.
    for (int round = 0;; ++round) {
      if (round == 32)
        throw CannotTell{};
      places_.clear();
      const std::vector<Chars> before = group_follow_;
      visit(root, Chars::all());
      if (group_follow_ == before)
        return places_;
    }
  }

 private:
  struct Summary {
    Chars head;
    Chars through;
  };

  const Node& at(int n) const { return nodes_[static_cast<std::size_t>(n)]; }

  Chars first(int n, const Chars& rest) {
    const Summary& s = summary(n);
    return s.head | (s.through & rest);
  }

  const Summary& summary(int n) {
    std::optional<Summary>& memo = summaries_[static_cast<std::size_t>(n)];
    if (memo)
      return *memo;
    if (summing_[static_cast<std::size_t>(n)]) {
      // A group reached again through its own calls: anything.
      static const Summary anything{Chars::all(), Chars::all()};
      return anything;
    }
    summing_[static_cast<std::size_t>(n)] = true;
    const Summary made = sum_up(at(n));
    summing_[static_cast<std::size_t>(n)] = false;
    return memo.emplace(made);
  }

  Summary sum_up(const Node& node) {
    switch (node.kind) {
      case Node::Char:
        return {node.chars, {}};
      case Node::Sequence: {
        Summary out{{}, Chars::all()};
        for (int child : node.children) {
          const Summary& c = summary(child);
          out.head |= out.through & c.head;
          out.through = out.through & c.through;
        }
        return out;
      }
      case Node::Alternation: {
        Summary out;
        for (int child : node.children) {
          const Summary& c = summary(child);
          out.head |= c.head;
          out.through |= c.through;
        }
        return out;
      }
      case Node::Group:
        switch (node.group) {
          case Node::Ahead: return {{}, first(node.children[0], Chars::all())};
          case Node::NotAhead:
          case Node::Behind: return {{}, Chars::all()};
          default: return summary(node.children[0]);
        }
      case Node::Repeat: {
        if (node.max == 0)
          return {{}, Chars::all()};
        Summary out = summary(node.children[0]);
        if (node.max != 1)
          out.head |= out.through & (out.head | out.through);  // a second round after an empty one
        if (node.min == 0)
          out.through = Chars::all();
        return out;
      }
      case Node::Anchor:
        return {{}, node.chars};
      case Node::Call:
        return summary(node.called);
      case Node::Backref:
        return {Chars::all(), Chars::all()};
    }
    return {Chars::all(), Chars::all()};
  }

  void visit(int n, const Chars& follow) {
    const Node& node = at(n);
    switch (node.kind) {
      case Node::Sequence: {
        std::vector<Chars> after(node.children.size() + 1);
        after.back() = follow;
        for (std::size_t i = node.children.size(); i-- > 0;)
          after[i] = first(node.children[i], after[i + 1]);
        for (std::size_t i = 0; i < node.children.size(); ++i)
          visit(node.children[i], after[i + 1]);
        return;
      }
      case Node::Alternation:
        for (int child : node.children)
          visit(child, follow);
        return;
      case Node::Group:
        switch (node.group) {
          case Node::Capture:
            // A group that is called also ends where its calls go on.
            group_follow_[static_cast<std::size_t>(n)] |= follow;
            visit(node.children[0], Chars(group_follow_[static_cast<std::size_t>(n)]));
            return;
          case Node::Plain:
            visit(node.children[0], follow);
            return;
          case Node::Behind:
            // Nothing inside changes, but the groups it calls end here too.
            ++behind_;
            visit(node.children[0], Chars::all());
            --behind_;
            return;
          default:
            // What lies after an atomic group or a lookahead cannot undo
            // its choices: its end is a match of its own.
            visit(node.children[0], Chars::all());
            return;
        }
      case Node::Repeat: {
        const int child = node.children[0];
        if (node.possessive_at && behind_ == 0 && !at(child).chars.meets(follow))
          places_.push_back(*node.possessive_at);
        Chars again = follow;
        if (node.max != 1)
          again |= first(child, Chars::all());
        visit(child, again);
        return;
      }
      case Node::Call:
        group_follow_[static_cast<std::size_t>(node.called)] |= follow;
        return;
      default:
        return;
    }
  }

  const std::vector<Node>& nodes_;
  std::vector<std::optional<Summary>> summaries_;
  std::vector<bool> summing_;
  std::vector<Chars> group_follow_;
  std::vector<std::size_t> places_;
  int behind_ = 0;
};

}  // namespace

std::string possessive_repeats(std::string_view pattern) {
  std::vector<std::size_t> places;
  try {
    Reader reader(pattern);
    const std::vector<Node> nodes = reader.read();
    places = Follows(nodes).possessive_places(reader.root());
  } catch (const CannotTell&) {
    return std::string(pattern);
  }
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  std::string out;
  out.reserve(pattern.size() + places.size());
  std::size_t copied = 0;
  for (const std::size_t at : places) {
    out.append(pattern.substr(copied, at - copied));
    out += '+';
    copied = at;
  }
  out.append(pattern.substr(copied));
  return out;
}

}  // namespace quillnest::render
