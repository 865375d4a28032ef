// Copyright (c) The Pennyloom authors. All rights reserved.

#include "downloads/downloads.h"

#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "core/host_display.h"
#include "dialogs/file_dialog.h"
#include "dialogs/window_attention.h"
#include "downloads/download_move.h"
#include "downloads/download_name.h"
#include "downloads/download_staging.h"
#include "include/cef_client.h"
#include "include/cef_download_handler.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "page_hooks/periphery_registry.h"

namespace cefqt {

namespace {

constexpr int64_t kUnixEpochMicroseconds = 11644473600000000LL;

DownloadPathChooser& Chooser() {
  static auto* chooser = new DownloadPathChooser();
  return *chooser;
}

CefBaseTime ToBaseTime(qint64 msecs_since_epoch) {
  CefBaseTime time;
  time.val = msecs_since_epoch > 0
                 ? msecs_since_epoch * 1000 + kUnixEpochMicroseconds
                 : 0;
  return time;
}

// What the handler sees of a download at the moment of the call.
struct Snapshot {
  bool in_progress = false;
  bool complete = false;
  bool canceled = false;
  bool interrupted = false;
  cef_download_interrupt_reason_t reason = CEF_DOWNLOAD_INTERRUPT_REASON_NONE;
  int64_t speed = 0;
  int percent = -1;
  int64_t total = 0;
  int64_t received = 0;
  qint64 start_msecs = 0;
  qint64 end_msecs = 0;
  std::string full_path;
  uint32_t id = 0;
  std::string url;
  std::string suggested_name;
  std::string mime_type;
};

class DownloadItem : public CefDownloadItem {
 public:
  explicit DownloadItem(const Snapshot& snapshot) : s_(snapshot) {}
  bool IsValid() override { return true; }
  bool IsInProgress() override { return s_.in_progress; }
  bool IsComplete() override { return s_.complete; }
  bool IsCanceled() override { return s_.canceled; }
  bool IsInterrupted() override { return s_.interrupted; }
  cef_download_interrupt_reason_t GetInterruptReason() override {
    return s_.reason;
  }
  int64_t GetCurrentSpeed() override { return s_.speed; }
  int GetPercentComplete() override { return s_.percent; }
  int64_t GetTotalBytes() override { return s_.total; }
  int64_t GetReceivedBytes() override { return s_.received; }
  CefBaseTime GetStartTime() override { return ToBaseTime(s_.start_msecs); }
  CefBaseTime GetEndTime() override { return ToBaseTime(s_.end_msecs); }
  CefString GetFullPath() override { return s_.full_path; }
  uint32_t GetId() override { return s_.id; }
  CefString GetURL() override { return s_.url; }
  CefString GetOriginalUrl() override { return s_.url; }
  CefString GetSuggestedFileName() override { return s_.suggested_name; }
  CefString GetContentDisposition() override { return CefString(); }
  CefString GetMimeType() override { return s_.mime_type; }

 private:
  const Snapshot s_;
  IMPLEMENT_REFCOUNTING(DownloadItem);
};

class BeforeDownloadCallback : public CefBeforeDownloadCallback {
 public:
  void Continue(const CefString& download_path, bool show_dialog) override {
    if (called_)
      return;
    called_ = true;
    path_ = QString::fromStdString(download_path.ToString());
    show_dialog_ = show_dialog;
  }
  bool called() const { return called_; }
  const QString& path() const { return path_; }
  bool show_dialog() const { return show_dialog_; }

 private:
  bool called_ = false;
  QString path_;
  bool show_dialog_ = false;
  IMPLEMENT_REFCOUNTING(BeforeDownloadCallback);
};

// Controls the download from any thread.
class DownloadItemCallback : public CefDownloadItemCallback {
 public:
  explicit DownloadItemCallback(QWebEngineDownloadRequest* request)
      : request_(request) {}
  void Cancel() override { Run(&QWebEngineDownloadRequest::cancel); }
  void Pause() override { Run(&QWebEngineDownloadRequest::pause); }
  void Resume() override { Run(&QWebEngineDownloadRequest::resume); }

