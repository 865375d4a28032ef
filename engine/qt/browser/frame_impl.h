// Frames of a browser as the browser process knows them.
#ifndef CEFQT_BROWSER_FRAME_IMPL_H_
#define CEFQT_BROWSER_FRAME_IMPL_H_

#include <functional>
#include <mutex>
#include <string>

#include "include/cef_frame.h"

namespace cefqt {

class BrowserImpl;

class FrameImpl : public CefFrame {
 public:
  // key: "main" for the main frame, the relay's key for a sub-frame, or ""
  // for a sub-frame the engine cannot tell apart.
  FrameImpl(BrowserImpl* browser,
            const std::string& key,
            const std::string& url);

  const std::string& key() const { return key_; }
  void Detach();  // The browser is gone.

  bool IsValid() override;
  void Undo() override;
  void Redo() override;
  void Cut() override;
  void Copy() override;
  void Paste() override;
  void PasteAndMatchStyle() override;
  void Delete() override;
  void SelectAll() override;
  void ViewSource() override;
  void GetSource(CefRefPtr<CefStringVisitor> visitor) override;
  void GetText(CefRefPtr<CefStringVisitor> visitor) override;
  void LoadRequest(CefRefPtr<CefRequest> request) override;
  void LoadURL(const CefString& url) override;
  void ExecuteJavaScript(const CefString& code,
                         const CefString& script_url,
                         int start_line) override;
  bool IsMain() override { return key_ == "main"; }
  bool IsFocused() override;
  CefString GetName() override;
  CefString GetIdentifier() override { return identifier_; }
  CefRefPtr<CefFrame> GetParent() override;
  CefString GetURL() override;
  CefRefPtr<CefBrowser> GetBrowser() override;
  void SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;
  CefRefPtr<CefURLRequest> CreateURLRequest(
      CefRefPtr<CefRequest> request,
      CefRefPtr<CefURLRequestClient> client) override;

 private:
  // Runs `action` on the UI thread with the live browser, if any.
  void WithBrowser(std::function<void(BrowserImpl*)> action);
  void TriggerEdit(int action);

  CefRefPtr<BrowserImpl> LiveBrowser();

  std::mutex lock_;
  BrowserImpl* browser_;  // Cleared by Detach; the browser owns its frames.
  const std::string key_;
  const std::string identifier_;
  const std::string url_;
  IMPLEMENT_REFCOUNTING(FrameImpl);
};

}  // namespace cefqt

#endif  // CEFQT_BROWSER_FRAME_IMPL_H_
