/*
 * Carries messages both ways between the page's scripts and the CefClient: what the page bridge
 * reports becomes a process message handed to the client as if a renderer had sent it, and the
 * client's answers go back to the page through SendToPage. A sub-frame gets its FrameImpl the
 * first time it sends a query or a cancel, kept under a key that starts with the current
 * document's id. OnBridgeDocumentReady has to set that id first; until then sub-frame messages are
 * dropped, while the main frame's pass. The host is asked for the browser and the bridge on each
 * call, because either may be gone by then.
 */
#include "browser/frame_bridge.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>

#include "browser/bridge_messages.h"
#include "browser/frame_impl.h"
#include "include/base/cef_logging.h"
#include "include/cef_client.h"
#include "include/wrapper/cef_helpers.h"

namespace cefqt {

namespace {

// The client of an open browser; null for a closed one.
CefRefPtr<CefClient> ClientOf(CefRefPtr<CefBrowser> browser) {
  return browser ? browser->GetHost()->GetClient() : nullptr;
}

// The page bridge carries bytes as Base64 text.
QString BinaryAsBase64(CefRefPtr<CefListValue> args, size_t index) {
  // A value of another type gives an empty string, so the page still gets an answer, with no bytes
  // in it.
  if (args->GetType(index) != VTYPE_BINARY)
    return QString();
  CefRefPtr<CefBinaryValue> value = args->GetBinary(index);
  const QByteArray bytes(static_cast<const char*>(value->GetRawData()),
                         static_cast<qsizetype>(value->GetSize()));
  // Base64 is plain ASCII, so the Latin-1 conversion loses nothing.
  return QString::fromLatin1(bytes.toBase64());
}

}  // namespace

FrameBridge::FrameBridge(Host* host) : host_(host) {}

// Clients may still hold references to the sub-frames, so these are detached here and then report
// themselves as not valid.
FrameBridge::~FrameBridge() {
  DropSubFrames();
}

CefRefPtr<FrameImpl> FrameBridge::SubFrameFor(const QString& key,
                                              const QString& origin) {
  const std::string k = key.toStdString();
  if (document_id_.empty() || k.rfind(document_id_ + "/", 0) != 0)
    return nullptr;  // A late message of a document that is gone.
  // The URL of a sub-frame is the origin the engine reported for it.
  std::string url = origin.toStdString();
  if (url != "null" && !url.empty())
    url += "/";
  auto it = sub_frames_.find(k);
  if (it != sub_frames_.end()) {
    // A known key with the same URL keeps its frame, so the client sees one object per document. A
    // FrameImpl's URL cannot change, so another origin under the key means a new frame takes the
    // entry and the old one is detached.
    if (it->second->GetURL().ToString() == url)
      return it->second;
    it->second->Detach();
  }
  CefRefPtr<FrameImpl> frame = host_->NewSubFrame(k, url);
  sub_frames_[k] = frame;
  return frame;
}

CefRefPtr<CefFrame> FrameBridge::SenderFrame(const QString& key,
                                             const QString& origin) {
  // The main frame skips the document id check, so its messages are taken even before the first
  // document is announced.
  if (key == QLatin1String("main"))
    return host_->MainFrame().get();
  return SubFrameFor(key, origin).get();
}

void FrameBridge::DropSubFrames() {
  for (auto& entry : sub_frames_)
    entry.second->Detach();
  sub_frames_.clear();
}

void FrameBridge::DeliverToClient(CefRefPtr<CefFrame> frame,
                                  CefRefPtr<CefProcessMessage> message) {
  // Held for the call: the client may close the browser while it answers.
  CefRefPtr<CefBrowser> browser = host_->OpenBrowser();
  CefRefPtr<CefClient> client = ClientOf(browser);
  // With the browser closed or without a client the message is dropped; the page is not told.
  if (!client)
    return;
  client->OnProcessMessageReceived(browser, frame, PID_RENDERER, message);
}

void FrameBridge::OnBridgeQuery(const QString& frame_key,
                                const QString& origin,
                                const QString& context,
                                int id,
                                const QString& request,
                                bool persistent,
                                bool binary) {
  CefRefPtr<CefFrame> frame = SenderFrame(frame_key, origin);
  // This comes before activation_.Take(), so a query from a document that is gone does not use up
  // the user's activation meant for the current one.
  if (!frame)
    return;
  BridgeQuery query;
  query.context_id = context.toStdString();
  query.request_id = id;
  query.persistent = persistent;
  query.user_gesture = activation_.Take();
  query.request.binary = binary;
  if (!binary) {
    query.request.text = request.toStdString();
  } else {
    // The reverse of BinaryAsBase64: page scripts send bytes as Base64 text, and the client gets
    // them decoded.
    const QByteArray bytes = QByteArray::fromBase64(request.toLatin1());
    query.request.bytes.assign(bytes.begin(), bytes.end());
  }
  DeliverToClient(frame, CreateBridgeQueryMessage(std::move(query)));
}

// Sends the context id as argument 0 and the request id as argument 1. OnBridgeFrameGone builds
// the same message for a whole frame.
void FrameBridge::OnBridgeCancel(const QString& frame_key,
                                 const QString& origin,
                                 const QString& context,
                                 int id) {
  CefRefPtr<CefFrame> frame = SenderFrame(frame_key, origin);
  if (!frame)
    return;
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(kBridgeCancelMessage);
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  args->SetString(0, context.toStdString());
  args->SetInt(1, id);
  DeliverToClient(frame, message);
}

void FrameBridge::OnBridgeDocumentReady(const QString& document_id) {
  CefRefPtr<CefBrowser> browser = host_->OpenBrowser();
  // After the close nothing here changes: the old document id and sub-frames stay until
  // DropSubFrames runs.
  if (!browser)
    return;
  // The sub-frames of the previous document are gone with it, and so is
  // what the user did there.
  DropSubFrames();
  activation_.Forget();
  // The id is set before the handler hears of the document, so sub-frame messages that come as a
  // result of that call already match it.
  document_id_ = document_id.toStdString();
  CefRefPtr<CefClient> client = ClientOf(browser);
  CefRefPtr<CefRequestHandler> handler =
      client ? client->GetRequestHandler() : nullptr;
  if (handler)
    handler->OnDocumentAvailableInMainFrame(browser);
}

void FrameBridge::OnBridgeFrameGone(const QString& frame_key) {
  auto it = sub_frames_.find(frame_key.toStdString());
  if (it == sub_frames_.end())
    return;
  // The reference keeps the frame alive past the erase. The entry goes first, so a client that
  // looks frames up while it handles the message below no longer finds this one.
  CefRefPtr<FrameImpl> frame = it->second;
  sub_frames_.erase(it);
  // Its queries end with it, as a navigation ends the main frame's: no answer
  // can reach it, and the router and its handlers would keep them for the
  // browser's life.
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(kBridgeCancelMessage);
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  // No context and id -1, since the message is about the whole frame and not one request.
  args->SetString(0, std::string());
  args->SetInt(1, -1);
  DeliverToClient(frame.get(), message);
  // Detached only after the delivery, so the frame can still name its browser while the client
  // handles the message.
  frame->Detach();
}

void FrameBridge::OnBridgeRegions(const QString& regions_json) {
  CefRefPtr<CefBrowser> browser = host_->OpenBrowser();
  CefRefPtr<CefClient> client = ClientOf(browser);
  CefRefPtr<CefDragHandler> handler =
      client ? client->GetDragHandler() : nullptr;
  if (!handler)
    return;
  // The JSON is a list of [x, y, width, height, draggable] entries:
  // [[0,0,800,32,1],[760,0,40,32,0]] is a draggable strip with a part cut out at its right end.
  // Entries of another length are skipped, and text that does not parse gives an empty list, which
  // is still reported.
  std::vector<CefDraggableRegion> regions;
  const QJsonArray list =
      QJsonDocument::fromJson(regions_json.toUtf8()).array();
  for (const QJsonValue& item : list) {
    const QJsonArray r = item.toArray();
    if (r.size() != 5)
      continue;
    regions.emplace_back(
        CefRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()),
        r[4].toInt() != 0);
  }
  handler->OnDraggableRegionsChanged(browser, host_->MainFrame().get(),
                                     regions);
}

