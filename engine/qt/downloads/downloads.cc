// Copyright (c) The Pennyloom authors. All rights reserved.

#include "downloads/downloads.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include <set>

#include "downloads/download_name.h"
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
  s.url = request->url().toString().toStdString();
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

QString ChoosePath(const QString& proposed) {
  if (Chooser())
    return Chooser()(proposed);
  return QFileDialog::getSaveFileName(nullptr, QString(), proposed);
}

void ReportUpdate(QWebEngineDownloadRequest* request,
                  CefRefPtr<CefBrowser> browser,
                  CefRefPtr<CefDownloadHandler> handler,
                  std::shared_ptr<Progress> progress) {
  const Snapshot snapshot = TakeSnapshot(request, progress.get());
  if ((snapshot.canceled || snapshot.interrupted) &&
      !progress->file_existed_before && !snapshot.full_path.empty()) {
    // A stopped download leaves no partial file behind.
    QFile::remove(QString::fromStdString(snapshot.full_path));
  }
  handler->OnDownloadUpdated(browser, new DownloadItem(snapshot),
                             new DownloadItemCallback(request));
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
      !handler->CanDownload(browser, request->url().toString().toStdString(),
                            "GET")) {
    request->cancel();
    return;
  }

  auto progress = std::make_shared<Progress>();
  progress->start_msecs = QDateTime::currentMSecsSinceEpoch();
  CefRefPtr<BeforeDownloadCallback> callback = new BeforeDownloadCallback();
  // The page chooses this name: it must not lead out of the folder it is
  // joined to, nor carry characters that disguise it.
  const QString suggested = SafeDownloadFileName(request->suggestedFileName());
  const bool handled = handler->OnBeforeDownload(
      browser, new DownloadItem(TakeSnapshot(request, progress.get())),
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
  if (callback->show_dialog()) {
    path = ChoosePath(path);
    if (path.isEmpty()) {
      request->cancel();
      return;
    }
  }
  const QFileInfo target(path);
  progress->file_existed_before = target.exists();
  request->setDownloadDirectory(target.absolutePath());
  request->setDownloadFileName(target.fileName());

  auto update = [request, browser, handler, progress] {
    ReportUpdate(request, browser, handler, progress);
  };
  QObject::connect(request, &QWebEngineDownloadRequest::receivedBytesChanged,
                   request, update);
  QObject::connect(request, &QWebEngineDownloadRequest::stateChanged, request,
                   update);
  QObject::connect(request, &QWebEngineDownloadRequest::isPausedChanged,
                   request, update);
  request->accept();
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
