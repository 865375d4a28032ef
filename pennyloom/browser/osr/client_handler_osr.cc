/*
 * Passes a windowless browser's render, drag, cursor, IME and accessibility events to one delegate
 * held as a raw pointer. The event methods assert the UI thread and DetachOsrDelegate clears the
 * pointer on that same thread, so the pointer needs no lock. After the detach, events are dropped
 * or answered with a fallback, which lets the browser go on calling once its view is gone.
 * Creation, close and cursor events also go through ClientHandler, whose share runs with or
 * without a delegate.
 */
#include "pennyloom/browser/osr/client_handler_osr.h"

#include "include/base/cef_callback.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"

namespace client {

ClientHandlerOsr::ClientHandlerOsr(ClientHandler::Delegate* delegate,
                                   OsrDelegate* osr_delegate,
                                   bool with_controls,
                                   const std::string& startup_url)
    : ClientHandler(delegate, /*is_osr=*/true, with_controls, startup_url),
      osr_delegate_(osr_delegate) {
  // With null refused here, a null osr_delegate_ found later can only mean that the delegate was
  // detached.
  CHECK(osr_delegate_);
}

// static
CefRefPtr<ClientHandlerOsr> ClientHandlerOsr::GetForClient(
    CefRefPtr<CefClient> client) {
  auto base = BaseClientHandler::GetForClient(client);
  // The key's address identifies the class, which is what makes the static_cast below valid. A
  // handler that returns another key gives null, as does a client without a base handler.
  if (base && base->GetTypeKey() == &kTypeKey) {
    return static_cast<ClientHandlerOsr*>(base.get());
  }
  return nullptr;
}

void ClientHandlerOsr::DetachOsrDelegate() {
  // Off the UI thread this only posts itself and returns, so events can still reach the delegate
  // until the task runs; the delegate must live until then. The bound reference keeps the handler
  // alive for the task.
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI,
                base::BindOnce(&ClientHandlerOsr::DetachOsrDelegate, this));
    return;
  }
  // A second detach aborts, so the owner must detach exactly once.
  CHECK(osr_delegate_);
  osr_delegate_ = nullptr;
}

void ClientHandlerOsr::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  // The delegate hears of the browser before ClientHandler does its own work; after a detach only
  // the ClientHandler part runs.
  if (osr_delegate_) {
    osr_delegate_->OnAfterCreated(browser);
  }
  ClientHandler::OnAfterCreated(browser);
}

void ClientHandlerOsr::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  // Same order as on creation: the delegate is told while ClientHandler has not yet done its close
  // handling.
  if (osr_delegate_) {
    osr_delegate_->OnBeforeClose(browser);
  }
  ClientHandler::OnBeforeClose(browser);
}

bool ClientHandlerOsr::GetRootScreenRect(CefRefPtr<CefBrowser> browser,
                                         CefRect& rect) {
  CEF_REQUIRE_UI_THREAD();
  // Once detached, the answer is false and rect keeps the values it came with.
  return osr_delegate_ && osr_delegate_->GetRootScreenRect(browser, rect);
}

void ClientHandlerOsr::GetViewRect(CefRefPtr<CefBrowser> browser,
                                   CefRect& rect) {
  CEF_REQUIRE_UI_THREAD();
  // This callback has no result with which to report failure, so it has to fill in a non-empty
  // size itself.
  if (!osr_delegate_) {
    // The view is gone; the engine still needs a size.
    rect.width = 1;
    rect.height = 1;
    return;
  }
  osr_delegate_->GetViewRect(browser, rect);
}

bool ClientHandlerOsr::GetScreenPoint(CefRefPtr<CefBrowser> browser,
                                      int viewX,
                                      int viewY,
                                      int& screenX,
                                      int& screenY) {
  CEF_REQUIRE_UI_THREAD();
  return osr_delegate_ &&
         osr_delegate_->GetScreenPoint(browser, viewX, viewY, screenX, screenY);
}

