#include "alternation_prefixes.hpp"

#include <algorithm>
#include <optional>
#include <vector>

namespace quillnest::render {
namespace {

// Fewer alternatives than this gain too little to be worth the nesting.
constexpr std::size_t kMinWords = 4;

struct Flags {
  bool ignore_case = false;
  bool extended = false;
  bool unknown = false;  // an option this rewriting does not follow
};

// The smallest piece of a word that may be split from its neighbours: one
// character, or ignoring case a run like "ss" or "fi" that a single
// character (ß, the ligatures) can match as a whole. Anything else in an
// alternative (a group, a class, a quantified piece) is opaque: it may
// match in more than one way, so no prefix is shared across it.
struct Unit {
  std::string spelling;  // as written in the pattern
  std::string key;       // what it matches, letters in lower case when ignoring case
  bool opaque = false;
};
using Word = std::vector<Unit>;

struct Suffix {
  const Word* word;
  std::size_t from;
  bool empty() const { return from >= word->size(); }
  const Unit& unit(std::size_t i) const { return (*word)[from + i]; }
  std::size_t size() const { return word->size() - from; }
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool is_letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Characters that stand for themselves unescaped (outside extended mode).
bool is_plain(char c) {
  if (is_letter_or_digit(c))
    return true;
  switch (c) {
    case '_': case '-': case '!': case '"': case '#': case '%': case '&': case '\'': case ',': case '/':
    case ':': case ';': case '<': case '=': case '>': case '@': case '`': case '~': case ' ':
      return true;
    default:
      return false;
  }
}

// Punctuation that a backslash makes literal.
bool is_escapable(char c) {
  switch (c) {
    case '.': case '-': case '+': case '*': case '?': case '(': case ')': case '[': case ']': case '{': case '}':
    case '|': case '\\': case '^': case '$': case '/': case '#': case ':': case '=': case '!': case '@': case ',':
    case ';': case '&': case '%': case '~': case '\'': case '"': case ' ': case '<': case '>': case '`': case '_':
      return true;
    default:
      return false;
  }
}

bool folds_as_pair(char a, char b) {
  const char x = lower(a);
  const char y = lower(b);
  return (x == 's' && (y == 's' || y == 't')) || (x == 'f' && (y == 'f' || y == 'i' || y == 'l'));
}

std::string spell(const Suffix& suffix, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i)
    out += suffix.unit(i).spelling;
  return out;
}

// The alternatives in their order. An empty suffix matches at once, and an
// opaque one may match anything, so neither may change places with
// anything; between such barriers, suffixes that begin with different
// characters never both match at one position, so each first character's
// suffixes can be gathered where the first of them stood. Within a
// gathering their order stays as it was. With `in_place`, as when opaque
// pieces may hold numbered groups, only neighbours are gathered, which
// keeps every alternative where it was.
std::string emit(const std::vector<Suffix>& suffixes, bool in_place) {
  std::string out;
  bool first_alternative = true;
  auto separate = [&] {
    if (!first_alternative)
      out += '|';
    first_alternative = false;
  };
  auto is_barrier = [](const Suffix& s) { return s.empty() || s.unit(0).opaque; };
  std::size_t i = 0;
  while (i < suffixes.size()) {
    if (is_barrier(suffixes[i])) {
      separate();
      out += spell(suffixes[i], suffixes[i].size());
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < suffixes.size() && !is_barrier(suffixes[end]))
      ++end;
    std::vector<bool> taken(end - i, false);
    for (std::size_t a = i; a < end; ++a) {
      if (taken[a - i])
        continue;
      const char first = suffixes[a].unit(0).key[0];
      std::vector<Suffix> group;
      for (std::size_t b = a; b < end; ++b) {
        if (suffixes[b].unit(0).key[0] != first) {
          if (in_place)
            break;
          continue;
        }
        if (!taken[b - i]) {
          taken[b - i] = true;
          group.push_back(suffixes[b]);
        }
      }
      std::size_t common = 0;
      if (group.size() > 1) {
        while (true) {
          bool same = true;
          for (const Suffix& s : group)
            same = same && common < s.size() && !s.unit(common).opaque &&
                   s.unit(common).key == group[0].unit(common).key;
          if (!same)
            break;
          ++common;
        }
      }
      if (group.size() == 1 || common == 0) {
        for (const Suffix& s : group) {
          separate();
          out += spell(s, s.size());
        }
        continue;
      }
      std::vector<Suffix> rest;
      for (const Suffix& s : group)
        rest.push_back({s.word, s.from + common});
      separate();
      out += spell(group[0], common) + "(?:" + emit(rest, in_place) + ")";
    }
    i = end;
  }
  return out;
}

class Rewriter {
 public:
  Rewriter(std::string_view pattern, bool ascii_text) : p_(pattern), ascii_text_(ascii_text) {}

