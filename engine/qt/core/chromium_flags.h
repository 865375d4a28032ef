// The Chromium switches the engine hands to Qt WebEngine.

#ifndef CEFQT_CORE_CHROMIUM_FLAGS_H_
#define CEFQT_CORE_CHROMIUM_FLAGS_H_

#include <map>
#include <string>
#include <vector>

namespace cefqt {

// Turns the process switches into Chromium switches ("--name" or
// "--name=value"): every switch except those that would run commands or
// weaken the browser's security. "no-sandbox" is added only when
// |disable_sandbox|.
std::vector<std::string> ChromiumSwitchesFromCommandLine(
    const std::map<std::string, std::string>& switches,
    bool disable_sandbox);

// |switches| with every "--host-resolver-rules=" joined into the first one
// (rules separated by commas, in order): Chromium keeps only the last of a
// repeated switch, which would drop the rules given on the command line for
// the engine's own.
std::vector<std::string> MergeHostResolverRules(
    const std::vector<std::string>& switches);

// Joins switches into the value of QTWEBENGINE_CHROMIUM_FLAGS, quoting values
// with spaces. Switches that cannot be quoted safely are left out (logged).
std::string JoinChromiumFlags(const std::vector<std::string>& switches);

// |inherited| (QTWEBENGINE_CHROMIUM_FLAGS from the environment) without the
// switches that turn a sandbox off, unless |running_as_root|, where Chromium
// can't sandbox anyway and they stay. Each such switch found is logged as a
// warning either way.
std::string FilterInheritedChromiumFlags(const std::string& inherited,
                                         bool running_as_root);

}  // namespace cefqt

#endif  // CEFQT_CORE_CHROMIUM_FLAGS_H_
