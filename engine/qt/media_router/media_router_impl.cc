// The media router on Linux: this engine has no Cast or DIAL discovery, so
// the sink and route lists are always empty and no route can be made. The
// observer protocol still runs as the API describes it.

#include <QUrl>

#include <map>

#include "browser/thread_util.h"
#include "include/cef_media_router.h"
#include "include/wrapper/cef_helpers.h"

namespace cefqt {

namespace {

// Media sources are checked and kept as plain text, while one process-wide router answers
// observers with empty lists and refuses routes. GetGlobalMediaRouter hands out that router;
// AddObserver stores an observer under a number and returns a registration whose destruction
// removes it again. The observer map has no lock: adding requires the UI thread, and removal and
// notification are sent there.
class MediaSourceImpl : public CefMediaSource {
 public:
  explicit MediaSourceImpl(const std::string& urn) : urn_(urn) {}
  CefString GetId() override { return urn_; }
  bool IsCastSource() override { return urn_.rfind("cast:", 0) == 0; }
  bool IsDialSource() override { return urn_.rfind("dial:", 0) == 0; }

 private:
  const std::string urn_;
  IMPLEMENT_REFCOUNTING(MediaSourceImpl);
};

class MediaRouterImpl : public CefMediaRouter {
 public:
  CefRefPtr<CefRegistration> AddObserver(
      CefRefPtr<CefMediaObserver> observer) override;

  // Casting schemes need a path and web schemes need a host; other schemes give null. For example
  // "cast:ABC" has the path "ABC" and is accepted, while a bare "cast:" has none and is refused.
  CefRefPtr<CefMediaSource> GetSource(const CefString& urn) override {
    const std::string text = urn.ToString();
    const QUrl url(QString::fromStdString(text));
    const QString scheme = url.scheme();
    const bool valid =
        url.isValid() &&
        ((scheme == "cast" || scheme == "dial")    ? !url.path().isEmpty()
         : (scheme == "http" || scheme == "https") ? !url.host().isEmpty()
                                                   : false);
    return valid ? new MediaSourceImpl(text) : nullptr;
  }

  void NotifyCurrentSinks() override {
    ForEachObserver(
        [](CefRefPtr<CefMediaObserver> observer) { observer->OnSinks({}); });
  }

  void NotifyCurrentRoutes() override {
    ForEachObserver(
        [](CefRefPtr<CefMediaObserver> observer) { observer->OnRoutes({}); });
  }

  void CreateRoute(CefRefPtr<CefMediaSource> source,
                   CefRefPtr<CefMediaSink> sink,
                   CefRefPtr<CefMediaRouteCreateCallback> callback) override {
    if (!callback)
      return;
    // The source and sink play no part in the answer, since no sink can exist. The client gets an
    // error code and a null route.
    PostTo(TID_UI, [callback]() {
      callback->OnMediaRouteCreateFinished(
          CEF_MRCR_SINK_NOT_FOUND, "No media sinks are available", nullptr);
    });
  }

  void RemoveObserver(int id) { observers_.erase(id); }

 private:
  // Later, on the UI thread, as the router's own answers come.
  void ForEachObserver(std::function<void(CefRefPtr<CefMediaObserver>)> call) {
    // The reference keeps the router alive until the posted task has run.
    CefRefPtr<MediaRouterImpl> self(this);
    PostTo(TID_UI, [self, call]() {
      // A copy is walked because an observer may drop its registration while it is called, which
      // would erase from the live map under the loop.
      const auto observers = self->observers_;
      for (auto& [id, observer] : observers)
        call(observer);
    });
  }

  std::map<int, CefRefPtr<CefMediaObserver>> observers_;
  int next_id_ = 0;
  friend class ObserverRegistration;
  IMPLEMENT_REFCOUNTING(MediaRouterImpl);
};

class ObserverRegistration : public CefRegistration {
 public:
  // Holding the router keeps it alive as long as a registration exists. The router keeps no
  // reference back, so the two form no cycle.
  ObserverRegistration(CefRefPtr<MediaRouterImpl> router, int id)
      : router_(router), id_(id) {}
  ~ObserverRegistration() override {
    // The task gets copies, not this object, whose members end with the destructor.
    CefRefPtr<MediaRouterImpl> router = router_;
    const int id = id_;
    RunOn(TID_UI, [router, id]() { router->RemoveObserver(id); });
  }

 private:
  CefRefPtr<MediaRouterImpl> router_;
  const int id_;
  IMPLEMENT_REFCOUNTING(ObserverRegistration);
};

CefRefPtr<CefRegistration> MediaRouterImpl::AddObserver(
    CefRefPtr<CefMediaObserver> observer) {
  CEF_REQUIRE_UI_THREAD();
  if (!observer)
    return nullptr;
  // Numbers start at 1 and are not reused, so an observer added twice has two entries and is
  // called twice per notification.
  const int id = ++next_id_;
  observers_[id] = observer;
  return new ObserverRegistration(this, id);
}

}  // namespace

}  // namespace cefqt

CefRefPtr<CefMediaRouter> CefMediaRouter::GetGlobalMediaRouter(
    CefRefPtr<CefCompletionCallback> callback) {
  // Built on the first call and shared by later ones.
  static CefRefPtr<CefMediaRouter> router = new cefqt::MediaRouterImpl();
  if (callback)
    cefqt::PostTo(TID_UI, [callback]() { callback->OnComplete(); });
  return router;
}
