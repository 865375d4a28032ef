/*
 * Answers a page's request for files before the call returns, by spinning a nested event loop on
 * the UI thread while a chooser is up. Choose refuses requests it cannot hold the engine for, then
 * offers the rest to the client through AskClient, and falls back to AskUser's dialog only if the
 * client declines. Both waits end as cancelled once the user leaves the page, which TellLeftFront
 * reports to the console. The folder of the last choice is shared by every host in the process and
 * seeds the next chooser's starting path.
 */
#include "browser/file_chooser.h"

#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWebEngineView>

#include <utility>
#include <vector>

#include "browser/page_dialogs.h"
#include "browser/thread_util.h"
#include "core/host_display.h"
#include "dialogs/file_dialog.h"
#include "dialogs/page_modality.h"
#include "dialogs/window_attention.h"
#include "include/wrapper/cef_helpers.h"

namespace cefqt {

namespace {

// How often a loop that waits for the client's own chooser looks whether
// it was answered.
constexpr int kClientAnswerPollMs = 10;
// The longest site name a chooser's title shows.
constexpr int kLongestTitleHost = 80;

// Modes without a case of their own, plain single-file opening among them, become
// FILE_DIALOG_OPEN.
cef_file_dialog_mode_t ModeOf(QWebEnginePage::FileSelectionMode mode) {
  switch (mode) {
    case QWebEnginePage::FileSelectOpenMultiple:
      return FILE_DIALOG_OPEN_MULTIPLE;
    case QWebEnginePage::FileSelectUploadFolder:
      return FILE_DIALOG_OPEN_FOLDER;
    case QWebEnginePage::FileSelectSave:
      return FILE_DIALOG_SAVE;
    default:
      return FILE_DIALOG_OPEN;
  }
}

// "Open File (from shop.example)": what the dialog does, and for which site.
QString ChooserTitle(cef_file_dialog_mode_t mode, const QUrl& page_url) {
  QString title;
  switch (mode) {
    case FILE_DIALOG_OPEN_MULTIPLE:
      title = QStringLiteral("Open Files");
      break;
    case FILE_DIALOG_OPEN_FOLDER:
      title = QStringLiteral("Choose Folder");
      break;
    case FILE_DIALOG_SAVE:
      title = QStringLiteral("Save File");
      break;
    default:
      title = QStringLiteral("Open File");
      break;
  }
  // The cut keeps the start of the host: one of 100 characters shows its first 80. With no host to
  // show, the title stays bare, as in "Open File".
  const QString host = HostForDisplay(page_url).left(kLongestTitleHost);
  if (host.isEmpty())
    return title;
  return title + QStringLiteral(" (from ") + host + QStringLiteral(")");
}

// Where the chooser starts: the file the input holds, else the folder the
// user last chose from, else their home folder.
QString& LastFolder() {
  // Allocated once and never deleted, so no destructor runs on it at exit. It has no lock; its
  // users run under Choose, which requires the UI thread.
  static auto* folder = new QString();
  return *folder;
}
QString StartingPath(const QStringList& old_files) {
  // Only the first old file counts, and a bare name such as "a.png" is passed over because it says
  // nothing of its folder.
  if (!old_files.isEmpty() && QFileInfo(old_files.front()).isAbsolute())
    return old_files.front();
  // The remembered folder may have been deleted since, so it is checked again on each use. The
  // trailing slash marks the path as a folder rather than a file to preselect.
  if (!LastFolder().isEmpty() && QFileInfo(LastFolder()).isDir())
    return LastFolder() + QLatin1Char('/');
  return QDir::homePath() + QLatin1Char('/');
}

// The client's callback for a chooser it shows itself: answered once, on
// the UI thread, and not at all once the engine has ended the chooser.
class ClientChooserCallback : public CefFileDialogCallback {
 public:
  void Continue(const std::vector<CefString>& file_paths) override {
    QStringList paths;
    for (const CefString& path : file_paths)
      paths << QString::fromStdString(path.ToString());
    Answer(paths);
  }
  void Cancel() override { Answer(QStringList()); }

  // The engine ends the chooser (the user went elsewhere): a later answer
  // of the client's changes nothing.
  void End() { ended_ = true; }
  bool answered() const { return answered_; }
  const QStringList& paths() const { return paths_; }

 private:
  void Answer(QStringList paths) {
    // The client may answer from any thread. Reposting keeps the flags and paths on the UI thread,
    // so they need no lock, and the captured reference keeps this object alive until the task
    // runs.
    if (!CefCurrentlyOn(TID_UI)) {
      CefRefPtr<ClientChooserCallback> self(this);
      PostTo(TID_UI, [self, paths]() { self->Answer(paths); });
      return;
    }
    // The first answer wins: a Continue after a Cancel leaves the paths empty.
    if (answered_ || ended_)
      return;
    answered_ = true;
    paths_ = std::move(paths);
  }

