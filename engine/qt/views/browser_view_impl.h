// Browser views: a container widget holding the browser's QWebEngineView.
// The browser is created when the view first joins a window.

#ifndef CEFQT_VIEWS_BROWSER_VIEW_IMPL_H_
#define CEFQT_VIEWS_BROWSER_VIEW_IMPL_H_

#include <QPointer>

#include "include/views/cef_browser_view.h"
#include "qt/browser/browser_host_view.h"
#include "qt/views/view_impl.h"

class QWebEngineView;

namespace cefqt {

// The serial of the browser view made last (0 before the first); UI thread.
int LastBrowserViewSerial();

class BrowserViewImpl final : public ViewImpl<CefBrowserView>,
                              public BrowserViewHost {
 public:
  // A view whose browser will be created with these arguments.
  BrowserViewImpl(CefRefPtr<CefClient> client,
                  const CefString& url,
                  const CefBrowserSettings& settings,
                  CefRefPtr<CefDictionaryValue> extra_info,
                  CefRefPtr<CefRequestContext> request_context,
                  CefRefPtr<CefBrowserViewDelegate> delegate);
  // A view for a popup whose browser exists already.
  BrowserViewImpl(CefRefPtr<CefBrowser> browser,
                  QWebEngineView* web_view,
                  CefRefPtr<CefBrowserViewDelegate> delegate);
  ~BrowserViewImpl() override;

  static BrowserViewImpl* FromBrowser(CefRefPtr<CefBrowser> browser);

  // ViewImplBase:
  void AddedToWindow() override;
  void RemovedFromWindow() override;
  void WidgetDestroying() override;
  QWidget* FocusWidget() override;
  CefSize CalculatePreferredSize() override { return CefSize(); }

  // CefView:
  CefRefPtr<CefBrowserView> AsBrowserView() override { return this; }
  // Keys typed right after the request reach the page after its focus.
  void RequestFocus() override;

  // CefBrowserView:
  CefRefPtr<CefBrowser> GetBrowser() override { return browser_; }
  CefRefPtr<CefView> GetChromeToolbar() override { return nullptr; }
  void SetPreferAccelerators(bool prefer_accelerators) override {
    prefer_accelerators_ = prefer_accelerators;
  }
  cef_runtime_style_t GetRuntimeStyle() override { return runtime_style_; }
  bool prefer_accelerators() const { return prefer_accelerators_; }

  // BrowserViewHost:
  void CloseHostWindow() override;
  void OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) override;
  bool OnPopupCreated(CefRefPtr<CefBrowser> popup,
                      QWebEngineView* popup_view,
                      CefRefPtr<CefClient> popup_client,
                      const CefBrowserSettings& settings,
                      bool is_devtools) override;
  void OnPageFullscreenRequested(bool fullscreen) override;
  void OnHostedBrowserCreated(CefRefPtr<CefBrowser> browser,
                              QWebEngineView* view) override;
  bool HasHostWindow() override;
  bool IsHostWindowOwnView() override;

 private:
  void InitContainer();
  void AdoptBrowser(CefRefPtr<CefBrowser> browser, QWebEngineView* web_view);
  void ReleaseBrowser(bool notify_delegate);
  CefRefPtr<CefBrowserViewDelegate> browser_delegate() const {
    return browser_delegate_;
  }

  CefRefPtr<CefBrowserViewDelegate> browser_delegate_;
  CefRefPtr<CefClient> client_;
  CefString url_;
  CefBrowserSettings settings_;
  CefRefPtr<CefDictionaryValue> extra_info_;
  CefRefPtr<CefRequestContext> request_context_;
  cef_runtime_style_t requested_style_ = CEF_RUNTIME_STYLE_DEFAULT;
  cef_runtime_style_t runtime_style_ = CEF_RUNTIME_STYLE_CHROME;
  // Tells this view from any other, live or gone, for its window.
  const int serial_;
  bool browser_requested_ = false;
  bool prefer_accelerators_ = false;
  // The window went fullscreen for this view's page, and gives that back
  // when the page leaves fullscreen.
  bool window_fullscreen_for_page_ = false;
  CefRefPtr<CefBrowser> browser_;
  QPointer<QWebEngineView> web_view_;

  IMPLEMENT_REFCOUNTING(BrowserViewImpl);
};

}  // namespace cefqt

#endif  // CEFQT_VIEWS_BROWSER_VIEW_IMPL_H_
