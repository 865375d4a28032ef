/*
 * Carries the content of a drag between the page and the application. IsLink, IsFragment and
 * IsFile tell which group of getters applies. The browser hands such an object to
 * CefDragHandler::OnDragEnter, while Create gives the application one to fill through the setters.
 */
#ifndef CEF_INCLUDE_CEF_DRAG_DATA_H_
#define CEF_INCLUDE_CEF_DRAG_DATA_H_

#include <vector>

#include "include/cef_base.h"
#include "include/cef_image.h"
#include "include/cef_stream.h"

// What is being dragged: a link, a fragment of text or HTML, or files.
class CefDragData : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefDragData> Create();

  virtual CefRefPtr<CefDragData> Clone() = 0;
  // Check this before calling a setter on an object that came from elsewhere.
  virtual bool IsReadOnly() = 0;
  virtual bool IsLink() = 0;
  virtual bool IsFragment() = 0;
  virtual bool IsFile() = 0;
  virtual CefString GetLinkURL() = 0;
  virtual CefString GetLinkTitle() = 0;
  virtual CefString GetLinkMetadata() = 0;
  virtual CefString GetFragmentText() = 0;
  virtual CefString GetFragmentHtml() = 0;
  virtual CefString GetFragmentBaseURL() = 0;
  // GetFileName and GetFileContents concern a file dragged out of the page; GetFileNames and
  // GetFilePaths list files dragged in.
  virtual CefString GetFileName() = 0;
  virtual size_t GetFileContents(CefRefPtr<CefStreamWriter> writer) = 0;
  virtual bool GetFileNames(std::vector<CefString>& names) = 0;
  virtual bool GetFilePaths(std::vector<CefString>& paths) = 0;
  virtual void SetLinkURL(const CefString& url) = 0;
  virtual void SetLinkTitle(const CefString& title) = 0;
  virtual void SetLinkMetadata(const CefString& data) = 0;
  virtual void SetFragmentText(const CefString& text) = 0;
  virtual void SetFragmentHtml(const CefString& html) = 0;
  virtual void SetFragmentBaseURL(const CefString& base_url) = 0;
  virtual void ResetFileContents() = 0;
  virtual void AddFile(const CefString& path,
                       const CefString& display_name) = 0;
  virtual void ClearFilenames() = 0;
  virtual CefRefPtr<CefImage> GetImage() = 0;
  // The point of the image that sits under the pointer; it has a meaning when HasImage is true.
  virtual CefPoint GetImageHotspot() = 0;
  virtual bool HasImage() = 0;
};

#endif  // CEF_INCLUDE_CEF_DRAG_DATA_H_