  bool answered_ = false;
  bool ended_ = false;
  QStringList paths_;
  IMPLEMENT_REFCOUNTING(ClientChooserCallback);
};

}  // namespace

QStringList FileChooserHost::Choose(QWebEnginePage::FileSelectionMode mode,
                                    const QStringList& old_files,
                                    const QStringList& accepted_types) {
  CEF_REQUIRE_UI_THREAD();
  QWebEnginePage* page = delegate_->ChooserPage();
  QWidget* view = page ? QWebEngineView::forPage(page) : nullptr;
  // The nested loops below still deliver events, so a second request can arrive while the first
  // waits; choosing_ turns it away. These refusals are silent, unlike the one that follows.
  if (choosing_ || delegate_->ChoosersRefused() || !view)
    return QStringList();
  if (DragInProgress() || !PageIsInFront(view)) {
    delegate_->TellChooserConsole(
        kNotInFront,
        QStringLiteral("The file chooser was answered as cancelled without a "
                       "dialog: a file chooser holds the browser while it is "
                       "up, which it may do only while its tab is the one in "
                       "front."));
    return QStringList();
  }
  // The page may close while the chooser is up.
  CefRefPtr<CefBrowser> keep_alive = delegate_->ChooserBrowser();
  // Set before either wait and cleared after both. A return added in between must clear it too, or
  // this host would refuse every later chooser.
  choosing_ = true;
  const cef_file_dialog_mode_t cef_mode = ModeOf(mode);
  std::vector<CefString> filters;
  for (const QString& type : accepted_types)
    filters.push_back(type.toStdString());
  const QString default_path = StartingPath(old_files);
  bool taken = false;
  // An empty list alone is ambiguous: the client may have cancelled or declined. With taken set it
  // is final; otherwise the engine's own dialog is shown.
  QStringList chosen = AskClient(cef_mode, default_path, filters, view, &taken);
  if (!taken)
    chosen = AskUser(cef_mode, default_path, filters, view);
  choosing_ = false;
  // Choosing /data/pics/a.png remembers /data/pics, while choosing the folder /data/pics remembers
  // its parent, /data. A cancelled chooser leaves the old value.
  if (!chosen.isEmpty())
    LastFolder() = QFileInfo(chosen.front()).absolutePath();
  return chosen;
}

void FileChooserHost::TellLeftFront() {
  delegate_->TellChooserConsole(
      kLeftFront,
      QStringLiteral("The file chooser was answered as cancelled when the "
                     "user went elsewhere: it holds the browser while it is "
                     "up, which it may do only while it is in front."));
}

QStringList FileChooserHost::AskClient(cef_file_dialog_mode_t mode,
                                       const QString& default_path,
                                       const std::vector<CefString>& filters,
                                       QWidget* view,
                                       bool* taken) {
  *taken = false;
  CefRefPtr<CefDialogHandler> handler = delegate_->ChooserHandler();
  if (!handler)
    return QStringList();
  std::vector<CefString> extensions;
  std::vector<CefString> descriptions;
  for (const CefString& filter : filters) {
    // The three lists run in parallel: entry i of the extensions and descriptions belongs to
    // filter i, so each filter adds one to both, even when its description is empty.
    extensions.push_back(FileDialogExtensions(filter));
    descriptions.push_back(CefString());
  }
  CefRefPtr<ClientChooserCallback> callback = new ClientChooserCallback();
  // An empty title: the client's dialog shows its default one, as in CEF.
  if (!handler->OnFileDialog(delegate_->ChooserBrowser(), mode, CefString(),
                             default_path.toStdString(), filters, extensions,
                             descriptions, callback.get())) {
    return QStringList();
  }
  *taken = true;
  // A client that answers on the UI thread inside OnFileDialog is done here, with no loop. An
  // answer from another thread was only posted, and needs the loop below to be delivered.
  if (callback->answered())
    return callback->paths();
  // The loop can run code that destroys these widgets. The guarded pointers then turn null, and
  // the check below counts that as having left the front.
  QPointer<QWidget> page(view);
  QPointer<QWidget> window(WindowTheUserSees(view));
  QEventLoop loop;
  QTimer poll;
  // The callback does not know of the loop, so the timer looks for its answer; the wait ends about
  // 10 ms after one at the latest, unless the UI thread is busy.
  QObject::connect(&poll, &QTimer::timeout, &loop, [callback, &loop]() {
    if (callback->answered())
      loop.quit();
  });
  poll.start(kClientAnswerPollMs);
  bool left_front = false;
  RunWhileInFront(
      &loop, view,
      [page, window]() {
        return page && window && PageShows(page) && UserIsInWindow(window);
      },
      [&loop, &left_front]() {
        left_front = true;
        loop.quit();
      });
  // Checked before left_front, so an answer that arrived just as the user left still counts.
  if (callback->answered())
    return callback->paths();
  // The client may still hold the callback; ending it makes a late Continue or Cancel do nothing.
  callback->End();
  if (left_front)
    TellLeftFront();
  return QStringList();
}

QStringList FileChooserHost::AskUser(cef_file_dialog_mode_t mode,
                                     const QString& default_path,
                                     const std::vector<CefString>& filters,
                                     QWidget* view) {
  // Asked for again rather than passed in, since the client's OnFileDialog may have run since
  // Choose looked; a null page gives the title an empty address.
  QWebEnginePage* page = delegate_->ChooserPage();
  QPointer<QFileDialog> dialog = MakePageFileChooser(
      WindowTheUserSees(view), mode,
      ChooserTitle(mode, page ? page->url() : QUrl()), default_path, filters);
  MakeModalToPage(dialog, view);
  QEventLoop loop;
  QObject::connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
  // Its window may go while it is up.
  QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
  const bool left_front = RunDialogWhileInFront(view, dialog, &loop);
  QStringList chosen;
  // The dialog pointer is null if the dialog was destroyed during the wait, which counts as
  // cancelled. Leaving the front also discards the selection, whatever the dialog's result.
  if (dialog && !left_front && dialog->result() == QDialog::Accepted)
    chosen = dialog->selectedFiles();
  // Deleting is harmless when the dialog has already gone, as the guarded pointer then yields
  // null.
  delete dialog.data();
  if (left_front)
    TellLeftFront();
  return chosen;
}

}  // namespace cefqt
