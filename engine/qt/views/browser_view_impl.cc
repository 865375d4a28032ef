#include "qt/views/browser_view_impl.h"

#include <QWebEngineView>

#include <map>
#include <utility>

#include "include/wrapper/cef_helpers.h"
#include "qt/browser/input_filter.h"
#include "qt/views/window_impl.h"

namespace cefqt {

namespace {

int g_last_view_serial = 0;

int NextViewSerial() {
  return ++g_last_view_serial;
}

std::map<int, BrowserViewImpl*>& ViewsByBrowserId() {
  static std::map<int, BrowserViewImpl*> views;
  return views;
}

// The container keeps the page view filling it.
class BrowserContainer : public QWidget {
 public:
  void SetWebView(QWebEngineView* view) {
    web_view_ = view;
    if (view) {
      view->setParent(this);
      view->setGeometry(rect());
      view->show();
      setFocusProxy(view);
    } else {
      setFocusProxy(nullptr);
    }
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (web_view_)
      web_view_->setGeometry(rect());
  }

 private:
  QPointer<QWebEngineView> web_view_;
};

// Hosts a popup in a window of its own when the opener's delegate did not
// place it: the engine's default handling of browser view popups.
class DefaultPopupWindowDelegate : public CefWindowDelegate {
 public:
  explicit DefaultPopupWindowDelegate(CefRefPtr<CefBrowserView> view)
      : view_(view) {}

  void OnWindowCreated(CefRefPtr<CefWindow> window) override {
    window->AddChildView(view_);
    window->Show();
    view_->RequestFocus();
  }
  void OnWindowDestroyed(CefRefPtr<CefWindow> window) override {
    view_ = nullptr;
  }
  bool CanClose(CefRefPtr<CefWindow> window) override {
    CefRefPtr<CefBrowser> browser = view_ ? view_->GetBrowser() : nullptr;
    return !browser || browser->GetHost()->TryCloseBrowser();
  }
  CefSize GetPreferredSize(CefRefPtr<CefView> view) override {
    return CefSize(800, 600);
  }

 private:
  CefRefPtr<CefBrowserView> view_;

