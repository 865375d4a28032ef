// The frames of a browser as the page bridge knows them: the main frame and
// the sub-frame documents of the current top-level document that have used
// the bridge. Turns what the bridge reports into the client's messages,
// from the frame that sent them, and carries the client's answers back.
#ifndef CEFQT_BROWSER_FRAME_BRIDGE_H_
#define CEFQT_BROWSER_FRAME_BRIDGE_H_

#include <QString>
#include <map>
#include <string>
#include <vector>

#include "browser/page_bridge.h"
#include "browser/user_activation.h"
#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_process_message.h"

namespace cefqt {

class FrameImpl;

class FrameBridge : public PageBridge::Delegate {
 public:
  // What the frames need of their browser.
  class Host {
   public:
    // The browser the client hears the frames' messages from; null once it
    // has closed.
    virtual CefRefPtr<CefBrowser> OpenBrowser() = 0;
    virtual CefRefPtr<FrameImpl> MainFrame() = 0;
    // A frame of the browser for a sub-frame document.
    virtual CefRefPtr<FrameImpl> NewSubFrame(const std::string& key,
                                             const std::string& url) = 0;
    // The page's end of the bridge; null once the browser has closed.
    virtual PageBridge* OpenBridge() = 0;

   protected:
    ~Host() = default;
  };

  explicit FrameBridge(Host* host);
  ~FrameBridge() override;
  FrameBridge(const FrameBridge&) = delete;
  FrameBridge& operator=(const FrameBridge&) = delete;

  // The sub-frames' documents are gone (a new top-level document, the
  // renderer's end, the browser's close).
  void DropSubFrames();
  // The user pressed or touched the page: the next query of its frames
  // goes on the user's word (user_activation.h).
  void NoteUserActivation() { activation_.Note(); }
  // The main frame has a new document, or the user typed into the page: no
  // earlier activation holds.
  void ForgetUserActivation() { activation_.Forget(); }
  // Sends the client's |message| to the page's frame |frame_key|.
  void SendToPage(const std::string& frame_key,
                  CefRefPtr<CefProcessMessage> message);

  // Lookups of CefBrowser; the main frame's on any thread, sub-frames' on
  // the UI thread.
  CefRefPtr<CefFrame> FrameByIdentifier(const CefString& identifier);
  CefRefPtr<CefFrame> FrameByName(const CefString& name);
  size_t FrameCount();
  void FrameIdentifiers(std::vector<CefString>& identifiers);
  void FrameNames(std::vector<CefString>& names);

  // PageBridge::Delegate:
  void OnBridgeQuery(const QString& frame_key,
                     const QString& origin,
                     const QString& context,
                     int id,
                     const QString& request,
                     bool persistent,
                     bool binary) override;
  void OnBridgeCancel(const QString& frame_key,
                      const QString& origin,
                      const QString& context,
                      int id) override;
  void OnBridgeDocumentReady(const QString& document_id) override;
  void OnBridgeFrameGone(const QString& frame_key) override;
  void OnBridgeRegions(const QString& regions_json) override;

 private:
  // The frame of a sub-frame document of the current top-level document;
  // null for a key of an earlier document.
  CefRefPtr<FrameImpl> SubFrameFor(const QString& key, const QString& origin);
  CefRefPtr<CefFrame> SenderFrame(const QString& key, const QString& origin);
  void DeliverToClient(CefRefPtr<CefFrame> frame,
                       CefRefPtr<CefProcessMessage> message);

  Host* const host_;
  // Sub-frame documents of the top-level document `document_id_` that have
  // used the bridge, by the relay's key.
  std::map<std::string, CefRefPtr<FrameImpl>> sub_frames_;
  std::string document_id_;
  UserActivation activation_;
};

}  // namespace cefqt

#endif  // CEFQT_BROWSER_FRAME_BRIDGE_H_
