#ifndef PENNYLOOM_BROWSER_WINDOW_EXPEDITION_PAGE_SCRIPTS_H_
#define PENNYLOOM_BROWSER_WINDOW_EXPEDITION_PAGE_SCRIPTS_H_

#include <string>

// The scripts that the window runs in a product page: the watch button and
// the expedition overlay. Every value reaches a script as a JSON value
// written by the JSON writer, so nothing the web application or a page sends
// can end a string and run as code.
namespace client::expedition_page_scripts {

// The omnibar's price-search button states.
enum ExpeditionButtonState {
  kExpeditionIdle = 0,
  kExpeditionSearching = 1,
  kExpeditionComplete = 2,
  kExpeditionError = 3,
};

// Error before complete before searching (progress above 0) before idle.
ExpeditionButtonState ButtonStateFor(int progress, bool complete, bool error);

// |text| as a JSON string literal, quotes included.
std::string JSONStringLiteral(const std::string& text);

// |json| parsed and written again by the JSON writer; |fallback| when it
// does not parse.
std::string ReserializeJSON(const std::string& json,
                            const std::string& fallback);

// The overlay page's address, with the expedition id URL-encoded.
std::string OverlayFrameSource(const std::string& expedition_id);

std::string WatchButtonScript(const std::string& url);
std::string InjectOverlayScript(const std::string& expedition_id,
                                const std::string& injection_points_json);
std::string UpdateOverlayScript(const std::string& expedition_json,
                                const std::string& identifier_product);
std::string RemoveOverlayScript();

}  // namespace client::expedition_page_scripts

#endif  // PENNYLOOM_BROWSER_WINDOW_EXPEDITION_PAGE_SCRIPTS_H_