void FrameBridge::SendToPage(const std::string& frame_key,
                             CefRefPtr<CefProcessMessage> message) {
  PageBridge* bridge = host_->OpenBridge();
  if (!bridge)
    return;
  // An answer comes in one of two forms: a BridgeResponse object with typed fields, or a plain
  // message with its fields in an argument list. Both end in the same SendResponse call.
  if (const BridgeResponse* response = AsBridgeResponse(message)) {
    // The router's own answer: its fields as they are.
    const BridgePayload& payload = response->response;
    bridge->SendResponse(
        QString::fromStdString(frame_key),
        QString::fromStdString(response->context_id), response->request_id,
        response->success,
        payload.binary
            ? QString::fromLatin1(
                  QByteArray::fromRawData(
                      reinterpret_cast<const char*>(payload.bytes.data()),
                      static_cast<qsizetype>(payload.bytes.size()))
                      .toBase64())
            : QString::fromStdString(payload.text.utf8()),
        response->error_code,
        QString::fromStdString(response->error_message.utf8()), response->done,
        payload.binary);
    return;
  }
  if (message->GetName().ToString() != kBridgeResponseMessage) {
    // No script of the page side listens for other messages.
    DLOG(INFO) << "Message " << message->GetName().ToString()
               << " has no receiver in the page";
    return;
  }
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  // The eight arguments are context id, request id, success, response, error code, error message,
  // done and binary, in that order.
  if (!args || args->GetSize() < 8)
    return;
  // Read ahead of the others because it decides how argument 3 is read, as bytes or as text.
  const bool binary = args->GetBool(7);
  bridge->SendResponse(
      QString::fromStdString(frame_key),
      QString::fromStdString(args->GetString(0).ToString()), args->GetInt(1),
      args->GetBool(2),
      binary ? BinaryAsBase64(args, 3)
             : QString::fromStdString(args->GetString(3).ToString()),
      args->GetInt(4), QString::fromStdString(args->GetString(5).ToString()),
      args->GetBool(6), binary);
}

