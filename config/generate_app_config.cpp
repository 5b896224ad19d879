// Build tool: turns app.json and the capability files into the embedded
// configuration source (constant data, nothing read at run time).
//   generate_app_config <app.json> <capabilities.json> <cdn-origin> <icon.rgba or -> <out.cpp>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

using nlohmann::json;

static std::string literal(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

static json read_json(const char* path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(std::string("cannot read ") + path);
  return json::parse(in);
}

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: generate_app_config app.json capabilities.json cdn-origin icon.rgba|- out.cpp\n";
    return 2;
  }
  try {
    json app = read_json(argv[1]);
    json caps = read_json(argv[2]);
    std::string cdn = argv[3];

    std::string csp;
    for (const auto& directive : app["security"]["csp"]) {
      if (!csp.empty()) csp += "; ";
      csp += directive[0].get<std::string>();
      for (const auto& src : directive[1]) {
        std::string s = src.get<std::string>();
        if (s == "$CDN") {
          if (cdn.empty()) continue;
          s = cdn;
        }
        csp += " " + s;
      }
    }

    std::vector<std::string> granted;
    for (auto& [group, commands] : caps["commands"].items())
      for (const auto& c : commands) granted.push_back("plugin:" + group + "|" + c.get<std::string>());
    std::sort(granted.begin(), granted.end());

    std::vector<unsigned char> icon;
    if (std::string(argv[4]) != "-") {
      std::ifstream in(argv[4], std::ios::binary);
      icon.assign(std::istreambuf_iterator<char>(in), {});
      if (icon.size() != 32 * 32 * 4) throw std::runtime_error("window icon must be 32x32 RGBA");
    }

    std::ostringstream out;
    out << "// Generated from config/ at build time. Do not edit.\n"
        << "#include \"config/app_config.hpp\"\n\nnamespace quillnest::config {\nnamespace {\n\n";
    out << "constexpr WindowConfig kWindows[] = {\n";
    for (const auto& w : app["windows"]) {
      out << "    {" << literal(w["label"]) << ", " << literal(w["url"]) << ", " << literal(w["title"]) << ", "
          << w["width"].get<int>() << ", " << w["height"].get<int>() << ", " << w["minWidth"].get<int>() << ", "
          << w["minHeight"].get<int>() << ", " << (w["resizable"].get<bool>() ? "true" : "false") << ", "
          << (w["decorations"].get<bool>() ? "true" : "false") << ", "
          << (w["dragDropEnabled"].get<bool>() ? "true" : "false") << "},\n";
    }
    out << "};\n\nconstexpr std::string_view kGranted[] = {\n";
    for (const auto& g : granted) out << "    " << literal(g) << ",\n";
    out << "};\n\nconstexpr std::uint8_t kIcon[] = {";
    for (size_t i = 0; i < icon.size(); ++i) out << (i % 24 ? "" : "\n    ") << int(icon[i]) << ",";
    if (icon.empty()) out << "0";
    out << "\n};\n\n}  // namespace\n\n";
    out << "const AppConfig& build_app_config() {\n  static const AppConfig config{\n"
        << "      " << literal(app["productName"]) << ",\n"
        << "      " << literal(app["version"]) << ",\n"
        << "      " << literal(app["identifier"]) << ",\n"
        << "      " << literal(app["packageName"]) << ",\n"
        << "      kWindows,\n"
        << "      " << literal(csp) << ",\n"
        << "      " << literal(cdn) << ",\n"
        << "      " << literal(app["devServerUrl"]) << ",\n"
        << "      kGranted,\n"
        << "      " << literal(caps["windows"][0]) << ",\n"
        << "      std::span<const std::uint8_t>(kIcon, " << icon.size() << "),\n"
        << "  };\n  return config;\n}\n\n}  // namespace quillnest::config\n";

    std::ofstream file(argv[5]);
    file << out.str();
    if (!file) throw std::runtime_error("cannot write output");
  } catch (const std::exception& e) {
    std::cerr << "generate_app_config: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