  std::string run() {
    std::string out;
    body(Flags{}, out);
    while (at_ < p_.size())  // an unbalanced ")": the rest as it stands
      out += p_[at_++];
    return out;
  }

 private:
  bool at_end() const { return at_ >= p_.size(); }

  // A group's content, up to its closing parenthesis (left unread).
  void body(Flags flags, std::string& out) {
    const std::size_t start = at_;
    bool has_opaque = false;
    if (std::optional<std::vector<Word>> words = plain_words(flags, has_opaque); words && words->size() >= kMinWords) {
      std::vector<Suffix> suffixes;
      for (const Word& word : *words)
        suffixes.push_back({&word, 0});
      out += emit(suffixes, has_opaque);
      return;
    }
    at_ = start;
    while (!at_end() && p_[at_] != ')') {
      const char c = p_[at_];
      if (c == '\\') {
        out += p_.substr(at_, 2);
        at_ += 2;
      } else if (c == '[') {
        copy_class(out);
      } else if (c == '(') {
        if (group(flags, out))
          return;  // an isolated option took the rest of the group
      } else if (c == '#' && flags.extended) {
        while (!at_end() && p_[at_] != '\n')
          out += p_[at_++];
      } else {
        out += p_[at_++];
      }
    }
  }

  // Copies one group; true when it was an isolated option, which has then
  // also copied the rest of the enclosing group.
  bool group(Flags flags, std::string& out) {
    const std::string_view rest = p_.substr(at_);
    std::size_t prefix = 1;
    if (rest.starts_with("(?#")) {
      copy_verbatim_group(out);
      return false;
    }
    if (rest.starts_with("(?:") || rest.starts_with("(?>") || rest.starts_with("(?=") || rest.starts_with("(?!")) {
      prefix = 3;
    } else if (rest.starts_with("(?<=") || rest.starts_with("(?<!")) {
      prefix = 4;
    } else if (rest.starts_with("(?<") || rest.starts_with("(?'")) {
      const std::size_t close = rest.find(rest[2] == '<' ? '>' : '\'', 3);
      if (close == std::string_view::npos) {
        copy_verbatim_group(out);
        return false;
      }
      prefix = close + 1;
    } else if (rest.starts_with("(?")) {
      std::size_t i = 2;
      bool on = true;
      Flags changed = flags;
      for (; i < rest.size() && rest[i] != ':' && rest[i] != ')'; ++i) {
        switch (rest[i]) {
          case '-': on = false; break;
          case 'i': changed.ignore_case = on; break;
          case 'x': changed.extended = on; break;
          case 'm': break;
          default: changed.unknown = true; break;
        }
      }
      if (i >= rest.size() || changed.unknown) {
        copy_verbatim_group(out);
        return false;
      }
      out += rest.substr(0, i + 1);
      at_ += i + 1;
      if (rest[i] == ')') {
        body(changed, out);
        return true;
      }
      flags = changed;
      prefix = 0;
    }
    out += rest.substr(0, prefix);
    at_ += prefix;
    body(flags, out);
    if (!at_end())
      out += p_[at_++];
    return false;
  }

  void copy_class(std::string& out) {
    const std::size_t start = at_++;
    if (!at_end() && p_[at_] == '^')
      ++at_;
    if (!at_end() && p_[at_] == ']')
      ++at_;
    int depth = 1;
    while (!at_end() && depth > 0) {
      const char c = p_[at_];
      if (c == '\\')
        ++at_;
      else if (c == '[')
        ++depth;
      else if (c == ']')
        --depth;
      ++at_;
    }
    at_ = std::min(at_, p_.size());
    out += p_.substr(start, at_ - start);
  }

  void copy_verbatim_group(std::string& out) {
    const std::size_t start = at_++;
    int depth = 1;
    while (!at_end() && depth > 0) {
      const char c = p_[at_];
      if (c == '\\') {
        at_ += 2;
        continue;
      }
      if (c == '[') {
        std::string ignored;
        copy_class(ignored);
        continue;
      }
      if (c == '(')
        ++depth;
      else if (c == ')')
        --depth;
      ++at_;
    }
    at_ = std::min(at_, p_.size());
    out += p_.substr(start, at_ - start);
  }

