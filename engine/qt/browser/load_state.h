// A browser's loading state: what the web engine reports of the main
// frame's loads, the loads the browser follows itself because the engine
// reports none, and the client's OnLoadingStateChange, OnLoadEnd and
// OnLoadError for them. Keeps the address, loading and history state that
// other threads read (CefBrowser::IsLoading, CanGoBack...). UI thread,
// except for the mirrored state's readers.
#ifndef CEFQT_BROWSER_LOAD_STATE_H_
#define CEFQT_BROWSER_LOAD_STATE_H_

#include <QWebEngineLoadingInfo>
#include <mutex>
#include <optional>
#include <string>

#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_load_handler.h"

class QUrl;
class QWebEnginePage;

namespace cefqt {

class LoadState {
 public:
  // What the loading state needs of its browser.
  class Delegate {
   public:
    virtual ~Delegate() = default;
    // The browser's page; null once the browser has closed.
    virtual QWebEnginePage* LoadingPage() = 0;
    virtual bool LoadingBrowserClosed() = 0;
    // The client hears of loads through this handler, as of this browser
    // and its main frame. The browser also keeps itself (and so this
    // state) alive across the asynchronous checks of a followed load.
    virtual CefRefPtr<CefLoadHandler> LoadHandler() = 0;
    virtual CefRefPtr<CefBrowser> LoadingBrowser() = 0;
    virtual CefRefPtr<CefFrame> LoadingMainFrame() = 0;
    // A load the web engine reports starts at |url|, before the client
    // hears of it.
    virtual void OnLoadStarted(const QUrl& url) = 0;
    // A reported load finished or failed, before the client hears of it.
    virtual void OnLoadFinished() = 0;
    // A load the browser followed itself completed, likewise.
    virtual void OnFollowedLoadFinished() = 0;
    // Any reported load ended, stopped ones too.
    virtual void OnLoadEnded() = 0;
    // A new document's load: the last document's dialogs no longer apply.
    virtual void OnNewDocumentLoads() = 0;
  };

  LoadState(Delegate* delegate, int browser_id);
  LoadState(const LoadState&) = delete;
  LoadState& operator=(const LoadState&) = delete;

  // The page's loadingChanged.
  void OnLoadingChanged(const QWebEngineLoadingInfo& info);
  // The browser gave the page a navigation of its own (an address, a
  // reload, a step in history): a document of the current load that came
  // without the page's scripts is not loaded again over it.
  void OnBrowserNavigationAsked() { ++browser_navigations_; }
  // A new document committed without a load the web engine reports: the
  // browser is loading until the document is complete.
  void BeginUntrackedLoad();
  // A stop: the web engine tells of no stop of a load it did not report.
  void StopUntrackedLoad();
  // The main frame's address changed to |url|, in the embedder's spelling.
  void SetAddress(const std::string& url);
  // Tells the client the loading state and the history steps.
  void NotifyLoadingState();
  // Whether back or forward became possible or impossible since the client
  // was last told.
  bool HistoryStepsChanged();

  // Mirrored state, readable on any thread.
  std::string url();
  bool loading();
  bool can_go_back();
  bool can_go_forward();
  bool has_document();

 private:
  void TraceLoad(const QWebEngineLoadingInfo& info, const char* what) const;
  // A reported load succeeded: its end is told once its document is seen
  // to have the page's scripts; one that came without them is loaded again
  // (page_scripts_check.h).
  void CheckDocumentThenFinish(const QWebEngineLoadingInfo& info);
  // Tells the end of the load being checked, if one is.
  void FinishCheckedLoad();
  // What follows the end of any reported load.
  void EndReportedLoad();
  void AwaitUntrackedLoadEnd(int load);
  // Ends it as the web engine ends a reported load, or a stopped one.
  void EndUntrackedLoad(bool stopped);
  // A load the web engine reports, or the end of one, makes the followed
  // one stale.
  void ForgetUntrackedLoad();

  Delegate* const delegate_;
  const int browser_id_;
  // Counts loads followed by the browser itself, and whether one is under
  // way; a load the web engine reports, or the end of one, makes earlier
  // ones stale.
  int untracked_load_ = 0;
  bool following_untracked_load_ = false;
  // The succeeded load whose document is being checked, the check's count
  // (a later one makes it stale), and the reloads since a document last
  // had the scripts.
  std::optional<QWebEngineLoadingInfo> checked_load_;
  int document_check_ = 0;
  int scripts_reloads_ = 0;
  // Navigations the browser gave the page, and their count when the current
  // load started: a reload may only repeat a load nothing came after.
  int browser_navigations_ = 0;
  int browser_navigations_at_start_ = 0;

  // State mirrored for other threads; written on the UI thread only.
  std::mutex lock_;
  std::string url_;
  bool loading_ = false;
  bool can_go_back_ = false;
  bool can_go_forward_ = false;
  bool has_document_ = false;
};

}  // namespace cefqt

#endif  // CEFQT_BROWSER_LOAD_STATE_H_
