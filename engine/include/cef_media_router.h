/*
 * Finds media devices and plays to them through routes. An application registers a
 * CefMediaObserver, asks for the current sinks, gets a source from a URN and passes both to
 * CreateRoute. The new route comes through a callback, and later state changes and messages come
 * through the observer. Results arrive by callback because device discovery and connection take
 * time.
 */
#ifndef CEF_INCLUDE_CEF_MEDIA_ROUTER_H_
#define CEF_INCLUDE_CEF_MEDIA_ROUTER_H_

#include <vector>

#include "include/cef_base.h"
#include "include/cef_callback.h"
#include "include/cef_registration.h"

// Declared ahead because the router and the observer name these classes before their definitions.
class CefMediaObserver;
class CefMediaRoute;
class CefMediaRouteCreateCallback;
class CefMediaSink;
class CefMediaSinkDeviceInfoCallback;
class CefMediaSource;

typedef enum {
  CEF_MRCS_UNKNOWN = 0,
  CEF_MRCS_CONNECTING,
  CEF_MRCS_CONNECTED,
  CEF_MRCS_CLOSED,
  CEF_MRCS_TERMINATED,
} cef_media_route_connection_state_t;

// Zero is an error here, so compare with CEF_MRCR_OK and don't test the result as a bool. The
// values skip 6 and 10.
typedef enum {
  CEF_MRCR_UNKNOWN_ERROR = 0,
  CEF_MRCR_OK = 1,
  CEF_MRCR_TIMED_OUT = 2,
  CEF_MRCR_ROUTE_NOT_FOUND = 3,
  CEF_MRCR_SINK_NOT_FOUND = 4,
  CEF_MRCR_INVALID_ORIGIN = 5,
  CEF_MRCR_NO_SUPPORTED_PROVIDER = 7,
  CEF_MRCR_CANCELLED = 8,
  CEF_MRCR_ROUTE_ALREADY_EXISTS = 9,
  CEF_MRCR_ROUTE_ALREADY_TERMINATED = 11,
} cef_media_route_create_result_t;

typedef enum {
  CEF_MSIT_CAST = 0,
  CEF_MSIT_CAST_AUDIO_GROUP,
  CEF_MSIT_CAST_AUDIO,
  CEF_MSIT_MEETING,
  CEF_MSIT_HANGOUT,
  CEF_MSIT_EDUCATION,
  CEF_MSIT_WIRED_DISPLAY,
  CEF_MSIT_GENERIC,
} cef_media_sink_icon_type_t;

struct CefMediaSinkDeviceInfo {
  CefString ip_address;
  // Initialised because a plain int member would otherwise hold an indeterminate value; the
  // strings start empty by themselves.
  int port = 0;
  CefString model_name;
};

// Cast and DIAL devices and the routes to them. UI thread.
class CefMediaRouter : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefMediaRouter> GetGlobalMediaRouter(
      CefRefPtr<CefCompletionCallback> callback);

  // Keep the returned registration for as long as events are wanted: releasing it ends the
  // observation.
  virtual CefRefPtr<CefRegistration> AddObserver(
      CefRefPtr<CefMediaObserver> observer) = 0;
  // Null for a URN that is no valid cast:, dial:, http(s): source.
  virtual CefRefPtr<CefMediaSource> GetSource(const CefString& urn) = 0;
  // The answers reach the observers' OnSinks / OnRoutes later.
  virtual void NotifyCurrentSinks() = 0;
  // Returns nothing; success or failure is known when |callback| runs. Check
  // sink->IsCompatibleWith(source) beforehand.
  virtual void CreateRoute(CefRefPtr<CefMediaSource> source,
                           CefRefPtr<CefMediaSink> sink,
                           CefRefPtr<CefMediaRouteCreateCallback> callback) = 0;
  virtual void NotifyCurrentRoutes() = 0;
};

class CefMediaObserver : public virtual CefBaseRefCounted {
 public:
  virtual void OnSinks(const std::vector<CefRefPtr<CefMediaSink>>& sinks) = 0;
  virtual void OnRoutes(
      const std::vector<CefRefPtr<CefMediaRoute>>& routes) = 0;
  virtual void OnRouteStateChanged(
      CefRefPtr<CefMediaRoute> route,
      cef_media_route_connection_state_t state) = 0;
  // |message| is raw memory of |message_size| bytes, not a terminated string. Copy it if it is
  // needed after the call.
  virtual void OnRouteMessageReceived(CefRefPtr<CefMediaRoute> route,
                                      const void* message,
                                      size_t message_size) = 0;
};

class CefMediaRoute : public virtual CefBaseRefCounted {
 public:
  virtual CefString GetId() = 0;
  virtual CefRefPtr<CefMediaSource> GetSource() = 0;
  virtual CefRefPtr<CefMediaSink> GetSink() = 0;
  virtual void SendRouteMessage(const void* message, size_t message_size) = 0;
  virtual void Terminate() = 0;
};

class CefMediaRouteCreateCallback : public virtual CefBaseRefCounted {
 public:
  // Look at |result| before using |route|, which is of use just when the result is CEF_MRCR_OK.
  virtual void OnMediaRouteCreateFinished(
      cef_media_route_create_result_t result,
      const CefString& error,
      CefRefPtr<CefMediaRoute> route) = 0;
};

class CefMediaSinkDeviceInfoCallback : public virtual CefBaseRefCounted {
 public:
  virtual void OnMediaSinkDeviceInfo(
      const CefMediaSinkDeviceInfo& device_info) = 0;
};

class CefMediaSink : public virtual CefBaseRefCounted {
 public:
  virtual CefString GetId() = 0;
  virtual CefString GetName() = 0;
  virtual cef_media_sink_icon_type_t GetIconType() = 0;
  // The address and port come through |callback|, not as a return value, so code that needs them
  // has to continue there.
  virtual void GetDeviceInfo(
      CefRefPtr<CefMediaSinkDeviceInfoCallback> callback) = 0;
  virtual bool IsCastSink() = 0;
  virtual bool IsDialSink() = 0;
  virtual bool IsCompatibleWith(CefRefPtr<CefMediaSource> source) = 0;
};

class CefMediaSource : public virtual CefBaseRefCounted {
 public:
  virtual CefString GetId() = 0;
  virtual bool IsCastSource() = 0;
  virtual bool IsDialSource() = 0;
};

#endif  // CEF_INCLUDE_CEF_MEDIA_ROUTER_H_