 private:
  // Always later, on the UI thread: the handler may call this from inside
  // OnDownloadUpdated, which must not be re-entered.
  void Run(void (QWebEngineDownloadRequest::*method)()) {
    QPointer<QWebEngineDownloadRequest> request = request_;
    CefPostTask(TID_UI, base::BindOnce(
                            [](QPointer<QWebEngineDownloadRequest> target,
                               void (QWebEngineDownloadRequest::*act)()) {
                              if (target)
                                (target.data()->*act)();
                            },
                            request, method));
  }
  QPointer<QWebEngineDownloadRequest> request_;
  IMPLEMENT_REFCOUNTING(DownloadItemCallback);
};

cef_download_interrupt_reason_t InterruptReason(
    QWebEngineDownloadRequest::DownloadInterruptReason reason) {
  // Qt's reasons carry Chromium's numbers.
  return static_cast<cef_download_interrupt_reason_t>(static_cast<int>(reason));
}

struct Progress {
  qint64 start_msecs = 0;
  qint64 end_msecs = 0;
  qint64 last_msecs = 0;
  qint64 last_bytes = 0;
  int64_t speed = 0;
  bool file_existed_before = false;
};

Snapshot TakeSnapshot(QWebEngineDownloadRequest* request, Progress* progress) {
  Snapshot s;
  const auto state = request->state();
  s.in_progress = state == QWebEngineDownloadRequest::DownloadRequested ||
                  state == QWebEngineDownloadRequest::DownloadInProgress;
  s.complete = state == QWebEngineDownloadRequest::DownloadCompleted;
  s.canceled = state == QWebEngineDownloadRequest::DownloadCancelled;
  s.interrupted = state == QWebEngineDownloadRequest::DownloadInterrupted;
  if (s.interrupted)
    s.reason = InterruptReason(request->interruptReason());
  s.total = request->totalBytes();
  s.received = request->receivedBytes();
  s.percent = s.total > 0 ? static_cast<int>(s.received * 100 / s.total)
                          : (s.complete ? 100 : -1);

  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  if (progress->last_msecs > 0 && now > progress->last_msecs) {
    progress->speed = (s.received - progress->last_bytes) * 1000 /
                      (now - progress->last_msecs);
  }
  progress->last_msecs = now;
  progress->last_bytes = s.received;
  if (!s.in_progress && progress->end_msecs == 0)
    progress->end_msecs = now;
  s.speed = std::max<int64_t>(progress->speed, 0);
  s.start_msecs = progress->start_msecs;
  s.end_msecs = progress->end_msecs;

  if (state != QWebEngineDownloadRequest::DownloadRequested) {
    s.full_path = QDir(request->downloadDirectory())
                      .filePath(request->downloadFileName())
                      .toStdString();
  }
  s.id = request->id();
  s.url = UrlForEmbedder(request->url());
  s.suggested_name =
      SafeDownloadFileName(request->suggestedFileName()).toStdString();
  s.mime_type = request->mimeType().toStdString();
  return s;
}

// Where a download goes when the client names no path: the user's download
// folder, as in the real engine. It is made when missing: a save dialog
// proposing a folder that does not exist opens in the working folder.
QString DefaultDownloadFolder() {
  const QString folder =
      QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (folder.isEmpty() || !QDir().mkpath(folder))
    return QDir::homePath();
  return folder;
}

// The view of |browser|'s page, whose questions its downloads' are.
QWidget* BrowserPageView(CefRefPtr<CefBrowser> browser) {
  return PeripheryViewForBrowser(browser->GetIdentifier());
}

// One download, from the handler's OnBeforeDownload to its end. The web
// engine needs the target before downloadRequested returns, while the user
// answers the save dialog later: a download that waits for the dialog runs
// into a private staging folder meanwhile, and its file moves to the chosen
// path once both the dialog and the transfer are done. The handler hears of
// it only after the dialog was answered, as in CEF: OnBeforeDownload's
// callback continues the download, then OnDownloadUpdated follows.
class Download : public std::enable_shared_from_this<Download> {
 public:
  Download(QWebEngineDownloadRequest* request,
           CefRefPtr<CefBrowser> browser,
           CefRefPtr<CefDownloadHandler> handler)
      : request_(request),
        browser_(browser),
        handler_(handler),
        progress_(std::make_shared<Progress>()) {
    progress_->start_msecs = QDateTime::currentMSecsSinceEpoch();
  }

