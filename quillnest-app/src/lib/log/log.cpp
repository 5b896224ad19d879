#include "log/log.hpp"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace quillnest::log {

namespace {

std::optional<Level> parse_level(std::string_view s) {
  std::string lower;
  for (char c : s) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "off") return Level::Off;
  if (lower == "error") return Level::Error;
  if (lower == "warn") return Level::Warn;
  if (lower == "info") return Level::Info;
  if (lower == "debug") return Level::Debug;
  if (lower == "trace") return Level::Trace;
  return std::nullopt;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

const char* level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN ";
    case Level::Info: return "INFO ";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
    case Level::Off: break;
  }
  return "OFF  ";
}

const char* level_color(Level level) {
  switch (level) {
    case Level::Error: return "\x1b[31m";
    case Level::Warn: return "\x1b[33m";
    case Level::Info: return "\x1b[32m";
    case Level::Debug: return "\x1b[34m";
    default: return "\x1b[36m";
  }
}

struct Logger {
  Filter filter;
  bool color;
  Sink sink;
  std::mutex write_lock;
};

// Installed once and never freed: threads may log until the process ends.
std::atomic<Logger*> g_logger{nullptr};

}  // namespace

void Filter::set(std::optional<std::string> target, Level level) {
  for (Directive& d : directives) {
    if (d.target == target) {
      d.level = level;
      return;
    }
  }
  directives.push_back({std::move(target), level});
}

Level Filter::level_for(std::string_view target) const {
  const Directive* best = nullptr;
  for (const Directive& d : directives) {
    if (!d.target) {
      if (!best) best = &d;
      continue;
    }
    if (target.substr(0, d.target->size()) != *d.target) continue;
    if (!best || !best->target || best->target->size() < d.target->size()) best = &d;
  }
  return best ? best->level : Level::Off;
}

bool Filter::passes(Level level, std::string_view target, std::string_view message) const {
  if (level == Level::Off || level > level_for(target)) return false;
  if (pattern && !std::regex_search(message.begin(), message.end(), *pattern)) return false;
  return true;
}

void apply_directives(Filter& filter, std::string_view list, std::vector<std::string>& warnings) {
  std::string_view mods = list;
  std::optional<std::string_view> regex_part;
  if (size_t slash = list.find('/'); slash != std::string_view::npos) {
    mods = list.substr(0, slash);
    regex_part = list.substr(slash + 1);
  }
  while (!mods.empty()) {
    size_t comma = mods.find(',');
    std::string_view part = trim(mods.substr(0, comma));
    mods = comma == std::string_view::npos ? std::string_view() : mods.substr(comma + 1);
    if (part.empty()) continue;
    size_t eq = part.find('=');
    if (eq == std::string_view::npos) {
      if (auto level = parse_level(part))
        filter.set(std::nullopt, *level);
      else
        filter.set(std::string(part), Level::Trace);  // a bare target enables all of it
      continue;
    }
    std::string_view name = trim(part.substr(0, eq));
    std::string_view level_text = trim(part.substr(eq + 1));
    auto level = parse_level(level_text);
    if (name.empty() || level_text.find('=') != std::string_view::npos || !level) {
      warnings.push_back("invalid logging spec '" + std::string(part) + "'");
      continue;
    }
    filter.set(std::string(name), *level);
  }
  if (regex_part) {
    try {
      filter.pattern.emplace(std::string(*regex_part));
    } catch (const std::regex_error& e) {
      warnings.push_back("invalid regex filter - " + std::string(e.what()));
    }
  }
}

std::string format_line(std::time_t when, Level level, std::string_view target, std::string_view message,
                        bool color) {
  std::tm tm{};
  gmtime_r(&when, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
  std::string line;
  line.reserve(message.size() + target.size() + 40);
  line += color ? "\x1b[2m[\x1b[0m" : "[";
  line += stamp;
  line += ' ';
  if (color) line += level_color(level);
  line += level_name(level);
  if (color) line += "\x1b[0m";
  line += ' ';
  line += target;
  line += color ? "\x1b[2m]\x1b[0m " : "] ";
  for (char c : message) {
    line += c;
    if (c == '\n') line += "    ";
  }
  line += '\n';
  return line;
}

void install(Filter filter, bool color, Sink sink) {
  // A replaced logger stays alive: another thread may still be writing
  // through it. Kept reachable so that leak checkers see it as owned.
  static std::mutex retired_lock;
  static auto* retired = new std::vector<Logger*>();
  auto* logger = new Logger{std::move(filter), color, std::move(sink), {}};
  std::lock_guard guard(retired_lock);
  if (Logger* old = g_logger.exchange(logger, std::memory_order_acq_rel)) retired->push_back(old);
}

bool enabled(Level level, std::string_view target) {
  Logger* logger = g_logger.load(std::memory_order_acquire);
  return logger && level != Level::Off && level <= logger->filter.level_for(target);
}

void write(Level level, std::string_view target, std::string_view message) {
  Logger* logger = g_logger.load(std::memory_order_acquire);
  if (!logger || !logger->filter.passes(level, target, message)) return;
  std::string line = format_line(std::time(nullptr), level, target, message, logger->color);
  std::lock_guard lock(logger->write_lock);
  logger->sink(line);
}

}  // namespace quillnest::log