CefRefPtr<CefFrame> FrameBridge::FrameByIdentifier(
    const CefString& identifier) {
  CefRefPtr<FrameImpl> main_frame = host_->MainFrame();
  // Compared before the thread check, because the main frame may be looked up on any thread.
  // sub_frames_ has no lock and belongs to the UI thread.
  if (main_frame->GetIdentifier() == identifier)
    return main_frame.get();
  CEF_REQUIRE_UI_THREAD();
  for (auto& entry : sub_frames_) {
    if (entry.second->GetIdentifier() == identifier)
      return entry.second.get();
  }
  return nullptr;
}

CefRefPtr<CefFrame> FrameBridge::FrameByName(const CefString& name) {
  // Mirrors FrameImpl::GetName: the main frame's name is empty, and a sub-frame's name is its key
  // in the map.
  if (name.empty())
    return host_->MainFrame().get();
  CEF_REQUIRE_UI_THREAD();
  auto it = sub_frames_.find(name.ToString());
  return it == sub_frames_.end() ? nullptr
                                 : CefRefPtr<CefFrame>(it->second.get());
}

size_t FrameBridge::FrameCount() {
  CEF_REQUIRE_UI_THREAD();
  // The main frame is not in the map, hence the 1.
  return 1 + sub_frames_.size();
}

void FrameBridge::FrameIdentifiers(std::vector<CefString>& identifiers) {
  CEF_REQUIRE_UI_THREAD();
  identifiers.clear();
  identifiers.push_back(host_->MainFrame()->GetIdentifier());
  for (auto& entry : sub_frames_)
    identifiers.push_back(entry.second->GetIdentifier());
}

// Lists the main frame first and then the sub-frames in key order, as FrameIdentifiers does, so
// equal positions in the two lists mean the same frame.
void FrameBridge::FrameNames(std::vector<CefString>& names) {
  CEF_REQUIRE_UI_THREAD();
  names.clear();
  names.push_back(CefString());
  for (auto& entry : sub_frames_)
    names.push_back(entry.first);
}

}  // namespace cefqt
