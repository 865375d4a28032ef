#include "browser/popups.h"

#include <QRect>
#include <QUrl>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "browser/browser_impl.h"
#include "browser/request_context_impl.h"
#include "core/host_display.h"
#include "include/base/cef_logging.h"
#include "include/cef_life_span_handler.h"
#include "include/wrapper/cef_helpers.h"
#include "osr/windowless_view.h"

namespace cefqt {

Popups::Popups(BrowserImpl* opener) : opener_(opener) {}

void Popups::OnNewWindowRequested(QWebEngineNewWindowRequest& request) {
  if (opener_->IsClosed())
    return;
  CefRefPtr<BrowserImpl> keep_alive(opener_);
  std::string target_url = UrlForEmbedder(request.requestedUrl());
  // The web engine names a window opened on no address (window.open() or
  // window.open('')), or on one the page may not open, by its blocked page;
  // the window opens blank, which the client knows as an empty target.
  if (target_url == "about:blank#blocked")
    target_url.clear();
  cef_window_open_disposition_t disposition = CEF_WOD_NEW_POPUP;
  switch (request.destination()) {
    case QWebEngineNewWindowRequest::InNewTab:
      disposition = CEF_WOD_NEW_FOREGROUND_TAB;
      break;
    case QWebEngineNewWindowRequest::InNewBackgroundTab:
      disposition = CEF_WOD_NEW_BACKGROUND_TAB;
      break;
    case QWebEngineNewWindowRequest::InNewWindow:
      disposition = CEF_WOD_NEW_WINDOW;
      break;
    case QWebEngineNewWindowRequest::InNewDialog:
      disposition = CEF_WOD_NEW_POPUP;
      break;
  }
  const bool user_gesture = request.isUserInitiated();

  // The pop-up blocker: a page opens windows without a click only when its
  // origin's pop-up setting allows it.
  if (!user_gesture && !opener_->request_context()->AllowsPopupsFrom(
                           opener_->CurrentURL().ToString())) {
    LOG(WARNING) << "Blocked a pop-up without a user gesture";
    return;
  }

  // Links opened in a background tab by the user go to OnOpenURLFromTab
  // first, as they do not need a script connection to this page.
  if (disposition == CEF_WOD_NEW_BACKGROUND_TAB) {
    CefRefPtr<CefClient> client = opener_->client();
    CefRefPtr<CefRequestHandler> rh =
        client ? client->GetRequestHandler() : nullptr;
    if (rh && rh->OnOpenURLFromTab(opener_, opener_->GetMainFrame(), target_url,
                                   disposition, user_gesture)) {
      return;
    }
  }

  const QRect geometry = request.requestedGeometry();
  PopupPlan plan;
  if (!TakePreparedPopup(target_url, &plan)) {
    CefPopupFeatures features;
    if (geometry.isValid()) {
      features.x = geometry.x();
      features.xSet = 1;
      features.y = geometry.y();
      features.ySet = 1;
      features.width = geometry.width();
      features.widthSet = 1;
      features.height = geometry.height();
      features.heightSet = 1;
    }
    features.isPopup = disposition == CEF_WOD_NEW_POPUP ? 1 : 0;
    if (!AskClientForPopup(target_url, disposition, user_gesture, features,
                           &plan)) {
      return;  // Canceled: the engine drops the new page.
    }
  } else if (geometry.isValid() && plan.window_info.bounds.width <= 0) {
    plan.window_info.bounds = CefRect(geometry.x(), geometry.y(),
                                      geometry.width(), geometry.height());
  }
  if (opener_->IsClosed())
    return;

  // The popup adopts the engine's new page: opener and POST body survive.
  QWebEnginePage* popup_page = opener_->NewPopupPage();
  // The engine hands over a page whose renderer already exists, so its web
  // preferences were never computed; the first paint of content the opener
  // wrote into it then dereferences them and the process dies. A page that
  // has started once holds preferences (an empty script starts it without
  // a navigation), and applying its settings again after the hand-over
  // passes them on.
  popup_page->runJavaScript(QString());
  CefRefPtr<BrowserImpl> popup =
      CreatePopup(plan.client, plan.settings, plan.extra_info, plan.window_info,
                  popup_page);
  request.openIn(popup_page);
  popup->OnContentsAdopted();
  ShowPopup(popup, plan.window_info, /*is_devtools=*/false);
}

bool Popups::AskClientForPopup(const std::string& url,
                               cef_window_open_disposition_t disposition,
                               bool user_gesture,
                               const CefPopupFeatures& features,
                               PopupPlan* plan) {
  plan->url = url;
  plan->window_info.runtime_style = opener_->runtime_style();
  if (features.widthSet && features.heightSet) {
    plan->window_info.bounds =
        CefRect(features.x, features.y, features.width, features.height);
  }
  plan->client = opener_->client();
  plan->settings = opener_->settings();
  plan->popup_id = next_popup_id_++;
  bool no_javascript_access = false;
  CefRefPtr<CefClient> client = opener_->client();
  CefRefPtr<CefLifeSpanHandler> handler =
      client ? client->GetLifeSpanHandler() : nullptr;
  return !handler || !handler->OnBeforePopup(
                         opener_, opener_->GetMainFrame(), plan->popup_id, url,
                         CefString(), disposition, user_gesture, features,
                         plan->window_info, plan->client, plan->settings,
                         plan->extra_info, &no_javascript_access);
}

bool Popups::OnWindowOpenAsked(const std::string& target_url,
                               bool user_gesture,
                               const std::string& features) {
  CEF_REQUIRE_UI_THREAD();
  if (opener_->IsClosed() || opener_->IsReadyToBeClosed())
    return false;
  CefRefPtr<BrowserImpl> keep_alive(opener_);
  // The pop-up blocker refuses a window without a click where the page's
  // pop-up setting does not allow one. The client is asked all the same, as
  // of every popup, so that it knows of the refusal (a browser tells the
  // user of a blocked pop-up): a popup it lets through is aborted at once.
  const bool blocked =
      !user_gesture && !opener_->request_context()->AllowsPopupsFrom(
                           opener_->CurrentURL().ToString());
  if (!blocked)
    AbortPreparedPopup();
  // The web engine opens a call with window features as a popup and any
  // other as a tab.
  CefPopupFeatures popup_features;
  popup_features.isPopup = features.empty() ? 0 : 1;
  PopupPlan plan;
  if (!AskClientForPopup(
          target_url,
          features.empty() ? CEF_WOD_NEW_FOREGROUND_TAB : CEF_WOD_NEW_POPUP,
          user_gesture, popup_features, &plan)) {
    return false;
  }
  if (opener_->IsClosed())
    return false;
  if (blocked) {
    TellClientPopupAborted(plan.popup_id);
    return false;
  }
  prepared_popup_ = std::move(plan);
  return true;
}

bool Popups::TakePreparedPopup(const std::string& url, PopupPlan* plan) {
  if (!prepared_popup_)
    return false;
  // Both addresses in the web engine's spelling.
  const auto same = [](const std::string& a, const std::string& b) {
    return QUrl(QString::fromStdString(a)).toString() ==
           QUrl(QString::fromStdString(b)).toString();
  };
  if (!same(prepared_popup_->url, url)) {
    AbortPreparedPopup();
    return false;
  }
  *plan = std::move(*prepared_popup_);
  prepared_popup_.reset();
  return true;
}

void Popups::AbortPreparedPopup() {
  if (!prepared_popup_)
    return;
  // The web engine made no window for it (the page named an open window,
  // or the click's activation ran out): the client forgets it.
  const int popup_id = prepared_popup_->popup_id;
  prepared_popup_.reset();
  TellClientPopupAborted(popup_id);
}

void Popups::TellClientPopupAborted(int popup_id) {
  CefRefPtr<CefClient> client = opener_->client();
  CefRefPtr<CefLifeSpanHandler> handler =
      client ? client->GetLifeSpanHandler() : nullptr;
  if (handler)
    handler->OnBeforePopupAborted(opener_, popup_id);
}

CefRefPtr<BrowserImpl> Popups::CreatePopup(
    CefRefPtr<CefClient> client,
    const CefBrowserSettings& settings,
    CefRefPtr<CefDictionaryValue> extra_info,
    const CefWindowInfo& window_info,
    QWebEnginePage* page) {
  BrowserImpl::CreateParams params;
  params.client = client;
  params.settings = settings;
  params.extra_info = extra_info;
  params.request_context = opener_->request_context().get();
  params.runtime_style = window_info.runtime_style;
  params.is_popup = true;
  params.opener_id = opener_->GetIdentifier();
  params.adopt_page = page;
  return BrowserImpl::Create(params);
}

void Popups::ShowPopup(CefRefPtr<BrowserImpl> popup,
                       const CefWindowInfo& window_info,
                       bool is_devtools) {
  QWidget* popup_parent = static_cast<QWidget*>(window_info.parent_view);
  if (window_info.windowless_rendering_enabled) {
    WindowlessView::Attach(popup, window_info,
                           popup->settings().windowless_frame_rate);
  } else if (popup_parent) {
    // The client names the widget that holds the popup.
    popup->CreateView(popup_parent)->show();
  } else if (opener_->view_host() &&
             opener_->view_host()->OnPopupCreated(
                 popup.get(), popup->CreateView(nullptr), popup->client(),
                 popup->settings(), is_devtools)) {
    // The browser view's window placed it.
    popup->set_owns_view(false);
  } else {
    popup->ShowInDefaultWindow(window_info.bounds,
                               is_devtools ? "DevTools" : CefString());
  }
  popup->NotifyCreated();
}

}  // namespace cefqt
