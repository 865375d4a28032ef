#include "pennyloom/browser/client/client_handler.h"

#include <string>

#include "include/base/cef_logging.h"
#include "include/cef_command_line.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/app/main_context.h"
#include "pennyloom/browser/commands/command_menu.h"
#include "pennyloom/browser/test_pages/test_runner.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "shared/browser/main_message_loop.h"
#include "shared/common/client_switches.h"
// periphery: includes
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <span>
#include <sstream>
#include <vector>

#include "include/cef_id_mappers.h"
#include "include/cef_navigation_entry.h"
#include "include/cef_parser.h"
#include "include/cef_request_context.h"
#include "include/cef_ssl_status.h"
#include "include/cef_x509_certificate.h"
#include "pennyloom/browser/window/root_window.h"
#include "shared/common/binary_value_utils.h"
#include "shared/common/string_util.h"

namespace client {

namespace {

// Favicon size asked of the engine.
constexpr int kFaviconSize = 16;

// periphery: helpers
constexpr cef_color_t kThemeColors[] = {0, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};

std::set<int> ResolveCommandIds(std::span<const char* const> names) {
  std::set<int> ids;
  for (const char* name : names) {
    ids.insert(cef_id_for_command_id_name(name));
  }
  return ids;
}

bool IsAllowedAppMenuCommandId(int command_id) {
  // Resolved on first use and kept for the life of the process.
  static const std::set<int> ids =
      ResolveCommandIds(commands::AllowedAppMenuCommandNames());
  return ids.count(command_id) > 0;
}

bool IsAllowedContextMenuCommandId(int command_id) {
  // The custom ranges come as (first, last) pairs, both ends included.
  static const std::vector<int> range_bounds = [] {
    std::vector<int> bounds;
    for (const char* name : commands::AllowedContextMenuRangeNames()) {
      bounds.push_back(cef_id_for_command_id_name(name));
    }
    return bounds;
  }();
  for (size_t i = 0; i + 1 < range_bounds.size(); i += 2) {
    if (command_id >= range_bounds[i] && command_id <= range_bounds[i + 1]) {
      return true;
    }
  }
  static const std::set<int> ids =
      ResolveCommandIds(commands::AllowedContextMenuCommandNames());
  return ids.count(command_id) > 0;
}

bool IsAllowedPageActionIcon(cef_chrome_page_action_icon_type_t icon_type) {
  return icon_type == CEF_CPAIT_FIND || icon_type == CEF_CPAIT_ZOOM;
}

// Leaves only allowed commands, without leading, trailing or doubled
// separators and without submenus that end up empty.
void FilterContextMenuModel(CefRefPtr<CefMenuModel> model) {
  for (int i = static_cast<int>(model->GetCount()) - 1; i >= 0; --i) {
    const size_t index = static_cast<size_t>(i);
    if (index >= model->GetCount()) {
      continue;
    }
    const cef_menu_item_type_t type = model->GetTypeAt(index);
    if (type == MENUITEMTYPE_SUBMENU) {
      CefRefPtr<CefMenuModel> submenu = model->GetSubMenuAt(index);
      if (submenu) {
        FilterContextMenuModel(submenu);
      }
      if (!submenu || submenu->GetCount() == 0) {
        model->RemoveAt(index);
      }
    } else if (type == MENUITEMTYPE_SEPARATOR) {
      const size_t count = model->GetCount();
      if (index == 0 || index == count - 1 ||
          (index + 1 < count &&
           model->GetTypeAt(index + 1) == MENUITEMTYPE_SEPARATOR)) {
        model->RemoveAt(index);
      }
    } else if (!IsAllowedContextMenuCommandId(model->GetCommandIdAt(index))) {
      model->RemoveAt(index);
    }
  }
}

// A console message's own line breaks would split its record for the next
// reader: they are written escaped, with the backslash escaped first.
std::string EscapeForConsoleRecord(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

const char* ConsoleLevelName(cef_log_severity_t level) {
  switch (level) {
    case LOGSEVERITY_DEBUG:
      return "Debug";
    case LOGSEVERITY_INFO:
      return "Info";
    case LOGSEVERITY_WARNING:
      return "Warn";
    case LOGSEVERITY_ERROR:
      return "Error";
    default:
      CHECK(false);
      return "";
  }
}

// The credentials for authentication challenges and the one test host they
// apply to. They come from the environment, never from switches (which any
// user can read from the process list), have no built-in value and are
// never logged.
struct AuthSettings {
  std::string user;
  std::string password;
  bool has_password = false;
  std::string test_host;
};

const AuthSettings& GetAuthSettings() {
  static const AuthSettings settings = [] {
    AuthSettings s;
    if (const char* user = std::getenv("PENNYLOOM_AUTH_USER")) {
      s.user = user;
    }
    if (const char* password = std::getenv("PENNYLOOM_AUTH_PASSWORD")) {
      s.password = password;
      s.has_password = true;
    }
    if (const char* host = std::getenv("PENNYLOOM_AUTH_TEST_HOST")) {
      s.test_host = host;
    }
    return s;
  }();
  return settings;
}

// Text for the SSL information page. Values that come from a certificate are
// escaped for HTML: a certificate's names are chosen by whoever made it.
std::string EscapeHtml(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string GetTimeString(const CefTime& value) {
  if (value.GetTimeT() == 0) {
    return "Unspecified";
  }
  static const char* kMonths[] = {
      "January", "February", "March",     "April",   "May",      "June",
      "July",    "August",   "September", "October", "November", "December"};
  if (value.month < 1 || value.month > 12) {
    return "Invalid";
  }
  char time[16];
  std::snprintf(time, sizeof(time), "%02d:%02d:%02d", value.hour, value.minute,
                value.second);
  std::stringstream ss;
  ss << kMonths[value.month - 1] << " " << value.day_of_month << ", "
     << value.year << " " << time;
  return ss.str();
}

std::string GetTimeString(const CefBaseTime& value) {
  CefTime time;
  if (!cef_time_from_basetime(value, &time)) {
    return "Invalid";
  }
  return GetTimeString(time);
}

std::string GetBinaryString(CefRefPtr<CefBinaryValue> value) {
  if (!value) {
    return "&nbsp;";
  }
  const size_t size = value->GetSize();
  std::string data(size, '\0');
  value->GetData(data.data(), size, 0);
  return CefBase64Encode(data.data(), size).ToString();
}

std::string GetCertStatusString(cef_cert_status_t status) {
  static const std::pair<int, const char*> kFlags[] = {
      {CERT_STATUS_COMMON_NAME_INVALID, "CERT_STATUS_COMMON_NAME_INVALID"},
      {CERT_STATUS_DATE_INVALID, "CERT_STATUS_DATE_INVALID"},
      {CERT_STATUS_AUTHORITY_INVALID, "CERT_STATUS_AUTHORITY_INVALID"},
      {CERT_STATUS_NO_REVOCATION_MECHANISM,
       "CERT_STATUS_NO_REVOCATION_MECHANISM"},
      {CERT_STATUS_UNABLE_TO_CHECK_REVOCATION,
       "CERT_STATUS_UNABLE_TO_CHECK_REVOCATION"},
      {CERT_STATUS_REVOKED, "CERT_STATUS_REVOKED"},
      {CERT_STATUS_INVALID, "CERT_STATUS_INVALID"},
      {CERT_STATUS_WEAK_SIGNATURE_ALGORITHM,
       "CERT_STATUS_WEAK_SIGNATURE_ALGORITHM"},
      {CERT_STATUS_NON_UNIQUE_NAME, "CERT_STATUS_NON_UNIQUE_NAME"},
      {CERT_STATUS_WEAK_KEY, "CERT_STATUS_WEAK_KEY"},
      {CERT_STATUS_PINNED_KEY_MISSING, "CERT_STATUS_PINNED_KEY_MISSING"},
      {CERT_STATUS_NAME_CONSTRAINT_VIOLATION,
       "CERT_STATUS_NAME_CONSTRAINT_VIOLATION"},
      {CERT_STATUS_VALIDITY_TOO_LONG, "CERT_STATUS_VALIDITY_TOO_LONG"},
      {CERT_STATUS_IS_EV, "CERT_STATUS_IS_EV"},
      {CERT_STATUS_REV_CHECKING_ENABLED, "CERT_STATUS_REV_CHECKING_ENABLED"},
      {CERT_STATUS_SHA1_SIGNATURE_PRESENT,
       "CERT_STATUS_SHA1_SIGNATURE_PRESENT"},
      {CERT_STATUS_CT_COMPLIANCE_FAILED, "CERT_STATUS_CT_COMPLIANCE_FAILED"},
  };
  std::string result;
  for (const auto& [flag, name] : kFlags) {
    if (status & flag) {
      result += std::string(name) + "<br/>";
    }
  }
  return result.empty() ? "&nbsp;" : result;
}

std::string GetSSLVersionString(cef_ssl_version_t version) {
  switch (version) {
    case SSL_CONNECTION_VERSION_UNKNOWN:
      return "SSL_CONNECTION_VERSION_UNKNOWN";
    case SSL_CONNECTION_VERSION_SSL2:
      return "SSL_CONNECTION_VERSION_SSL2";
    case SSL_CONNECTION_VERSION_SSL3:
      return "SSL_CONNECTION_VERSION_SSL3";
    case SSL_CONNECTION_VERSION_TLS1:
      return "SSL_CONNECTION_VERSION_TLS1";
    case SSL_CONNECTION_VERSION_TLS1_1:
      return "SSL_CONNECTION_VERSION_TLS1_1";
    case SSL_CONNECTION_VERSION_TLS1_2:
      return "SSL_CONNECTION_VERSION_TLS1_2";
    case SSL_CONNECTION_VERSION_TLS1_3:
      return "SSL_CONNECTION_VERSION_TLS1_3";
    case SSL_CONNECTION_VERSION_QUIC:
      return "SSL_CONNECTION_VERSION_QUIC";
  }
  return std::string();
}

std::string GetContentStatusString(cef_ssl_content_status_t status) {
  if (status == SSL_CONTENT_NORMAL_CONTENT) {
    return "SSL_CONTENT_NORMAL_CONTENT";
  }
  std::string result;
  if (status & SSL_CONTENT_DISPLAYED_INSECURE_CONTENT) {
    result += "SSL_CONTENT_DISPLAYED_INSECURE_CONTENT<br/>";
  }
  if (status & SSL_CONTENT_RAN_INSECURE_CONTENT) {
    result += "SSL_CONTENT_RAN_INSECURE_CONTENT<br/>";
  }
  return result.empty() ? "&nbsp;" : result;
}

std::string PrincipalName(CefRefPtr<CefX509CertPrincipal> principal) {
  if (!principal) {
    return "&nbsp;";
  }
  return EscapeHtml(principal->GetDisplayName().ToString());
}

std::string GetCertificateInformation(CefRefPtr<CefX509Certificate> cert,
                                      cef_cert_status_t cert_status) {
  std::stringstream ss;
  ss << "<h3>X.509 Certificate Information:</h3>"
        "<table border=1><tr><th>Field</th><th>Value</th></tr>";
  if (cert_status != CERT_STATUS_NONE) {
    ss << "<tr><td>Status</td><td>" << GetCertStatusString(cert_status)
       << "</td></tr>";
  }
  ss << "<tr><td>Subject</td><td>" << PrincipalName(cert->GetSubject())
     << "</td></tr><tr><td>Issuer</td><td>" << PrincipalName(cert->GetIssuer())
     << "</td></tr><tr><td>Serial #*</td><td>"
     << GetBinaryString(cert->GetSerialNumber()) << "</td></tr>"
     << "<tr><td>Valid Start</td><td>" << GetTimeString(cert->GetValidStart())
     << "</td></tr><tr><td>Valid Expiry</td><td>"
     << GetTimeString(cert->GetValidExpiry()) << "</td></tr>";

  CefX509Certificate::IssuerChainBinaryList der_chain_list;
  CefX509Certificate::IssuerChainBinaryList pem_chain_list;
  cert->GetDEREncodedIssuerChain(der_chain_list);
  cert->GetPEMEncodedIssuerChain(pem_chain_list);
  CHECK_EQ(der_chain_list.size(), pem_chain_list.size());
  der_chain_list.insert(der_chain_list.begin(), cert->GetDEREncoded());
  pem_chain_list.insert(pem_chain_list.begin(), cert->GetPEMEncoded());
  for (size_t i = 0U; i < der_chain_list.size(); ++i) {
    ss << "<tr><td>DER Encoded*</td>"
          "<td style=\"max-width:800px;overflow:scroll;\">"
       << GetBinaryString(der_chain_list[i])
       << "</td></tr><tr><td>PEM Encoded*</td>"
          "<td style=\"max-width:800px;overflow:scroll;\">"
       << GetBinaryString(pem_chain_list[i]) << "</td></tr>";
  }
  ss << "</table> * Displayed value is base64 encoded.";
  return ss.str();
}

}  // namespace

// Passes a downloaded favicon to its handler; a failed download sends
// nothing.
class ClientDownloadImageCallback : public CefDownloadImageCallback {
 public:
  explicit ClientDownloadImageCallback(CefRefPtr<ClientHandler> client_handler)
      : client_handler_(client_handler) {}

  void OnDownloadImageFinished(const CefString& image_url,
                               int http_status_code,
                               CefRefPtr<CefImage> image) override {
    if (image) {
      client_handler_->NotifyFavicon(image);
    }
  }

 private:
  CefRefPtr<ClientHandler> client_handler_;

  IMPLEMENT_REFCOUNTING(ClientDownloadImageCallback);
  DISALLOW_COPY_AND_ASSIGN(ClientDownloadImageCallback);
};

ClientHandler::ClientHandler(Delegate* delegate,
                             bool is_osr,
                             bool with_controls,
                             const std::string& startup_url)
    : use_views_(delegate ? delegate->UseViews()
                          : MainContext::Get()->UseViewsGlobal()),
      use_alloy_style_(delegate ? delegate->UseAlloyStyle()
                                : MainContext::Get()->UseAlloyStyleGlobal()),
      is_osr_(is_osr),
      with_controls_(with_controls),
      startup_url_(startup_url),
      delegate_(delegate),
      console_log_file_(MainContext::Get()->GetConsoleLogPath()) {
  CHECK(!console_log_file_.empty());

  // The root window keeps the application alive, not this browser.
  set_track_as_other_browser(false);

  CefRefPtr<CefCommandLine> command_line =
      CefCommandLine::GetGlobalCommandLine();
  mouse_cursor_change_disabled_ =
      command_line->HasSwitch(switches::kMouseCursorChangeDisabled);
  offline_ = command_line->HasSwitch(switches::kOffline);
  filter_chrome_commands_ =
      command_line->HasSwitch(switches::kFilterChromeCommands);
}

ClientHandler::~ClientHandler() = default;

void ClientHandler::DetachDelegate() {
  CHECK(CURRENTLY_ON_MAIN_THREAD());
  CHECK(delegate_);
  delegate_ = nullptr;
}

// ---------------------------------------------------------------------------
// Display.

void ClientHandler::OnAddressChange(CefRefPtr<CefBrowser> browser,
                                    CefRefPtr<CefFrame> frame,
                                    const CefString& url) {
  CHECK(CefCurrentlyOn(TID_UI));
  if (frame->IsMain()) {
    NotifyAddress(url);
  }
}

void ClientHandler::OnTitleChange(CefRefPtr<CefBrowser> browser,
                                  const CefString& title) {
  CHECK(CefCurrentlyOn(TID_UI));
  NotifyTitle(title);
}

void ClientHandler::OnFaviconURLChange(
    CefRefPtr<CefBrowser> browser,
    const std::vector<CefString>& icon_urls) {
  CHECK(CefCurrentlyOn(TID_UI));
  if (!icon_urls.empty() && download_favicon_images_) {
    // Only the first icon is tried.
    browser->GetHost()->DownloadImage(icon_urls[0], /*is_favicon=*/true,
                                      kFaviconSize, /*bypass_cache=*/false,
                                      new ClientDownloadImageCallback(this));
  }
}

void ClientHandler::OnFullscreenModeChange(CefRefPtr<CefBrowser> browser,
                                           bool fullscreen) {
  CHECK(CefCurrentlyOn(TID_UI));
  NotifyFullscreen(fullscreen);
}

bool ClientHandler::OnConsoleMessage(CefRefPtr<CefBrowser> browser,
                                     cef_log_severity_t level,
                                     const CefString& message,
                                     const CefString& source,
                                     int line) {
  CHECK(CefCurrentlyOn(TID_UI));
  const char* level_name = ConsoleLevelName(level);
  FILE* file = std::fopen(console_log_file_.c_str(), "a");
  if (!file) {
    return false;
  }
  std::stringstream ss;
  ss << "Level: " << level_name << "\n"
     << "Message: " << EscapeForConsoleRecord(message.ToString()) << "\n"
     << "Source: " << EscapeForConsoleRecord(source.ToString()) << "\n"
     << "Line: " << line << "\n"
     << "-----------------------\n";
  const std::string record = ss.str();
  std::fputs(record.c_str(), file);
  std::fclose(file);
  return false;
}

bool ClientHandler::OnAutoResize(CefRefPtr<CefBrowser> browser,
                                 const CefSize& new_size) {
  CHECK(CefCurrentlyOn(TID_UI));
  NotifyAutoResize(new_size);
  return true;
}

bool ClientHandler::OnCursorChange(CefRefPtr<CefBrowser> browser,
                                   CefCursorHandle cursor,
                                   cef_cursor_type_t type,
                                   const CefCursorInfo& custom_cursor_info) {
  CHECK(CefCurrentlyOn(TID_UI));
  // True suppresses the cursor change.
  return mouse_cursor_change_disabled_;
}

bool ClientHandler::OnContentsBoundsChange(CefRefPtr<CefBrowser> browser,
                                           const CefRect& new_bounds) {
  CHECK(CefCurrentlyOn(TID_UI));
  NotifyContentsBounds(new_bounds);
  return true;
}

bool ClientHandler::GetRootWindowScreenRect(CefRefPtr<CefBrowser> browser,
                                            CefRect& rect) {
  CHECK(CefCurrentlyOn(TID_UI));
  if (!delegate_) {
    return false;
  }
  return delegate_->GetRootWindowScreenRect(rect);
}

// ---------------------------------------------------------------------------
// Focus, keyboard, drag.

void ClientHandler::OnTakeFocus(CefRefPtr<CefBrowser> browser, bool next) {
  CHECK(CefCurrentlyOn(TID_UI));
  NotifyTakeFocus(next);
}

bool ClientHandler::OnSetFocus(CefRefPtr<CefBrowser> browser,
                               FocusSource source) {
  CHECK(CefCurrentlyOn(TID_UI));
  if (BaseClientHandler::OnSetFocus(browser, source)) {
    return true;
  }
  if (delegate_) {
    return delegate_->OnSetFocus(source);
  }
  return false;
}

bool ClientHandler::OnPreKeyEvent(CefRefPtr<CefBrowser> browser,
                                  const CefKeyEvent& event,
                                  CefEventHandle os_event,
                                  bool* is_keyboard_shortcut) {
  // Keys reach the page first.
  return false;
}

void ClientHandler::OnDraggableRegionsChanged(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    const std::vector<CefDraggableRegion>& regions) {
  CHECK(CefCurrentlyOn(TID_UI));
  NotifyDraggableRegions(regions);
}

bool ClientHandler::OnDragEnter(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefDragData> dragData,
                                CefDragHandler::DragOperationsMask mask) {
  CHECK(CefCurrentlyOn(TID_UI));
  // Forbid dragging of URLs and files.
  if ((mask & DRAG_OPERATION_LINK) && !dragData->IsFragment()) {
    test_runner::Alert(browser, "quillmoor blocks dragging of URLs and files");
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Life span and popups.

void ClientHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  CHECK(CefCurrentlyOn(TID_UI));
  CHECK(
      (use_alloy_style_ ? CEF_RUNTIME_STYLE_ALLOY : CEF_RUNTIME_STYLE_CHROME) ==
      browser->GetHost()->GetRuntimeStyle());

  BaseClientHandler::OnAfterCreated(browser);

  if (offline_) {
    SetOfflineState(browser, true);
  }

  NotifyBrowserCreated(browser);
}

bool ClientHandler::DoClose(CefRefPtr<CefBrowser> browser) {
  CHECK(CefCurrentlyOn(TID_UI));
  NotifyBrowserClosing(browser);
  // The engine goes on closing the browser.
  return false;
}

void ClientHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CHECK(CefCurrentlyOn(TID_UI));
  BaseClientHandler::OnBeforeClose(browser);
  NotifyBrowserClosed(browser);
}

void ClientHandler::OnLoadingStateChange(CefRefPtr<CefBrowser> browser,
                                         bool isLoading,
                                         bool canGoBack,
                                         bool canGoForward) {
  CHECK(CefCurrentlyOn(TID_UI));
  BaseClientHandler::OnLoadingStateChange(browser, isLoading, canGoBack,
                                          canGoForward);
  NotifyLoadingState(isLoading, canGoBack, canGoForward);
}

bool ClientHandler::OnBeforePopup(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    int popup_id,
    const CefString& target_url,
    const CefString& target_frame_name,
    CefLifeSpanHandler::WindowOpenDisposition target_disposition,
    bool user_gesture,
    const CefPopupFeatures& popupFeatures,
    CefWindowInfo& windowInfo,
    CefRefPtr<CefClient>& client,
    CefBrowserSettings& settings,
    CefRefPtr<CefDictionaryValue>& extra_info,
    bool* no_javascript_access) {
  CHECK(CefCurrentlyOn(TID_UI));

  if (UseEngineDefaultPopup(target_disposition, client)) {
    return false;
  }

  // The popup proceeds whether or not a root window was made.
  CreatePopupWindow(browser, popup_id, /*is_devtools=*/false, popupFeatures,
                    windowInfo, client, settings);
  return false;
}

void ClientHandler::OnBeforeDevToolsPopup(
    CefRefPtr<CefBrowser> browser,
    CefWindowInfo& windowInfo,
    CefRefPtr<CefClient>& client,
    CefBrowserSettings& settings,
    CefRefPtr<CefDictionaryValue>& extra_info,
    bool* use_default_window) {
  CHECK(CefCurrentlyOn(TID_UI));
  CefPopupFeatures popup_features;
  if (!CreatePopupWindow(browser, /*popup_id=*/-1, /*is_devtools=*/true,
                         popup_features, windowInfo, client, settings)) {
    // The engine's own window.
    *use_default_window = true;
  }
}

bool ClientHandler::CreatePopupWindow(CefRefPtr<CefBrowser> browser,
                                      int popup_id,
                                      bool is_devtools,
                                      const CefPopupFeatures& popupFeatures,
                                      CefWindowInfo& windowInfo,
                                      CefRefPtr<CefClient>& client,
                                      CefBrowserSettings& settings) {
  CHECK(CefCurrentlyOn(TID_UI));
  auto root_window =
      MainContext::Get()->GetRootWindowManager()->CreateRootWindowAsPopup(
          use_views_, use_alloy_style_, with_controls_ && !is_devtools, is_osr_,
          browser->GetIdentifier(), popup_id, is_devtools, popupFeatures,
          windowInfo, client, settings);
  return !!root_window;
}

bool ClientHandler::OnOpenURLFromTab(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    const CefString& target_url,
    CefRequestHandler::WindowOpenDisposition target_disposition,
    bool user_gesture) {
  if (target_disposition != CEF_WOD_NEW_BACKGROUND_TAB &&
      target_disposition != CEF_WOD_NEW_FOREGROUND_TAB) {
    return false;
  }
  // A new tab becomes a new root window; this browser stays where it is.
  auto config = std::make_unique<RootWindowConfig>();
  config->with_controls = with_controls_;
  config->with_osr = is_osr_;
  config->url = target_url.ToString();
  MainContext::Get()->GetRootWindowManager()->CreateRootWindow(
      std::move(config));
  return true;
}

// ---------------------------------------------------------------------------
// Requests.

CefRefPtr<CefResourceRequestHandler> ClientHandler::GetResourceRequestHandler(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request,
    bool is_navigation,
    bool is_download,
    const CefString& request_initiator,
    bool& disable_default_handling) {
  CHECK(CefCurrentlyOn(TID_IO));
  return this;
}

bool ClientHandler::GetAuthCredentials(CefRefPtr<CefBrowser> browser,
                                       const CefString& origin_url,
                                       bool isProxy,
                                       const CefString& host,
                                       int port,
                                       const CefString& realm,
                                       const CefString& scheme,
                                       CefRefPtr<CefAuthCallback> callback) {
  CHECK(CefCurrentlyOn(TID_IO));
  const AuthSettings& settings = GetAuthSettings();
  if (settings.user.empty() || !settings.has_password) {
    return false;
  }
  const bool test_host =
      !settings.test_host.empty() && host.ToString() == settings.test_host;
  if (isProxy || test_host) {
    callback->Continue(settings.user, settings.password);
    return true;
  }
  return false;
}

bool ClientHandler::OnCertificateError(CefRefPtr<CefBrowser> browser,
                                       cef_errorcode_t cert_error,
                                       const CefString& request_url,
                                       CefRefPtr<CefSSLInfo> ssl_info,
                                       CefRefPtr<CefCallback> callback) {
  CHECK(CefCurrentlyOn(TID_UI));
  // Every certificate error cancels the request.
  return false;
}

bool ClientHandler::OnSelectClientCertificate(
    CefRefPtr<CefBrowser> browser,
    bool isProxy,
    const CefString& host,
    int port,
    const X509CertificateList& certificates,
    CefRefPtr<CefSelectClientCertificateCallback> callback) {
  CHECK(CefCurrentlyOn(TID_UI));
  CefRefPtr<CefCommandLine> command_line =
      CefCommandLine::GetGlobalCommandLine();
  if (!command_line->HasSwitch(switches::kSslClientCertificate)) {
    return false;
  }
  const std::string cert_name =
      command_line->GetSwitchValue(switches::kSslClientCertificate);
  if (!cert_name.empty()) {
    for (const CefRefPtr<CefX509Certificate>& cert : certificates) {
      CefRefPtr<CefX509CertPrincipal> subject = cert->GetSubject();
      if (subject && subject->GetDisplayName().ToString() == cert_name) {
        callback->Select(cert);
        return true;
      }
    }
  }
  // No certificate: the request continues without one (answered, so it does
  // not wait for a selection that never comes).
  callback->Select(nullptr);
  return true;
}

void ClientHandler::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                              TerminationStatus status,
                                              int error_code,
                                              const CefString& error_string) {
  CHECK(CefCurrentlyOn(TID_UI));
  BaseClientHandler::OnRenderProcessTerminated(browser, status, error_code,
                                               error_string);
  LOG(ERROR) << "Render process terminated with status "
             << test_runner::GetErrorString(status) << " ("
             << error_string.ToString() << ")";

  // Load the startup URL again, unless the crash was on it or came before
  // any page loaded.
  if (startup_url_.empty() || startup_url_ == "chrome://crash") {
    return;
  }
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  const std::string url = AsciiStrToLower(frame->GetURL().ToString());
  if (url.empty()) {
    return;
  }
  const std::string start_url = AsciiStrToLower(startup_url_);
  if (url.find(start_url) == 0) {
    return;
  }
  frame->LoadURL(startup_url_);
}

void ClientHandler::OnDocumentAvailableInMainFrame(
    CefRefPtr<CefBrowser> browser) {
  CHECK(CefCurrentlyOn(TID_UI));
  // Each new document needs offline mode again.
  if (offline_) {
    SetOfflineState(browser, true);
  }
}

void ClientHandler::OnProtocolExecution(CefRefPtr<CefBrowser> browser,
                                        CefRefPtr<CefFrame> frame,
                                        CefRefPtr<CefRequest> request,
                                        bool& allow_os_execution) {
  CHECK(CefCurrentlyOn(TID_IO));
  const std::string url = request->GetURL().ToString();
  if (url.find("spotify:") == 0) {
    allow_os_execution = true;
  }
}

bool ClientHandler::OnProcessMessageReceived(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefProcessId source_process,
    CefRefPtr<CefProcessMessage> message) {
  CHECK(CefCurrentlyOn(TID_UI));
  const bv_utils::TimePoint finish_time = bv_utils::Now();
  if (BaseClientHandler::OnProcessMessageReceived(browser, frame,
                                                  source_process, message)) {
    return true;
  }

  const std::string message_name = message->GetName().ToString();
  if (message_name == "ClientRenderer.FocusedNodeChanged") {
    // Whether an editable node has focus has no further effect here.
    return true;
  }

  if (message_name == bv_utils::kTestSendProcessMessage) {
    CHECK(message->IsValid());
    CefRefPtr<CefListValue> input_args = message->GetArgumentList();
    CHECK(input_args && input_args->GetSize() == 1U);
    CefRefPtr<CefBinaryValue> binary = input_args->GetBinary(0);
    CHECK(binary && binary->GetSize() >= sizeof(bv_utils::RendererMessage));
    const bv_utils::RendererMessage renderer_msg =
        bv_utils::GetRendererMsgFromBinary(binary);
    const bv_utils::BrowserMessage browser_msg = {
        renderer_msg.test_count, finish_time - renderer_msg.start_time,
        bv_utils::Now()};
    std::vector<uint8_t> data(
        std::max(binary->GetSize(), sizeof(bv_utils::BrowserMessage)), 0);
    std::memcpy(data.data(), &browser_msg, sizeof(browser_msg));

    CefRefPtr<CefProcessMessage> response =
        CefProcessMessage::Create(message_name);
    response->GetArgumentList()->SetBinary(
        0, bv_utils::CreateCefBinaryValue(data));
    frame->SendProcessMessage(PID_RENDERER, response);
    return true;
  }

  if (message_name == bv_utils::kTestSendSMRProcessMessage) {
    CHECK(message->IsValid());
    CefRefPtr<CefSharedMemoryRegion> region = message->GetSharedMemoryRegion();
    CHECK(region && region->Size() >= sizeof(bv_utils::RendererMessage));
    bv_utils::RendererMessage renderer_msg;
    std::memcpy(&renderer_msg, region->Memory(), sizeof(renderer_msg));
    const bv_utils::BrowserMessage browser_msg = {
        renderer_msg.test_count, finish_time - renderer_msg.start_time,
        bv_utils::Now()};
    const size_t size =
        std::max(region->Size(), sizeof(bv_utils::BrowserMessage));
    CefRefPtr<CefSharedProcessMessageBuilder> builder =
        CefSharedProcessMessageBuilder::Create(message_name, size);
    std::memset(builder->Memory(), 0, size);
    std::memcpy(builder->Memory(), &browser_msg, sizeof(browser_msg));
    frame->SendProcessMessage(PID_RENDERER, builder->Build());
    return true;
  }

  return false;
}

// ---------------------------------------------------------------------------
// Downloads and permissions.

bool ClientHandler::CanDownload(CefRefPtr<CefBrowser> browser,
                                const CefString& url,
                                const CefString& request_method) {
  CHECK(CefCurrentlyOn(TID_UI));
  return true;
}

bool ClientHandler::OnBeforeDownload(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefDownloadItem> download_item,
    const CefString& suggested_name,
    CefRefPtr<CefBeforeDownloadCallback> callback) {
  CHECK(CefCurrentlyOn(TID_UI));
  // Continue the download and show the "Save As" dialog.
  callback->Continue(
      MainContext::Get()->GetDownloadPath(suggested_name.ToString()), true);
  return true;
}

void ClientHandler::OnDownloadUpdated(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefDownloadItem> download_item,
    CefRefPtr<CefDownloadItemCallback> callback) {
  CHECK(CefCurrentlyOn(TID_UI));
  if (download_item->IsComplete()) {
    test_runner::Alert(browser, "File \"" +
                                    download_item->GetFullPath().ToString() +
                                    "\" downloaded successfully.");
  }
}

bool ClientHandler::OnRequestMediaAccessPermission(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    const CefString& requesting_origin,
    uint32_t requested_permissions,
    CefRefPtr<CefMediaAccessCallback> callback) {
  callback->Continue(media_handling_disabled_ ? CEF_MEDIA_PERMISSION_NONE
                                              : requested_permissions);
  return true;
}

// ---------------------------------------------------------------------------
// Chrome commands and the context menu.

bool ClientHandler::OnChromeCommand(CefRefPtr<CefBrowser> browser,
                                    int command_id,
                                    cef_window_open_disposition_t disposition) {
  CHECK(!use_alloy_style_);
  const bool allowed = IsAllowedAppMenuCommandId(command_id) ||
                       IsAllowedContextMenuCommandId(command_id);
  bool block = false;
  if (filter_chrome_commands_) {
    block = !allowed;
  } else if (!with_controls_) {
    // Without controls only commands for the current tab may run.
    block = !(disposition == CEF_WOD_CURRENT_TAB && allowed);
  }
  if (block) {
    LOG(INFO) << "Blocking command " << command_id << " with disposition "
              << disposition;
    return true;
  }
  return false;
}

bool ClientHandler::IsChromeAppMenuItemVisible(CefRefPtr<CefBrowser> browser,
                                               int command_id) {
  CHECK(!use_alloy_style_);
  if (filter_chrome_commands_) {
    return IsAllowedAppMenuCommandId(command_id);
  }
  return true;
}

bool ClientHandler::IsChromePageActionIconVisible(
    cef_chrome_page_action_icon_type_t icon_type) {
  CHECK(!use_alloy_style_);
  if (filter_chrome_commands_) {
    return IsAllowedPageActionIcon(icon_type);
  }
  return true;
}

bool ClientHandler::IsChromeToolbarButtonVisible(
    cef_chrome_toolbar_button_type_t button_type) {
  CHECK(!use_alloy_style_);
  return !filter_chrome_commands_;
}

void ClientHandler::OnBeforeContextMenu(CefRefPtr<CefBrowser> browser,
                                        CefRefPtr<CefFrame> frame,
                                        CefRefPtr<CefContextMenuParams> params,
                                        CefRefPtr<CefMenuModel> model) {
  CHECK(CefCurrentlyOn(TID_UI));

  if (!use_alloy_style_ && (!with_controls_ || filter_chrome_commands_)) {
    // Drop Chrome's own items before ours are added.
    FilterContextMenuModel(model);
  }

  if ((params->GetTypeFlags() & (CM_TYPEFLAG_PAGE | CM_TYPEFLAG_FRAME)) != 0) {
    if (model->GetCount() > 0) {
      model->AddSeparator();
    }
    commands::AddCommandItem(model, commands::kShowDevTools);
    commands::AddCommandItem(model, commands::kCloseDevTools);
    if (use_alloy_style_) {
      model->AddSeparator();
      commands::AddCommandItem(model, commands::kInspectElement);
    }
    if (HasSSLInformation(browser)) {
      model->AddSeparator();
      commands::AddCommandItem(model, commands::kShowSslInformation);
    }
    if (use_alloy_style_) {
      model->AddSeparator();
      commands::AddCommandCheckItem(model, commands::kCursorChangeDisabled);
      if (mouse_cursor_change_disabled_) {
        model->SetChecked(commands::kCursorChangeDisabled, true);
      }
      model->AddSeparator();
      commands::AddCommandCheckItem(model, commands::kMediaHandlingDisabled);
      if (media_handling_disabled_) {
        model->SetChecked(commands::kMediaHandlingDisabled, true);
      }
    }
    model->AddSeparator();
    commands::AddCommandCheckItem(model, commands::kOfflineMode);
    if (offline_) {
      model->SetChecked(commands::kOfflineMode, true);
    }
    BuildTestMenu(browser, model);
  }

  if (delegate_) {
    delegate_->OnBeforeContextMenu(model);
  }
}

bool ClientHandler::OnContextMenuCommand(CefRefPtr<CefBrowser> browser,
                                         CefRefPtr<CefFrame> frame,
                                         CefRefPtr<CefContextMenuParams> params,
                                         int command_id,
                                         EventFlags event_flags) {
  CHECK(CefCurrentlyOn(TID_UI));
  switch (command_id) {
    case commands::kShowDevTools:
      ShowDevTools(browser, CefPoint());
      return true;
    case commands::kCloseDevTools:
      CloseDevTools(browser);
      return true;
    case commands::kInspectElement:
      ShowDevTools(browser, CefPoint(params->GetXCoord(), params->GetYCoord()));
      return true;
    case commands::kShowSslInformation:
      ShowSSLInformation(browser);
      return true;
    case commands::kCursorChangeDisabled:
      mouse_cursor_change_disabled_ = !mouse_cursor_change_disabled_;
      return true;
    case commands::kMediaHandlingDisabled:
      media_handling_disabled_ = !media_handling_disabled_;
      return true;
    case commands::kOfflineMode:
      offline_ = !offline_;
      SetOfflineState(browser, offline_);
      return true;
    default:
      return ExecuteTestMenu(browser, command_id);
  }
}

void ClientHandler::ShowDevTools(CefRefPtr<CefBrowser> browser,
                                 const CefPoint& inspect_element_at) {
  if (!CefCurrentlyOn(TID_UI)) {
    // Execute this method on the UI thread.
    CefPostTask(TID_UI, base::BindOnce(&ClientHandler::ShowDevTools,
                                       CefRefPtr<ClientHandler>(this), browser,
                                       inspect_element_at));
    return;
  }
  CefWindowInfo window_info;
  CefBrowserSettings settings;
  browser->GetHost()->ShowDevTools(window_info, nullptr, settings,
                                   inspect_element_at);
}

void ClientHandler::CloseDevTools(CefRefPtr<CefBrowser> browser) {
  browser->GetHost()->CloseDevTools();
}

void ClientHandler::SetOfflineState(CefRefPtr<CefBrowser> browser,
                                    bool offline) {
  CefRefPtr<CefDictionaryValue> params = CefDictionaryValue::Create();
  params->SetBool("offline", offline);
  params->SetDouble("latency", 0);
  params->SetDouble("downloadThroughput", 0);
  params->SetDouble("uploadThroughput", 0);
  browser->GetHost()->ExecuteDevToolsMethod(
      /*message_id=*/0, "Network.emulateNetworkConditions", params);
}

void ClientHandler::BuildTestMenu(CefRefPtr<CefBrowser> browser,
                                  CefRefPtr<CefMenuModel> model) {
  if (model->GetCount() > 0) {
    model->AddSeparator();
  }

  // Test context menu features.
  CefRefPtr<CefMenuModel> submenu =
      commands::AddCommandSubMenu(model, commands::kContextMenuTestSubmenu);
  commands::AddCommandCheckItem(submenu, commands::kContextMenuTestCheckItem);
  commands::AddCommandRadioItem(submenu, commands::kContextMenuTestRadioItem1,
                                0);
  commands::AddCommandRadioItem(submenu, commands::kContextMenuTestRadioItem2,
                                0);
  commands::AddCommandRadioItem(submenu, commands::kContextMenuTestRadioItem3,
                                0);
  if (test_menu_state_.check_item) {
    submenu->SetChecked(commands::kContextMenuTestCheckItem, true);
  }
  submenu->SetChecked(
      commands::kContextMenuTestRadioItem1 + test_menu_state_.radio_item, true);

  // Theme selection.
  CefRefPtr<CefMenuModel> theme_menu =
      commands::AddCommandSubMenu(model, commands::kThemeSubmenu);
  commands::AddCommandRadioItem(theme_menu, commands::kThemeModeSystem, 1);
  commands::AddCommandRadioItem(theme_menu, commands::kThemeModeLight, 1);
  commands::AddCommandRadioItem(theme_menu, commands::kThemeModeDark, 1);
  theme_menu->AddSeparator();
  commands::AddCommandRadioItem(theme_menu, commands::kThemeColorDefault, 2);
  commands::AddCommandRadioItem(theme_menu, commands::kThemeColorRed, 2);
  commands::AddCommandRadioItem(theme_menu, commands::kThemeColorGreen, 2);
  commands::AddCommandRadioItem(theme_menu, commands::kThemeColorBlue, 2);
  if (!use_alloy_style_) {
    theme_menu->AddSeparator();
    commands::AddCommandItem(theme_menu, commands::kThemeColorCustom);
  }

  // The scheme the request context shows now.
  CefRefPtr<CefRequestContext> request_context =
      browser->GetHost()->GetRequestContext();
  const cef_color_variant_t mode = request_context->GetChromeColorSchemeMode();
  int mode_id;
  switch (mode) {
    case CEF_COLOR_VARIANT_SYSTEM:
      mode_id = commands::kThemeModeSystem;
      break;
    case CEF_COLOR_VARIANT_LIGHT:
      mode_id = commands::kThemeModeLight;
      break;
    case CEF_COLOR_VARIANT_DARK:
      mode_id = commands::kThemeModeDark;
      break;
    default:
      CHECK(false);
      return;
  }
  theme_menu->SetChecked(mode_id, true);
  test_menu_state_.chrome_theme_mode = mode_id - commands::kThemeModeSystem;

  const cef_color_t color = request_context->GetChromeColorSchemeColor();
  for (size_t i = 0; i < std::size(kThemeColors); ++i) {
    if (color == kThemeColors[i]) {
      const int color_id = commands::kThemeColorDefault + static_cast<int>(i);
      theme_menu->SetChecked(color_id, true);
      test_menu_state_.chrome_theme_color = static_cast<int>(i);
      break;
    }
  }
}

bool ClientHandler::ExecuteTestMenu(CefRefPtr<CefBrowser> browser,
                                    int command_id) {
  if (command_id == commands::kContextMenuTestCheckItem) {
    // Toggle the check item.
    test_menu_state_.check_item = !test_menu_state_.check_item;
    return true;
  }
  if (command_id >= commands::kContextMenuTestRadioItem1 &&
      command_id <= commands::kContextMenuTestRadioItem3) {
    // Store the selected radio item.
    test_menu_state_.radio_item =
        command_id - commands::kContextMenuTestRadioItem1;
    return true;
  }
  if (command_id == commands::kThemeColorCustom) {
    browser->GetMainFrame()->LoadURL("chrome://settings/manageProfile");
    return true;
  }
  if (command_id >= commands::kThemeModeSystem &&
      command_id <= commands::kThemeColorBlue) {
    int mode = test_menu_state_.chrome_theme_mode;
    int color = test_menu_state_.chrome_theme_color;
    if (command_id <= commands::kThemeModeDark) {
      mode = command_id - commands::kThemeModeSystem;
      test_menu_state_.chrome_theme_mode = mode;
    } else {
      color = command_id - commands::kThemeColorDefault;
      test_menu_state_.chrome_theme_color = color;
    }
    const cef_color_variant_t variant =
        mode < 0 ? CEF_COLOR_VARIANT_TONAL_SPOT
                 : static_cast<cef_color_variant_t>(mode);
    const cef_color_t user_color = color < 0 ? 0 : kThemeColors[color];
    browser->GetHost()->GetRequestContext()->SetChromeColorScheme(variant,
                                                                  user_color);
    return true;
  }
  // Allow default handling to proceed.
  return false;
}

bool ClientHandler::HasSSLInformation(CefRefPtr<CefBrowser> browser) {
  CefRefPtr<CefNavigationEntry> nav =
      browser->GetHost()->GetVisibleNavigationEntry();
  return nav && nav->GetSSLStatus() &&
         nav->GetSSLStatus()->IsSecureConnection();
}

void ClientHandler::ShowSSLInformation(CefRefPtr<CefBrowser> browser) {
  std::stringstream ss;
  CefRefPtr<CefNavigationEntry> nav =
      browser->GetHost()->GetVisibleNavigationEntry();
  if (!nav) {
    return;
  }
  CefRefPtr<CefSSLStatus> ssl_status = nav->GetSSLStatus();
  if (!ssl_status) {
    return;
  }

  ss << "<html><head><title>SSL Information</title></head>"
        "<body bgcolor=\"white\">"
        "<h3>SSL Connection</h3>"
        "<table border=1><tr><th>Field</th><th>Value</th></tr>";

  CefURLParts urlparts;
  if (CefParseURL(nav->GetURL(), urlparts)) {
    const std::string port = urlparts.port.ToString();
    ss << "<tr><td>Server</td><td>" << EscapeHtml(urlparts.host.ToString());
    if (!port.empty()) {
      ss << ":" << EscapeHtml(port);
    }
    ss << "</td></tr>";
  }

  ss << "<tr><td>SSL Version</td><td>"
     << GetSSLVersionString(ssl_status->GetSSLVersion()) << "</td></tr>";
  ss << "<tr><td>Content Status</td><td>"
     << GetContentStatusString(ssl_status->GetContentStatus()) << "</td></tr>";
  ss << "</table>";

  CefRefPtr<CefX509Certificate> cert = ssl_status->GetX509Certificate();
  if (cert.get()) {
    ss << GetCertificateInformation(cert, ssl_status->GetCertStatus());
  }

  ss << "</body></html>";

  auto config = std::make_unique<RootWindowConfig>();
  config->with_controls = false;
  config->with_osr = is_osr_;
  config->url = test_runner::GetDataURI(ss.str(), "text/html");
  MainContext::Get()->GetRootWindowManager()->CreateRootWindow(
      std::move(config));
}

// ---------------------------------------------------------------------------
// Notifications. On the main thread the delegate is called at once; on any
// other thread the notification re-posts itself there, holding a reference
// to this handler, and checks the delegate again when it runs.

#define NOTIFY_ON_MAIN_THREAD(method, ...)                           \
  if (!CURRENTLY_ON_MAIN_THREAD()) {                                 \
    MAIN_POST_CLOSURE(base::BindOnce(&ClientHandler::method,         \
                                     CefRefPtr<ClientHandler>(this), \
                                     ##__VA_ARGS__));                \
    return;                                                          \
  }                                                                  \
  if (!delegate_) {                                                  \
    return;                                                          \
  }

void ClientHandler::NotifyBrowserCreated(CefRefPtr<CefBrowser> browser) {
  NOTIFY_ON_MAIN_THREAD(NotifyBrowserCreated, browser)
  delegate_->OnBrowserCreated(browser);
}

void ClientHandler::NotifyBrowserClosing(CefRefPtr<CefBrowser> browser) {
  NOTIFY_ON_MAIN_THREAD(NotifyBrowserClosing, browser)
  delegate_->OnBrowserClosing(browser);
}

void ClientHandler::NotifyBrowserClosed(CefRefPtr<CefBrowser> browser) {
  NOTIFY_ON_MAIN_THREAD(NotifyBrowserClosed, browser)
  delegate_->OnBrowserClosed(browser);
}

void ClientHandler::NotifyAddress(const CefString& url) {
  NOTIFY_ON_MAIN_THREAD(NotifyAddress, url)
  delegate_->OnSetAddress(url.ToString());
}

void ClientHandler::NotifyTitle(const CefString& title) {
  NOTIFY_ON_MAIN_THREAD(NotifyTitle, title)
  delegate_->OnSetTitle(title.ToString());
}

void ClientHandler::NotifyFavicon(CefRefPtr<CefImage> image) {
  NOTIFY_ON_MAIN_THREAD(NotifyFavicon, image)
  delegate_->OnSetFavicon(image);
}

void ClientHandler::NotifyFullscreen(bool fullscreen) {
  NOTIFY_ON_MAIN_THREAD(NotifyFullscreen, fullscreen)
  delegate_->OnSetFullscreen(fullscreen);
}

void ClientHandler::NotifyAutoResize(const CefSize& new_size) {
  NOTIFY_ON_MAIN_THREAD(NotifyAutoResize, new_size)
  delegate_->OnAutoResize(new_size);
}

void ClientHandler::NotifyContentsBounds(const CefRect& new_bounds) {
  NOTIFY_ON_MAIN_THREAD(NotifyContentsBounds, new_bounds)
  delegate_->OnContentsBounds(new_bounds);
}

void ClientHandler::NotifyLoadingState(bool isLoading,
                                       bool canGoBack,
                                       bool canGoForward) {
  NOTIFY_ON_MAIN_THREAD(NotifyLoadingState, isLoading, canGoBack, canGoForward)
  delegate_->OnSetLoadingState(isLoading, canGoBack, canGoForward);
}

void ClientHandler::NotifyDraggableRegions(
    const std::vector<CefDraggableRegion>& regions) {
  NOTIFY_ON_MAIN_THREAD(NotifyDraggableRegions, regions)
  delegate_->OnSetDraggableRegions(regions);
}

void ClientHandler::NotifyTakeFocus(bool next) {
  NOTIFY_ON_MAIN_THREAD(NotifyTakeFocus, next)
  delegate_->OnTakeFocus(next);
}

#undef NOTIFY_ON_MAIN_THREAD

}  // namespace client
