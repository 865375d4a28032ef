/*
 * Builds JavaScript source text from C++ values. The watch button, inject and update builders
 * write a function expression followed by its call, passing plain strings through
 * JSONStringLiteral and text that is already JSON through ReserializeJSON. Nothing is kept here
 * between calls. The update and remove scripts share state in the page instead: one stores the
 * latest message on the window object, the other clears it.
 */
#include "pennyloom/browser/window/expedition_page_scripts.h"

#include "include/cef_parser.h"
#include "include/cef_values.h"
#include "pennyloom/browser/window/expedition_overlay_js.h"
#include "pennyloom/browser/window/watch_button_js.h"

namespace client::expedition_page_scripts {

namespace {

constexpr char kOverlayFramePrefix[] =
    "pennyloom://app/?view=cef-expedition-overlay-v2&expeditionId=";

std::string WriteJSON(CefRefPtr<CefValue> value) {
  return CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
}

// The embedded function expression called with |arguments|.
std::string Call(const char* function_expression,
                 const std::string& arguments) {
  // |arguments| goes in as it stands, so callers serialize it first. With "(function (u) {})" and
  // "\"a\"" the result is (function (u) {})("a"); and a line break.
  return std::string(function_expression) + "(" + arguments + ");\n";
}

}  // namespace

// The order of the tests decides when several inputs hold: progress 40 with complete and error
// both true gives kExpeditionError. Zero or negative progress without either flag is idle.
ExpeditionButtonState ButtonStateFor(int progress, bool complete, bool error) {
  if (error) {
    return kExpeditionError;
  }
  if (complete) {
    return kExpeditionComplete;
  }
  return progress > 0 ? kExpeditionSearching : kExpeditionIdle;
}

std::string JSONStringLiteral(const std::string& text) {
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetString(text);
  return WriteJSON(value);
}

std::string ReserializeJSON(const std::string& json,
                            const std::string& fallback) {
  // Strict parsing: "[1,]" with its trailing comma yields |fallback|, and so does an empty string.
  // |fallback| is returned unparsed, so it has to be valid script text itself.
  CefRefPtr<CefValue> value = CefParseJSON(json, JSON_PARSER_RFC);
  if (!value || value->GetType() == VTYPE_INVALID) {
    return fallback;
  }
  return WriteJSON(value);
}

std::string OverlayFrameSource(const std::string& expedition_id) {
  // The id ends the query string, so it is encoded to stay one parameter: "a b&c" becomes
  // "a%20b%26c". A bare "&" would start another parameter.
  return kOverlayFramePrefix +
         CefURIEncode(expedition_id, /*use_plus=*/false).ToString();
}

std::string WatchButtonScript(const std::string& url) {
  return Call(kWatchButtonScript, JSONStringLiteral(url));
}

std::string InjectOverlayScript(const std::string& expedition_id,
                                const std::string& injection_points_json) {
  // Injection points that don't parse become an empty array, so the call still gets two arguments.
  return Call(kExpeditionOverlayScript,
              JSONStringLiteral(OverlayFrameSource(expedition_id)) + ", " +
                  ReserializeJSON(injection_points_json, "[]"));
}

std::string UpdateOverlayScript(const std::string& expedition_json,
                                const std::string& identifier_product) {
  // The latest state is kept in the page: the overlay's own page may still
  // be loading (its messages would be lost), and the overlay hands the state
  // to it once it has loaded.
  return "(function (expedition, identifierProduct) {\n"
         "  var message = {kind: 'EXPEDITION_STATE_UPDATE', expedition: "
         "expedition, identifierProduct: identifierProduct};\n"
         "  window.__pennyloomOverlayState = message;\n"
         "  var iframe = "
         "document.getElementById('pennyloom-expedition-iframe');\n"
         "  if (iframe && iframe.contentWindow) {\n"
         "    iframe.contentWindow.postMessage(message, '*');\n"
         "  }\n"
         "})(" +
         ReserializeJSON(expedition_json, "null") + ", " +
         JSONStringLiteral(identifier_product) + ");\n";
}

std::string RemoveOverlayScript() {
  // The counter and the stored state change even when there is no iframe yet. Clearing the state
  // keeps an overlay that loads later from picking up an old message.
  return "(function () {\n"
         "  window.__pennyloomOverlayRun = (window.__pennyloomOverlayRun || 0) "
         "+ 1;\n"
         "  window.__pennyloomOverlayState = null;\n"
         "  var iframe = "
         "document.getElementById('pennyloom-expedition-iframe');\n"
         "  if (iframe) {\n"
         "    iframe.remove();\n"
         "    console.log('[Pennyloom] Expedition overlay removed');\n"
         "  }\n"
         "})();\n";
}

}  // namespace client::expedition_page_scripts