  IMPLEMENT_REFCOUNTING(DefaultPopupWindowDelegate);
};

cef_runtime_style_t RequestedStyle(CefRefPtr<CefBrowserViewDelegate> delegate) {
  return delegate ? delegate->GetBrowserRuntimeStyle()
                  : CEF_RUNTIME_STYLE_DEFAULT;
}

cef_runtime_style_t ResolveStyle(cef_runtime_style_t style) {
  // There is no Chrome UI here; a Chrome-style browser behaves as Alloy but
  // reports the style it asked for.
  return style == CEF_RUNTIME_STYLE_DEFAULT ? CEF_RUNTIME_STYLE_CHROME : style;
}

}  // namespace

int LastBrowserViewSerial() {
  return g_last_view_serial;
}

BrowserViewImpl::BrowserViewImpl(CefRefPtr<CefClient> client,
                                 const CefString& url,
                                 const CefBrowserSettings& settings,
                                 CefRefPtr<CefDictionaryValue> extra_info,
                                 CefRefPtr<CefRequestContext> request_context,
                                 CefRefPtr<CefBrowserViewDelegate> delegate)
    : ViewImpl<CefBrowserView>(delegate, "BrowserView"),
      browser_delegate_(delegate),
      client_(client),
      url_(url),
      settings_(settings),
      extra_info_(extra_info),
      request_context_(request_context),
      requested_style_(RequestedStyle(delegate)),
      runtime_style_(ResolveStyle(requested_style_)),
      serial_(NextViewSerial()) {
  InitContainer();
}

BrowserViewImpl::BrowserViewImpl(CefRefPtr<CefBrowser> browser,
                                 QWebEngineView* web_view,
                                 CefRefPtr<CefBrowserViewDelegate> delegate)
    : ViewImpl<CefBrowserView>(delegate, "BrowserView"),
      browser_delegate_(delegate),
      requested_style_(RequestedStyle(delegate)),
      runtime_style_(ResolveStyle(requested_style_)),
      serial_(NextViewSerial()),
      browser_requested_(true) {
  InitContainer();
  AdoptBrowser(browser, web_view);
}

BrowserViewImpl::~BrowserViewImpl() {
  // No delegate calls from a destructor: nothing may take a reference now.
  ReleaseBrowser(false);
}

void BrowserViewImpl::InitContainer() {
  auto* container = new BrowserContainer();
  SetWidget(container);
  focusable_ = true;
  container->setFocusPolicy(Qt::StrongFocus);
}

// static
BrowserViewImpl* BrowserViewImpl::FromBrowser(CefRefPtr<CefBrowser> browser) {
  if (!browser)
    return nullptr;
  auto& views = ViewsByBrowserId();
  auto it = views.find(browser->GetIdentifier());
  return it == views.end() ? nullptr : it->second;
}

void BrowserViewImpl::AdoptBrowser(CefRefPtr<CefBrowser> browser,
                                   QWebEngineView* web_view) {
  browser_ = browser;
  web_view_ = web_view;
  if (browser_) {
    ViewsByBrowserId()[browser_->GetIdentifier()] = this;
    SetBrowserViewHost(browser_, this);
  }
  if (auto* container = static_cast<BrowserContainer*>(widget_.data()))
    container->SetWebView(web_view);
}

void BrowserViewImpl::OnHostedBrowserCreated(CefRefPtr<CefBrowser> browser,
                                             QWebEngineView* view) {
  AdoptBrowser(browser, view);
}

bool BrowserViewImpl::HasHostWindow() {
  // An overlay is a host of its own, as in CEF: its page closing ends the
  // browser and leaves the window under it open.
  ViewImplBase* root = this;
  while (root->parent())
    root = root->parent();
  return root->AsWindowImpl() && GetWindowImpl() != nullptr;
}

bool BrowserViewImpl::IsHostWindowOwnView() {
  WindowImpl* window = GetWindowImpl();
  return window && window->IsOwnBrowserView(serial_);
}

void BrowserViewImpl::RemovedFromWindow() {
  if (browser_)
    NotifyHostedViewRemovedFromWindow(browser_);
}

void BrowserViewImpl::AddedToWindow() {
  if (WindowImpl* window = GetWindowImpl())
    window->NoteBrowserViewAdded(serial_);
  if (browser_requested_ || !widget_)
    return;
  browser_requested_ = true;
  HostedBrowser hosted =
      CreateHostedBrowser(client_, url_, settings_, extra_info_,
                          request_context_, widget_, this, requested_style_);
  if (!hosted.browser) {
    LOG(ERROR) << "Browser creation failed";
    return;
  }
  AdoptBrowser(hosted.browser, hosted.view);
  if (browser_delegate_)
    browser_delegate_->OnBrowserCreated(this, browser_);
}

void BrowserViewImpl::WidgetDestroying() {
  ReleaseBrowser(true);
}

void BrowserViewImpl::ReleaseBrowser(bool notify_delegate) {
  if (!browser_)
    return;
  CefRefPtr<CefBrowser> browser = browser_;
  ViewsByBrowserId().erase(browser->GetIdentifier());
  SetBrowserViewHost(browser, nullptr);
  browser_ = nullptr;
  // The page view dies with our widget; the browser finishes closing now.
  NotifyHostedViewDestroyed(browser);
  if (notify_delegate && browser_delegate_)
    browser_delegate_->OnBrowserDestroyed(this, browser);
}

void BrowserViewImpl::RequestFocus() {
  CEF_REQUIRE_UI_THREAD();
  RequestViewFocus(this);
  if (!web_view_)
    return;
  if (ViewHasFocus(this)) {
    HoldKeysUntilPageFocused(web_view_);
    return;
  }
  // The view's window is on its way to the front (a window just opened, or
  // one brought back after a dialog): until the desktop has made it the
  // active window, the keys typed for it reach the window that had the
  // focus.
  WindowImpl* window = GetWindowImpl();
  if (window && window->ActivationPending()) {
    // Once the user has gone to another window, the keys they type there
    // are not this window's, whatever its views ask for afterwards.
    CefRefPtr<WindowImpl> pending = window;
    HoldAllKeysUntilPageFocused(
        web_view_, [pending]() { pending->ForgetActivationAsked(); });
  }
}

QWidget* BrowserViewImpl::FocusWidget() {
  if (web_view_)
    return web_view_;
  return widget_;
}

void BrowserViewImpl::CloseHostWindow() {
  CEF_REQUIRE_UI_THREAD();
  if (WindowImpl* window = GetWindowImpl())
    window->Close();
}

void BrowserViewImpl::OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) {
  if (!browser_ || !browser_->IsSame(browser))
    return;
  CefRefPtr<CefBrowserView> self = this;
  ViewsByBrowserId().erase(browser->GetIdentifier());
  browser_ = nullptr;
  web_view_ = nullptr;
  if (auto* container = static_cast<BrowserContainer*>(widget_.data()))
    container->SetWebView(nullptr);
  if (browser_delegate_)
    browser_delegate_->OnBrowserDestroyed(self, browser);
}