  Progress* progress() { return progress_.get(); }

  // Saves straight to |path|.
  void AcceptAt(const QString& path) {
    const QFileInfo target(path);
    progress_->file_existed_before = target.exists();
    request_->setDownloadDirectory(target.absolutePath());
    request_->setDownloadFileName(target.fileName());
    chosen_ = path;
    answered_ = true;
    Accept();
  }

  // Starts the transfer into a staging folder; false when none can be made.
  bool AcceptStaged(const QString& file_name) {
    staging_ = std::make_unique<QTemporaryDir>(
        DownloadStagingTemplate(QDir::tempPath()));
    if (!staging_->isValid())
      return false;
    request_->setDownloadDirectory(staging_->path());
    request_->setDownloadFileName(file_name);
    Accept();
    return true;
  }

  // The save dialog's answer: the chosen path, or empty for a cancel.
  void Answer(const QString& path) {
    answered_ = true;
    chosen_ = path;
    if (path.isEmpty()) {
      canceled_by_user_ = true;
      if (request_)
        request_->cancel();
    } else {
      progress_->file_existed_before = QFileInfo::exists(path);
    }
    Report();
  }

 private:
  void Accept() {
    // The connections keep the download alive as long as its request lives.
    auto update = [self = shared_from_this()] { self->Report(); };
    QObject::connect(request_, &QWebEngineDownloadRequest::receivedBytesChanged,
                     request_, update);
    QObject::connect(request_, &QWebEngineDownloadRequest::stateChanged,
                     request_, update);
    QObject::connect(request_, &QWebEngineDownloadRequest::isPausedChanged,
                     request_, update);
    request_->accept();
  }

  // Moves the finished staged file to the chosen path, or keeps it where
  // it can be kept; where it is now. Its data is never removed here.
  QString MoveStagedFile() {
    const QString staged = QDir(request_->downloadDirectory())
                               .filePath(request_->downloadFileName());
    const DownloadMove move = MoveFinishedDownload(
        staged, chosen_, DefaultDownloadFolder(), QDir::tempPath());
    if (!move.at_chosen) {
      LOG(ERROR) << "A download could not be moved to the chosen folder ("
                 << move.reason.toStdString()
                 << "); it was kept in another folder, named in its "
                    "completion message";
    }
    if (move.path == staged)
      return KeepStagingFolder();
    return move.path;
  }

  // Nowhere else took the file: its staging folder stays, renamed out of
  // the way of the start-up removal of staging folders when it can be.
  // Where the file is now.
  QString KeepStagingFolder() {
    staging_->setAutoRemove(false);
    const QString file_name = request_->downloadFileName();
    const QString kept = QDir(QDir::tempPath())
                             .filePath(QStringLiteral("pennyloom-kept-") +
                                       staging_->path().section(u'-', -1));
    if (QDir().rename(staging_->path(), kept))
      return QDir(kept).filePath(file_name);
    return QDir(staging_->path()).filePath(file_name);
  }