  // The content as words between bars, when it is plain characters and
  // pieces this rewriting can copy as they stand.
  std::optional<std::vector<Word>> plain_words(const Flags& flags, bool& has_opaque) {
    if (flags.extended || flags.unknown)
      return std::nullopt;
    std::vector<Word> words(1);
    while (!at_end() && p_[at_] != ')') {
      const char c = p_[at_];
      if (c == '|') {
        words.emplace_back();
        ++at_;
        continue;
      }
      if (c == '?' && optional_last_unit(words))
        continue;
      if (c == '?' || c == '*' || c == '+' || c == '{') {
        if (!quantify_last_unit(words.back()))
          return std::nullopt;
        has_opaque = true;
        continue;
      }
      if (std::optional<std::string> piece = opaque_piece()) {
        words.back().push_back({*piece, *piece, true});
        has_opaque = true;
        continue;
      }
      std::string spelling;
      char character = c;
      if (c == '\\' && at_ + 1 < p_.size() && is_escapable(p_[at_ + 1])) {
        character = p_[at_ + 1];
        spelling = p_.substr(at_, 2);
      } else if (is_plain(c)) {
        spelling = std::string(1, c);
      } else {
        return std::nullopt;
      }
      at_ += spelling.size();
      const char key = flags.ignore_case ? lower(character) : character;
      Word& word = words.back();
      if (flags.ignore_case && !ascii_text_ && !word.empty() && !word.back().opaque &&
          folds_as_pair(word.back().key.back(), key)) {
        word.back().spelling += spelling;
        word.back().key += key;
      } else {
        word.push_back({spelling, std::string(1, key)});
      }
    }
    return words;
  }

  // A group, a class, "." or an escape such as "\s", copied as it stands.
  // Escapes whose length this does not know leave the alternation alone.
  std::optional<std::string> opaque_piece() {
    const char c = p_[at_];
    const std::size_t start = at_;
    std::string piece;
    if (c == '(') {
      // An isolated option such as "(?i)" reaches past the alternative.
      const std::size_t stop = p_.find_first_of(":)=!<>#~'", at_ + 1);
      if (p_.substr(at_).starts_with("(?") && (stop == std::string_view::npos || p_[stop] == ')'))
        return std::nullopt;
      copy_verbatim_group(piece);
    } else if (c == '[') {
      copy_class(piece);
    } else if (c == '.' || c == '^' || c == '$') {
      piece = p_.substr(at_++, 1);
    } else if (c == '\\' && at_ + 1 < p_.size() &&
               std::string_view("sSdDwWhHbBAzZGnrtfv").find(p_[at_ + 1]) != std::string_view::npos) {
      piece = p_.substr(at_, 2);
      at_ += 2;
    } else {
      return std::nullopt;
    }
    if (piece.empty() || (c == '(' && piece.back() != ')') || (c == '[' && piece.back() != ']')) {
      at_ = start;
      return std::nullopt;
    }
    return piece;
  }

  // A quantifier on the last piece of a word makes that piece opaque.
  bool quantify_last_unit(Word& word) {
    if (word.empty() || (!word.back().opaque && word.back().key.size() != 1))
      return false;
    const std::size_t start = at_;
    if (p_[at_] == '{') {
      // Only a well-formed interval; otherwise "{" is a character.
      const std::size_t close = p_.find('}', at_);
      if (close == std::string_view::npos || close == at_ + 1 ||
          p_.substr(at_ + 1, close - at_ - 1).find_first_not_of("0123456789,") != std::string_view::npos)
        return false;
      at_ = close + 1;
    } else {
      ++at_;
    }
    if (!at_end() && (p_[at_] == '?' || p_[at_] == '+'))
      ++at_;
    Unit& unit = word.back();
    unit.spelling += p_.substr(start, at_ - start);
    unit.key = unit.spelling;
    unit.opaque = true;
    return true;
  }

  // A word's last character made optional ("NAMES??") is the word with and
  // without it, in the order the quantifier tries them. Anywhere else in a
  // word, or on a pair of characters that fold together, it is not a plain
  // word.
  bool optional_last_unit(std::vector<Word>& words) {
    const bool lazy = at_ + 1 < p_.size() && p_[at_ + 1] == '?';
    const std::size_t next = at_ + (lazy ? 2 : 1);
    if (next < p_.size() && p_[next] != '|' && p_[next] != ')')
      return false;
    Word& word = words.back();
    // Copying an opaque piece would copy the groups it numbers.
    if (word.empty() || word.back().key.size() != 1 ||
        std::any_of(word.begin(), word.end(), [](const Unit& u) { return u.opaque; }))
      return false;
    Word shorter(word.begin(), word.end() - 1);
    if (lazy) {
      Word full = std::move(word);
      words.back() = std::move(shorter);
      words.push_back(std::move(full));
    } else {
      words.push_back(std::move(shorter));
    }
    at_ = next;
    return true;
  }

  std::string_view p_;
  // Searched on ASCII text only, where no pair of letters folds together.
  bool ascii_text_ = false;
  std::size_t at_ = 0;
};

}  // namespace

std::string factor_word_alternations(std::string_view pattern, bool ascii_text) {
  return Rewriter(pattern, ascii_text).run();
}

}  // namespace quillnest::render