bool BrowserViewImpl::OnPopupCreated(CefRefPtr<CefBrowser> popup,
                                     QWebEngineView* popup_view,
                                     CefRefPtr<CefClient> popup_client,
                                     const CefBrowserSettings& settings,
                                     bool is_devtools) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefBrowserView> self = this;
  CefRefPtr<CefBrowserViewDelegate> popup_delegate;
  if (browser_delegate_) {
    popup_delegate = browser_delegate_->GetDelegateForPopupBrowserView(
        self, settings, popup_client, is_devtools);
  }
  if (is_devtools && !popup_delegate) {
    // No window of the client's for them: the developer tools open in the
    // engine's own default window.
    return false;
  }
  CefRefPtr<BrowserViewImpl> popup_browser_view =
      new BrowserViewImpl(popup, popup_view, popup_delegate);
  if (popup_delegate)
    popup_delegate->OnBrowserCreated(popup_browser_view.get(), popup);
  const bool placed =
      browser_delegate_ && browser_delegate_->OnPopupBrowserViewCreated(
                               self, popup_browser_view.get(), is_devtools);
  if (!placed) {
    CefWindow::CreateTopLevelWindow(
        new DefaultPopupWindowDelegate(popup_browser_view.get()));
  }
  return true;
}

void BrowserViewImpl::OnPageFullscreenRequested(bool fullscreen) {
  // An Alloy-style client in an Alloy-style window handles page fullscreen
  // through its display handler; a Chrome-style window follows the pages of
  // its browser views itself, whatever their style.
  WindowImpl* window = GetWindowImpl();
  if (!window || (runtime_style_ != CEF_RUNTIME_STYLE_CHROME &&
                  window->GetRuntimeStyle() != CEF_RUNTIME_STYLE_CHROME)) {
    return;
  }
  if (fullscreen) {
    // A window that was fullscreen already stays so when the page leaves.
    window_fullscreen_for_page_ = !window->IsFullscreen();
    window->SetFullscreen(true);
    return;
  }
  if (std::exchange(window_fullscreen_for_page_, false))
    window->SetFullscreen(false);
}

}  // namespace cefqt

// static
CefRefPtr<CefBrowserView> CefBrowserView::CreateBrowserView(
    CefRefPtr<CefClient> client,
    const CefString& url,
    const CefBrowserSettings& settings,
    CefRefPtr<CefDictionaryValue> extra_info,
    CefRefPtr<CefRequestContext> request_context,
    CefRefPtr<CefBrowserViewDelegate> delegate) {
  CEF_REQUIRE_UI_THREAD();
  return new cefqt::BrowserViewImpl(client, url, settings, extra_info,
                                    request_context, delegate);
}

// static
CefRefPtr<CefBrowserView> CefBrowserView::GetForBrowser(
    CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  return cefqt::BrowserViewImpl::FromBrowser(browser);
}
