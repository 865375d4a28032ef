// A browser over one QWebEnginePage: the CefBrowser, its host, its frames,
// and the glue that turns the page's signals into the client's callbacks.
#ifndef CEFQT_BROWSER_BROWSER_IMPL_H_
#define CEFQT_BROWSER_BROWSER_IMPL_H_

#include <QPointer>
#include <QString>
#include <atomic>
#include <mutex>
#include <string>

#include "browser/browser_close.h"
#include "browser/browser_devtools.h"
#include "browser/browser_host_view.h"
#include "browser/file_chooser.h"
#include "browser/first_load_hold.h"
#include "browser/frame_bridge.h"
#include "browser/load_state.h"
#include "browser/navigation.h"
#include "browser/page_bridge.h"
#include "browser/page_dialog_host.h"
#include "browser/page_dialogs.h"
#include "browser/page_title.h"
#include "browser/popups.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_request_context.h"

#include <QWebEnginePage>
#include <QWebEngineView>

class QWebEngineUrlRequestJob;
class QWebEngineLoadingInfo;

namespace cefqt {

class FrameImpl;
class HostImpl;
class RequestContextImpl;

class BrowserImpl : public CefBrowser,
                    private FrameBridge::Host,
                    private LoadState::Delegate,
                    private Navigation::Delegate,
                    private PageDialogHost::Delegate,
                    private FileChooserHost::Delegate,
                    private PageTitle::Delegate,
                    private BrowserClose::Delegate {
 public:
  struct CreateParams {
    CefRefPtr<CefClient> client;
    CefBrowserSettings settings;
    CefRefPtr<CefDictionaryValue> extra_info;
    CefRefPtr<CefRequestContext> request_context;
    cef_runtime_style_t runtime_style = CEF_RUNTIME_STYLE_DEFAULT;
    bool is_popup = false;
    int opener_id = 0;
    QWebEnginePage* adopt_page = nullptr;  // Set for popups.
  };

  // UI thread. Builds the page (unless one is adopted) but runs no callback.
  static CefRefPtr<BrowserImpl> Create(const CreateParams& params);

  // UI thread. Runs OnAfterCreated and attaches the periphery.
  void NotifyCreated();
  // UI thread. Puts the page in `view` (or a new default window when null).
  QWebEngineView* CreateView(QWidget* parent);
  void ShowInDefaultWindow(const CefRect& bounds, const CefString& title);

  QWebEnginePage* page() const { return page_; }
  // How the main frame's current document was reached.
  cef_transition_type_t last_transition() const {
    return navigation_.last_transition();
  }
  QWebEngineView* view() const { return view_; }
  // Null once the browser has closed (any thread).
  CefRefPtr<CefClient> client() const {
    std::lock_guard<std::mutex> guard(client_lock_);
    return client_;
  }
  CefRefPtr<RequestContextImpl> request_context() const;
  int opener_id() const { return opener_id_; }
  cef_runtime_style_t runtime_style() const { return runtime_style_; }
  void set_view_host(BrowserViewHost* host) { view_host_ = host; }
  BrowserViewHost* view_host() const { return view_host_; }
  const CefBrowserSettings& settings() const { return settings_; }
  // False once the window of a browser view holds the view made without a
  // parent: the window, not the engine, closes it.
  void set_owns_view(bool owns_view) { owns_view_ = owns_view; }
  // A page in this browser's profile for a popup or the developer tools to
  // adopt (CreateParams::adopt_page).
  QWebEnginePage* NewPopupPage();
  // The page has taken over the contents the web engine made for a popup.
  void OnContentsAdopted();
  // The browser's own load of an address (LoadURL, LoadRequest): a
  // navigation (through the page's leave question) that a fresh page's
  // first load may hold (first_load_hold.h).
  void StartLoad(std::function<void(QWebEnginePage*)> load);
  // Gives the page the session history saved from another (Back and
  // Forward lists and the entry shown) and loads that entry; false for
  // bytes the web engine cannot read.
  bool RestoreHistory(const QByteArray& bytes);

  // Developer tools of this page (UI thread). The client decides where they
  // go (OnBeforeDevToolsPopup): a browser of their own, placed like a popup,
  // or the engine's default window.
  void ShowDevTools(const CefWindowInfo& window_info,
                    CefRefPtr<CefClient> client,
                    const CefBrowserSettings& settings,
                    const CefPoint& inspect_element_at);
  void CloseDevTools();
  bool HasDevTools();

  // The close sequence, the leave-page question and navigations the browser
  // starts through it: BrowserClose's, which says what each does. UI thread.
  void CloseBrowser(bool force_close);
  bool TryCloseBrowser();
  bool IsReadyToBeClosed() const { return close_.do_close_ran(); }
  void AskToClose(base::OnceCallback<void(bool)> callback);
  bool OnLeavePageQuestion(const QUrl& origin, const QString& text);
  bool TakeLeavePageMark(const QString& text, QString* answer);
  void StartNavigation(std::function<void(QWebEnginePage*)> navigate,
                       bool is_reload);
  // The page's dialogs: PageDialogHost's, which says what each does.
  void OnPageDialogRequested(PageDialogType type,
                             const QUrl& origin,
                             const QString& text,
                             const QString& default_value,
                             QPointer<QWebEngineUrlRequestJob> job);
  bool OnWaitedPageDialog(const QUrl& origin,
                          const QString& text,
                          const QString& default_value,
                          QString* user_input);
  void OnUnscriptedAlert(const QUrl& origin, const QString& text);
  // The page's own file chooser: FileChooserHost's, which says when it is
  // asked.
  QStringList OnFileChooser(QWebEnginePage::FileSelectionMode mode,
                            const QStringList& old_files,
                            const QStringList& accepted_types);
  // The page's window.open asks whether a window on |target_url| (resolved;
  // empty for a blank one) may open: the client's OnBeforePopup answers
  // before the call returns, so a refused popup answers null, as in CEF.
  // One the pop-up blocker refuses is asked of it too, and then aborted.
  // |features| is the call's third argument.
  bool OnWindowOpenAsked(const std::string& target_url,
                         bool user_gesture,
                         const std::string& features);
  // The interceptor saw the page's main-frame request (a form sent with POST
  // or not); UI thread.
  void OnMainFrameRequest(bool is_post);
  // The widget showing the page is going away: finish closing now.
  void OnViewDestroyed();
  void OnViewRemovedFromWindow();
  bool IsClosed() const { return destroyed_; }

  // Page events (from BrowserPage); UI thread.
  bool OnNavigationRequest(const QUrl& url, int type, bool is_main_frame);
  void OnConsoleMessage(int level,
                        const QString& message,
                        int line,
                        const QString& source);
  void SendToPage(const std::string& frame_key,
                  CefRefPtr<CefProcessMessage> message);
  // The user pressed the main mouse button on the page, or touched it: its
  // frames' next bridge query carries it (user_activation.h). UI thread.
  void OnUserActivation() { frames_.NoteUserActivation(); }
  // The user typed into the page: an activation before it was for that.
  void OnUserTyped() { frames_.ForgetUserActivation(); }

  // The pop-up content setting changed: every page's window opening follows
  // it again (UI thread).
  static void RefreshWindowOpening();

  // Cached state, readable on any thread.
  CefString CurrentURL();
  bool IsFullscreenNow();

  // CefBrowser:
  bool IsValid() override;
  CefRefPtr<CefBrowserHost> GetHost() override;
  bool CanGoBack() override;
  void GoBack() override;
  bool CanGoForward() override;
  void GoForward() override;
  bool IsLoading() override;
  void Reload() override;
  void ReloadIgnoreCache() override;
  void StopLoad() override;
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override;
  bool IsPopup() override { return is_popup_; }
  bool HasDocument() override;
  CefRefPtr<CefFrame> GetMainFrame() override;
  CefRefPtr<CefFrame> GetFocusedFrame() override;
  CefRefPtr<CefFrame> GetFrameByIdentifier(
      const CefString& identifier) override;
  CefRefPtr<CefFrame> GetFrameByName(const CefString& name) override;
  size_t GetFrameCount() override;
  void GetFrameIdentifiers(std::vector<CefString>& identifiers) override;
  void GetFrameNames(std::vector<CefString>& names) override;

 private:
  explicit BrowserImpl(const CreateParams& params);
  ~BrowserImpl() override;

  void ConnectPage();
  // Page settings from the browser settings; applying them again hands them
  // to the engine's current contents of the page.
  void ApplyPageSettings();
  // Whether scripts of the page at |page_url| open windows without a click.
  void ApplyWindowOpening(const std::string& page_url);
  // Hands the page's user scripts (bridge, page dialogs) to the engine
  // again before the next document is made.
  void RenewUserScripts();
  void OnUrlChanged(const QUrl& url);
  // A new document's load: what the last document's dialogs and leave-page
  // state no longer apply to.
  void ForgetLastDocumentsDialogs();
  void FinishClose();
  // LoadState::Delegate:
  QWebEnginePage* LoadingPage() override;
  bool LoadingBrowserClosed() override;
  CefRefPtr<CefLoadHandler> LoadHandler() override;
  CefRefPtr<CefBrowser> LoadingBrowser() override;
  CefRefPtr<CefFrame> LoadingMainFrame() override;
  void OnLoadStarted(const QUrl& url) override;
  void OnLoadFinished() override;
  void OnFollowedLoadFinished() override;
  void OnLoadEnded() override;
  void OnNewDocumentLoads() override;
  // Navigation::Delegate:
  QWebEnginePage* NavigatingPage() override;
  QWidget* NavigatingView() override;
  bool NavigatingBrowserClosed() override;
  bool NavigatingBrowserAnnounced() override;
  CefRefPtr<CefClient> NavigationClient() override;
  CefRefPtr<CefBrowser> NavigatingBrowser() override;
  CefRefPtr<CefFrame> NavigatingMainFrame() override;
  CefRefPtr<CefFrame> NavigatingSubFrame(const std::string& url) override;
  void OnMainFrameNavigationAllowed(const std::string& url) override;
  void StartBrowserNavigation(std::function<void(QWebEnginePage*)> navigate,
                              bool is_reload) override;
  // PageDialogHost::Delegate:
  QWebEnginePage* DialogPage() override;
  bool DialogsRefused() override;
  CefRefPtr<CefBrowser> DialogBrowser() override;
  CefRefPtr<CefJSDialogHandler> DialogHandler() override;
  // FileChooserHost::Delegate:
  QWebEnginePage* ChooserPage() override;
  bool ChoosersRefused() override;
  CefRefPtr<CefBrowser> ChooserBrowser() override;
  CefRefPtr<CefDialogHandler> ChooserHandler() override;
  void TellChooserConsole(int kind, const QString& message) override;
  // PageTitle::Delegate:
  void OnPageTitle(const QString& title) override;
  // BrowserClose::Delegate:
  QWebEnginePage* ClosingPage() override;
  bool BrowserEnded() override;
  CefRefPtr<CefBrowser> ClosingBrowser() override;
  void OnDoClose(bool closed_by_page) override;
  void EndBrowser() override;
  // FrameBridge::Host:
  CefRefPtr<CefBrowser> OpenBrowser() override;
  CefRefPtr<FrameImpl> MainFrame() override;
  CefRefPtr<FrameImpl> NewSubFrame(const std::string& key,
                                   const std::string& url) override;
  PageBridge* OpenBridge() override;

  const int id_;
  // Written on the UI thread only; read elsewhere through client().
  CefRefPtr<CefClient> client_;
  mutable std::mutex client_lock_;
  CefRefPtr<RequestContextImpl> context_;
  CefBrowserSettings settings_;
  const bool is_popup_;
  const int opener_id_;
  const cef_runtime_style_t runtime_style_;
  CefRefPtr<HostImpl> host_;
  CefRefPtr<FrameImpl> main_frame_;
  // The sub-frames, and the bridge's messages from and to the frames.
  FrameBridge frames_{this};

  QPointer<QWebEnginePage> page_;
  QPointer<QWebEngineView> view_;
  bool owns_view_ = false;  // The default window.
  PageBridge* bridge_ = nullptr;
  BrowserViewHost* view_host_ = nullptr;
  // The windows the page opens.
  Popups popups_{this};
  // The page's developer tools.
  BrowserDevTools devtools_{this, &popups_};
  // What the page navigates to, and how.
  Navigation navigation_{this};
  FirstLoadHold first_load_hold_;

  // Close state (UI thread).
  std::atomic<bool> destroyed_{false};
  // The page's dialogs, one at a time.
  PageDialogHost page_dialogs_{this, id_};
  // The page's own file chooser.
  FileChooserHost file_chooser_{this};
  // The close sequence and the page's leave-page question.
  BrowserClose close_{this, &page_dialogs_, id_, is_popup_};
  // The main frame's loads, and the state other threads read of them.
  LoadState load_state_{this, id_};
  // The page's title, at most once a frame.
  PageTitle title_{this};

  // State mirrored for other threads.
  std::mutex lock_;
  // OnAfterCreated has run: the client hears of nothing else before it.
  bool created_notified_ = false;
  bool fullscreen_ = false;

  IMPLEMENT_REFCOUNTING(BrowserImpl);
};

}  // namespace cefqt

#endif  // CEFQT_BROWSER_BROWSER_IMPL_H_
