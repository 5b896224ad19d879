#include "convert/legacy/office_process.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "convert/convert_error.hpp"
#include "convert/legacy/child_process.hpp"

namespace quillnest::convert {

namespace fs = std::filesystem;

namespace {

// LibreOffice asks for a restart after it set up a new profile.
constexpr int kRestartRequested = 81;

// The profile's settings: the graphics self-test of a first start and the
// restart after it are skipped (the profile counts as one this version
// has seen), and no macro of a document ever runs.
constexpr std::string_view kSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\">"
    "<value>999.9</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop oor:name=\"MacroSecurityLevel\" "
    "oor:op=\"fuse\"><value>3</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop oor:name=\"DisableMacrosExecution\" "
    "oor:op=\"fuse\"><value>true</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop oor:name=\"BlockUntrustedRefererLinks\" "
    "oor:op=\"fuse\"><value>true</value></prop></item>\n"
    "</oor:items>\n";

// A folder of our own under the temporary folder, removed with everything in it.
class PrivateFolder {
 public:
  PrivateFolder() {
    std::string pattern = (fs::temp_directory_path() / "quillnest-office-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw ConvertError::io(std::strerror(errno));
    path_ = pattern;
  }
  ~PrivateFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw ConvertError::io(path.string() + ": " + std::strerror(errno));
}

std::string file_uri(const fs::path& path) {
  std::string out = "file://";
  for (unsigned char c : path.string()) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      static const char* hex = "0123456789ABCDEF";
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The build id the profile records, so that a new profile needs no restart.
std::string build_id(const fs::path& program_folder) {
  std::ifstream in(program_folder / "versionrc");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with("buildid=")) return line.substr(8);
  return {};
}

bool is_executable(const fs::path& p) { return access(p.c_str(), X_OK) == 0 && fs::is_regular_file(p); }

}  // namespace

std::optional<std::string> find_office_program() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty() || folder.front() != '/') continue;
    for (const char* name : {"soffice", "libreoffice"}) {
      std::error_code error;
      fs::path found = fs::canonical(fs::path(folder) / name, error);
      if (error || !is_executable(found)) continue;
      // The launcher is a script that starts this program; started
      // directly, it takes our arguments as they are.
      fs::path program = found.parent_path() / "soffice.bin";
      return is_executable(program) ? program.string() : found.string();
    }
  }
  return std::nullopt;
}

std::string convert_with_office(std::string_view bytes, const OfficeConversion& conversion, Budget& budget) {
  std::optional<std::string> program = find_office_program();
  if (!program)
    throw ConvertError::unsupported(std::string(conversion.input_extension) +
                                    " files need LibreOffice, which is not installed");
  budget.check_time();
  PrivateFolder folder;
  const fs::path& dir = folder.path();
  fs::path input = dir / ("input." + std::string(conversion.input_extension));
  fs::path output = dir / "out" / ("input." + std::string(conversion.output_extension));
  fs::path profile = dir / "profile";
  std::error_code error;
  fs::create_directories(profile / "user" / "extensions", error);
  if (error) throw ConvertError::io(error.message());
  write_file(profile / "user" / "registrymodifications.xcu", kSettings);
  if (std::string id = build_id(fs::path(*program).parent_path()); !id.empty())
    write_file(profile / "user" / "extensions" / "buildid", id);
  write_file(input, bytes);

  std::vector<std::string> argv = {
      *program,
      "-env:UserInstallation=" + file_uri(profile),
      "--headless",
      "--invisible",
      "--norestore",
      "--nologo",
      "--nodefault",
      "--nolockcheck",
      "--infilter=" + std::string(conversion.import_filter),
      "--convert-to",
      std::string(conversion.output_extension) + ":" + std::string(conversion.export_filter),
      "--outdir",
      (dir / "out").string(),
      input.string(),
  };
  // Nothing of the user's: no home, no display, no session bus.
  std::vector<std::string> environment = {
      "HOME=" + dir.string(), "TMPDIR=" + dir.string(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8",
      "SAL_USE_VCLPLUGIN=svp",
  };
  for (int attempt = 0; attempt < 2; ++attempt) {
    ChildResult result = run_child(argv, environment, budget.remaining());
    if (result.timed_out) {
      throw ConvertError::resource_limit(
          "time", "LibreOffice ran past " + std::to_string(budget.limits().time_budget.count()) + " ms");
    }
    if (result.exit_code != kRestartRequested) break;
  }
  std::uintmax_t size = fs::file_size(output, error);
  if (error) throw ConvertError::malformed("LibreOffice could not read the document");
  budget.check_expanded(size);
  std::ifstream in(output, std::ios::binary);
  std::string out(static_cast<size_t>(size), '\0');
  if (!in.read(out.data(), static_cast<std::streamsize>(size))) throw ConvertError::io(std::strerror(errno));
  return out;
}

}  // namespace quillnest::convert
