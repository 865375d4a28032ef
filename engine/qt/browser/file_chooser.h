// A page's own file chooser (<input type=file>, a page's save picker).
//
// It is the client's first, as in CEF: its CefDialogHandler hears of it
// (OnFileDialog) and may show its own, answering through the callback;
// otherwise the engine shows its own, titled with the page's site and modal
// to the page only.
//
// Qt 6.4's widget API takes a file chooser's answer only before the call
// that asks returns, so the chooser can only be shown by holding the web
// engine of every window while it is up. It is therefore asked only while
// its page is the tab in front of the window the user is in, and ends,
// cancelled, as soon as the user goes elsewhere (another window, the tab
// strip, another tab); a chooser asked from anywhere else (a background
// tab, a window the user left) is answered at once as cancelled, and the
// page's console says why. UI thread.
#ifndef CEFQT_BROWSER_FILE_CHOOSER_H_
#define CEFQT_BROWSER_FILE_CHOOSER_H_

#include <QString>
#include <QStringList>
#include <QWebEnginePage>

#include "include/cef_browser.h"
#include "include/cef_dialog_handler.h"

namespace cefqt {

class FileChooserHost {
 public:
  // What the chooser needs of its browser.
  class Delegate {
   public:
    virtual ~Delegate() = default;
    // The browser's page; null once closed.
    virtual QWebEnginePage* ChooserPage() = 0;
    // The browser is closing or closed: its page asks nothing more.
    virtual bool ChoosersRefused() = 0;
    // Keeps the browser (and so this host) alive while the chooser is up.
    virtual CefRefPtr<CefBrowser> ChooserBrowser() = 0;
    // The client's dialog handler, if it has one.
    virtual CefRefPtr<CefDialogHandler> ChooserHandler() = 0;
    // Tells the page's console why its chooser was answered without the
    // user; |kind| says which of the two reasons, each told at most once a
    // second.
    virtual void TellChooserConsole(int kind, const QString& message) = 0;
  };

  // The reasons the console is told of.
  enum ConsoleKind { kNotInFront, kLeftFront };

  explicit FileChooserHost(Delegate* delegate) : delegate_(delegate) {}
  FileChooserHost(const FileChooserHost&) = delete;
  FileChooserHost& operator=(const FileChooserHost&) = delete;

  // The files the user chose for the page, empty when none (cancelled, or
  // not asked). |old_files| are the files the input holds now,
  // |accepted_types| its accept attribute's entries.
  QStringList Choose(QWebEnginePage::FileSelectionMode mode,
                     const QStringList& old_files,
                     const QStringList& accepted_types);

 private:
  // The client's own chooser, waited for while the page stays in front;
  // false in |*taken| when the client leaves it to the engine.
  QStringList AskClient(cef_file_dialog_mode_t mode,
                        const QString& default_path,
                        const std::vector<CefString>& filters,
                        QWidget* view,
                        bool* taken);
  // The engine's own chooser.
  QStringList AskUser(cef_file_dialog_mode_t mode,
                      const QString& default_path,
                      const std::vector<CefString>& filters,
                      QWidget* view);
  // The page's console hears that the user went elsewhere.
  void TellLeftFront();

  Delegate* const delegate_;
  // A chooser is up: a second one is refused.
  bool choosing_ = false;
};

}  // namespace cefqt

#endif  // CEFQT_BROWSER_FILE_CHOOSER_H_