  void Report() {
    if (!answered_ || reported_end_ || !request_)
      return;
    Snapshot snapshot = TakeSnapshot(request_, progress_.get());
    if (canceled_by_user_) {
      // Also when the transfer ended before the user said no.
      snapshot.in_progress = false;
      snapshot.complete = false;
      snapshot.canceled = true;
      snapshot.interrupted = false;
      // It never had a place of the user's.
      snapshot.full_path.clear();
    }
    if (staging_ && !canceled_by_user_)
      snapshot.full_path = chosen_.toStdString();
    // A complete download stays complete: its file is where the handler
    // is told it is, the chosen path or wherever it could be kept.
    if (staging_ && snapshot.complete)
      snapshot.full_path = MoveStagedFile().toStdString();
    if (!staging_ && (snapshot.canceled || snapshot.interrupted) &&
        !progress_->file_existed_before && !snapshot.full_path.empty()) {
      // A stopped download leaves no partial file behind. A staged one's
      // goes with its staging folder: the chosen path is not its own yet.
      QFile::remove(QString::fromStdString(snapshot.full_path));
    }
    if (!snapshot.in_progress) {
      reported_end_ = true;
      staging_.reset();
    }
    handler_->OnDownloadUpdated(browser_, new DownloadItem(snapshot),
                                new DownloadItemCallback(request_));
  }

  QPointer<QWebEngineDownloadRequest> request_;
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefDownloadHandler> handler_;
  std::shared_ptr<Progress> progress_;
  std::unique_ptr<QTemporaryDir> staging_;
  QString chosen_;
  bool answered_ = false;
  bool canceled_by_user_ = false;
  bool reported_end_ = false;
};

// The save dialogs of a page, asked one after another: one page's questions
// come in the order its downloads started, and a page's waiting question
// (a background tab's) keeps no other page's back.
class SaveQuestions {
 public:
  struct Question {
    // Opens the dialog; null when there is nothing to ask any more.
    std::function<QDialog*()> open;
    // Answers the question as a cancel, unasked.
    std::function<void()> drop;
  };

  static void Ask(QWidget* page, Question question) {
    auto [entry, added] = Queues().try_emplace(page);
    entry->second.waiting.push_back(std::move(question));
    if (added) {
      // A page that goes (its tab or window closed) drops what it still had
      // to ask.
      QObject::connect(page, &QObject::destroyed, [page] {
        auto found = Queues().find(page);
        if (found == Queues().end())
          return;
        std::deque<Question> waiting = std::move(found->second.waiting);
        Queues().erase(found);
        for (Question& question : waiting)
          question.drop();
      });
    }
    if (!entry->second.open)
      OpenNext(page);
  }

 private:
  struct Queue {
    bool open = false;
    std::deque<Question> waiting;
  };

  static std::map<QWidget*, Queue>& Queues() {
    static auto* queues = new std::map<QWidget*, Queue>();
    return *queues;
  }

