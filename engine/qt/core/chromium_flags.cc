// The Chromium switches the engine hands to Qt WebEngine.

#include "qt/core/chromium_flags.h"

#include <algorithm>
#include <set>

#include "include/base/cef_logging.h"

namespace cefqt {
namespace {

// Switches that run other programs or turn protections off. The sandbox is
// decided by the engine alone (on, unless the process runs as root).
const std::set<std::string>& RefusedSwitches() {
  static const std::set<std::string> refused = {
      "no-sandbox",
      "disable-setuid-sandbox",
      "disable-web-security",
      "ignore-certificate-errors",
      "ignore-certificate-errors-spki-list",
      "allow-running-insecure-content",
      "disable-site-isolation-trials",
      "renderer-cmd-prefix",
      "utility-cmd-prefix",
      "gpu-launcher",
      "browser-subprocess-path",
      "single-process",
      "type",
  };
  return refused;
}

}  // namespace

std::vector<std::string> ChromiumSwitchesFromCommandLine(
    const std::map<std::string, std::string>& switches,
    bool disable_sandbox) {
  std::vector<std::string> result;
  for (const auto& [name, value] : switches) {
    if (RefusedSwitches().count(name)) {
      if (name != "no-sandbox" || !disable_sandbox) {
        LOG(WARNING) << "The --" << name
                     << " switch is not passed to the web engine.";
      }
      continue;
    }
    result.push_back(value.empty() ? "--" + name : "--" + name + "=" + value);
  }
  if (disable_sandbox)
    result.push_back("--no-sandbox");
  return result;
}

std::string JoinChromiumFlags(const std::vector<std::string>& switches) {
  std::string joined;
  for (const std::string& flag : switches) {
    std::string item = flag;
    const bool has_space = item.find_first_of(" \t\n") != std::string::npos;
    if (item.find_first_of("\"\\\n\r") != std::string::npos) {
      LOG(WARNING) << "A switch with quotes or backslashes is not passed to "
                      "the web engine: "
                   << flag.substr(0, flag.find('='));
      continue;
    }
    if (has_space) {
      const size_t equals = item.find('=');
      if (equals == std::string::npos)
        continue;
      item = item.substr(0, equals + 1) + "\"" + item.substr(equals + 1) + "\"";
    }
    if (!joined.empty())
      joined += ' ';
    joined += item;
  }
  return joined;
}

}  // namespace cefqt