bool ClientHandlerOsr::GetScreenInfo(CefRefPtr<CefBrowser> browser,
                                     CefScreenInfo& screen_info) {
  CEF_REQUIRE_UI_THREAD();
  return osr_delegate_ && osr_delegate_->GetScreenInfo(browser, screen_info);
}

void ClientHandlerOsr::OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) {
  CEF_REQUIRE_UI_THREAD();
  if (osr_delegate_) {
    osr_delegate_->OnPopupShow(browser, show);
  }
}

void ClientHandlerOsr::OnPopupSize(CefRefPtr<CefBrowser> browser,
                                   const CefRect& rect) {
  CEF_REQUIRE_UI_THREAD();
  if (osr_delegate_) {
    osr_delegate_->OnPopupSize(browser, rect);
  }
}

void ClientHandlerOsr::OnPaint(CefRefPtr<CefBrowser> browser,
                               PaintElementType type,
                               const RectList& dirtyRects,
                               const void* buffer,
                               int width,
                               int height) {
  CEF_REQUIRE_UI_THREAD();
  // The pixels are handed on without a copy and belong to CEF, so the delegate must use or copy
  // them before it returns.
  if (osr_delegate_) {
    osr_delegate_->OnPaint(browser, type, dirtyRects, buffer, width, height);
  }
}

void ClientHandlerOsr::OnAcceleratedPaint(CefRefPtr<CefBrowser> browser,
                                          PaintElementType type,
                                          const RectList& dirtyRects,
                                          const CefAcceleratedPaintInfo& info) {
  CEF_REQUIRE_UI_THREAD();
  if (osr_delegate_) {
    osr_delegate_->OnAcceleratedPaint(browser, type, dirtyRects, info);
  }
}

bool ClientHandlerOsr::StartDragging(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefDragData> drag_data,
    CefRenderHandler::DragOperationsMask allowed_ops,
    int x,
    int y) {
  CEF_REQUIRE_UI_THREAD();
  // False tells CEF that no drag was started, which is also the answer after a detach.
  return osr_delegate_ &&
         osr_delegate_->StartDragging(browser, drag_data, allowed_ops, x, y);
}

void ClientHandlerOsr::UpdateDragCursor(
    CefRefPtr<CefBrowser> browser,
    CefRenderHandler::DragOperation operation) {
  CEF_REQUIRE_UI_THREAD();
  if (osr_delegate_) {
    osr_delegate_->UpdateDragCursor(browser, operation);
  }
}

void ClientHandlerOsr::OnImeCompositionRangeChanged(
    CefRefPtr<CefBrowser> browser,
    const CefRange& selection_range,
    const RectList& character_bounds) {
  CEF_REQUIRE_UI_THREAD();
  if (osr_delegate_) {
    osr_delegate_->OnImeCompositionRangeChanged(browser, selection_range,
                                                character_bounds);
  }
}

bool ClientHandlerOsr::OnCursorChange(CefRefPtr<CefBrowser> browser,
                                      CefCursorHandle cursor,
                                      cef_cursor_type_t type,
                                      const CefCursorInfo& custom_cursor_info) {
  CEF_REQUIRE_UI_THREAD();
  // ClientHandler gets the first say; if it handles the cursor, the delegate is not told of the
  // change.
  if (ClientHandler::OnCursorChange(browser, cursor, type,
                                    custom_cursor_info)) {
    return true;
  }
  if (osr_delegate_) {
    osr_delegate_->OnCursorChange(browser, cursor, type, custom_cursor_info);
  }
  // True even when no delegate is left, so CEF takes the change as handled and does not apply the
  // cursor itself.
  return true;
}

void ClientHandlerOsr::OnAccessibilityTreeChange(CefRefPtr<CefValue> value) {
  CEF_REQUIRE_UI_THREAD();
  if (osr_delegate_) {
    osr_delegate_->UpdateAccessibilityTree(value);
  }
}

void ClientHandlerOsr::OnAccessibilityLocationChange(
    CefRefPtr<CefValue> value) {
  CEF_REQUIRE_UI_THREAD();
  if (osr_delegate_) {
    osr_delegate_->UpdateAccessibilityLocation(value);
  }
}

}  // namespace client