  static void OpenNext(QWidget* page) {
    auto found = Queues().find(page);
    if (found == Queues().end())
      return;
    Queue& queue = found->second;
    queue.open = false;
    while (!queue.waiting.empty() && !queue.open) {
      Question question = std::move(queue.waiting.front());
      queue.waiting.pop_front();
      QDialog* dialog = question.open();
      if (!dialog)
        continue;
      queue.open = true;
      // The next question comes once this dialog is gone, from the loop.
      QPointer<QWidget> guarded = page;
      QObject::connect(dialog, &QObject::destroyed, [guarded] {
        QTimer::singleShot(0, guarded, [guarded] {
          if (guarded)
            OpenNext(guarded);
        });
      });
    }
  }
};

// Asks the user where |download| goes, in a dialog of |page|'s (the view of
// the page that started it): it shows only while that page is in front.
void AskWhereToSave(std::shared_ptr<Download> download,
                    QWidget* page_view,
                    QWebEngineDownloadRequest* request,
                    const QString& proposed) {
  if (Chooser()) {
    Chooser()(proposed,
              [download](const QString& path) { download->Answer(path); });
    return;
  }
  QPointer<QWebEngineDownloadRequest> guarded = request;
  QPointer<QWidget> view = page_view;
  auto open = [download, view, guarded, proposed]() -> QDialog* {
    // A tab that closed took its question with it: a cancel.
    QWebEnginePage* page = guarded ? guarded->page() : nullptr;
    if (!page || !view) {
      download->Answer(QString());
      return nullptr;
    }
    const QString host = HostForDisplay(page->url()).left(80);
    const QString title = host.isEmpty() ? QStringLiteral("Save As")
                                         : QStringLiteral("Save As (from ") +
                                               host + QStringLiteral(")");
    QDialog* dialog = OpenDownloadSaveDialog(
        view, title, proposed,
        [download](const QString& path) { download->Answer(path); });
    QObject::connect(page, &QObject::destroyed, dialog, &QDialog::reject);
    // The window may stay when the page's view goes (its tab closed).
    QObject::connect(view, &QObject::destroyed, dialog, &QDialog::reject);
    return dialog;
  };
  SaveQuestions::Ask(page_view, {std::move(open),
                                 [download] { download->Answer(QString()); }});
}

void OnDownloadRequested(QWebEngineDownloadRequest* request) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefBrowser> browser = PeripheryBrowserForPage(request->page());
  if (!browser)
    return;  // Not one of ours; left unaccepted, the web engine drops it.
  CefRefPtr<CefClient> client = browser->GetHost()->GetClient();
  CefRefPtr<CefDownloadHandler> handler =
      client ? client->GetDownloadHandler() : nullptr;
  if (!handler ||
      !handler->CanDownload(browser, UrlForEmbedder(request->url()), "GET")) {
    request->cancel();
    return;
  }

  auto download = std::make_shared<Download>(request, browser, handler);
  CefRefPtr<BeforeDownloadCallback> callback = new BeforeDownloadCallback();
  // The page chooses this name: it must not lead out of the folder it is
  // joined to, nor carry characters that disguise it.
  const QString suggested = SafeDownloadFileName(request->suggestedFileName());
  const bool handled = handler->OnBeforeDownload(
      browser, new DownloadItem(TakeSnapshot(request, download->progress())),
      suggested.toStdString(), callback);
  if (!handled || !callback->called()) {
    // The web engine needs the target before this signal returns.
    if (handled)
      LOG(WARNING) << "Download cancelled: its path was not given in time";
    request->cancel();
    return;
  }

  QString path = callback->path();
  if (path.isEmpty())
    path = QDir(DefaultDownloadFolder()).filePath(suggested);
  if (!callback->show_dialog()) {
    download->AcceptAt(path);
    return;
  }
  // Only the user answers the dialog, and only in the tab of the page that
  // asked; a page without a window gets no download, and its handler hears
  // it was cancelled.
  QWidget* view = BrowserPageView(browser);
  if (!view || !WindowTheUserSees(view) ||
      !download->AcceptStaged(QFileInfo(path).fileName())) {
    download->Answer(QString());
    return;
  }
  // A name the folder has already is offered numbered, not replaced.
  const QFileInfo proposed(path);
  const QString free =
      UnusedPathIn(proposed.absolutePath(), proposed.fileName());
  AskWhereToSave(download, view, request, free.isEmpty() ? path : free);
}

}  // namespace

void WatchProfileDownloads(QWebEngineProfile* profile) {
  static auto* watched = new std::set<QWebEngineProfile*>();
  if (!profile || !watched->insert(profile).second)
    return;
  QObject::connect(profile, &QObject::destroyed,
                   [profile] { watched->erase(profile); });
  QObject::connect(profile, &QWebEngineProfile::downloadRequested,
                   &OnDownloadRequested);
}

void SetDownloadPathChooserForTesting(DownloadPathChooser chooser) {
  Chooser() = std::move(chooser);
}

}  // namespace cefqt
