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
  // Built on the first call and shared afterwards. The names carry no dashes and are matched
  // exactly, so the keys compared with them must have the same form.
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

// Switches that turn off a sandbox of the renderer, GPU or utility
// processes, or put the renderer into the browser process.
const std::set<std::string>& SandboxDisablingSwitches() {
  // FilterInheritedChromiumFlags looks up the result of SwitchName here, so entries have neither
  // dashes nor a value.
  static const std::set<std::string> switches = {
      "no-sandbox",
      "disable-setuid-sandbox",
      "disable-seccomp-filter-sandbox",
      "disable-namespace-sandbox",
      "disable-gpu-sandbox",
      "single-process",
  };
  return switches;
}

// "--no-sandbox" and "--single-process=x" name "no-sandbox" and
// "single-process"; a token that is no switch names nothing.
std::string SwitchName(const std::string& token) {
  size_t start = 0;
  // At most two dashes are stripped: "-x" and "--x" both give "x", while "---x" gives "-x", which
  // matches no entry of the sets above.
  while (start < token.size() && start < 2 && token[start] == '-')
    ++start;
  if (start == 0)
    return std::string();
  // For "--single-process=x" start is 2 and '=' is at 16, so 14 characters are taken. Without a
  // '=' the length is npos minus start, still far beyond the token, and substr stops at its end.
  return token.substr(start, token.find('=') - start);
}

}  // namespace

std::vector<std::string> ChromiumSwitchesFromCommandLine(
    const std::map<std::string, std::string>& switches,
    bool disable_sandbox) {
  std::vector<std::string> result;
  // The map hands out its entries sorted by name, so the result follows that order and not the one
  // on the command line.
  for (const auto& [name, value] : switches) {
    if (RefusedSwitches().count(name)) {
      // A "no-sandbox" that agrees with |disable_sandbox| needs no warning, because the switch is
      // added below in that case.
      if (name != "no-sandbox" || !disable_sandbox) {
        LOG(WARNING) << "The --" << name
                     << " switch is not passed to the web engine.";
      }
      continue;
    }
    result.push_back(value.empty() ? "--" + name : "--" + name + "=" + value);
  }
  // The engine's decision alone adds this switch. The loop has dropped any "no-sandbox" from the
  // map, so it appears at most once, at the end.
  if (disable_sandbox)
    result.push_back("--no-sandbox");
  return result;
}

std::string JoinChromiumFlags(const std::vector<std::string>& switches) {
  std::string joined;
  for (const std::string& flag : switches) {
    std::string item = flag;
    const bool has_space = item.find_first_of(" \t\n") != std::string::npos;
    // This must look at the item before the quotes of the next step are added, or each quoted
    // value would be refused. The log shows just the part before '=', leaving the value out.
    if (item.find_first_of("\"\\\n\r") != std::string::npos) {
      LOG(WARNING) << "A switch with quotes or backslashes is not passed to "
                      "the web engine: "
                   << flag.substr(0, flag.find('='));
      continue;
    }
    if (has_space) {
      // The quotes go around the value alone: --name=a b becomes --name="a b". A switch with a
      // space but no '=' has no value to put in quotes and is left out.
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

std::vector<std::string> MergeHostResolverRules(
    const std::vector<std::string>& switches) {
  static const std::string kRules = "--host-resolver-rules=";
  std::vector<std::string> merged;
  // Index in |merged| of the entry that collects the rules, npos until one is found. An index
  // stays valid when push_back moves the elements; a reference would not.
  size_t rules_at = std::string::npos;
  for (const std::string& flag : switches) {
    if (flag.rfind(kRules, 0) != 0) {
      merged.push_back(flag);
      continue;
    }
    const std::string rules = flag.substr(kRules.size());
    // Joining an empty list would leave a comma with nothing after it. It also can't become the
    // collecting entry.
    if (rules.empty())
      continue;
    if (rules_at == std::string::npos) {
      rules_at = merged.size();
      merged.push_back(flag);
    } else {
      // With "--host-resolver-rules=A", "--x" and "--host-resolver-rules=B" the result is
      // "--host-resolver-rules=A, B" and "--x": the first one's place is kept.
      merged[rules_at] += ", " + rules;
    }
  }
  return merged;
}

std::string FilterInheritedChromiumFlags(const std::string& inherited,
                                         bool running_as_root) {
  std::string kept;
  size_t position = 0;
  while (position < inherited.size()) {
    const size_t start = inherited.find_first_not_of(" \t\n", position);
    if (start == std::string::npos)
      break;
    // A token runs up to the next blank or to the end of the text. Setting |position| to its end
    // makes the loop advance even when the token is dropped.
    size_t end = inherited.find_first_of(" \t\n", start);
    if (end == std::string::npos)
      end = inherited.size();
    const std::string token = inherited.substr(start, end - start);
    position = end;
    if (SandboxDisablingSwitches().count(SwitchName(token))) {
      if (running_as_root) {
        LOG(WARNING) << "QTWEBENGINE_CHROMIUM_FLAGS holds " << token
                     << ": kept, as the process runs as root.";
      } else {
        LOG(WARNING) << "QTWEBENGINE_CHROMIUM_FLAGS holds " << token
                     << ": removed, the sandbox stays on.";
        continue;
      }
    }
    // The separator is added only between kept tokens, so a dropped one leaves no double space
    // behind.
    kept += kept.empty() ? token : " " + token;
  }
  return kept;
}

}  // namespace cefqt
