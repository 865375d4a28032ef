#include "pennyloom/browser/window/views_window_page_state.h"

#include <algorithm>
#include <cstdint>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/page_security.h"
#include "pennyloom/browser/window/views_window.h"
#include "pennyloom/browser/window/views_window_util.h"
#include "shared/common/string_util.h"

namespace client {

using views_window_util::AddressFieldText;
using views_window_util::IsInternalAddress;

namespace {

// The larger side of a window icon made from a page's favicon.
constexpr int kFaviconSize = 16;

void SetViewEnabled(CefRefPtr<CefWindow> window, int id, bool enable) {
  if (CefRefPtr<CefView> view = window->GetViewForID(id)) {
    view->SetEnabled(enable);
  }
}

}  // namespace

CefRefPtr<CefImage> FitImageToFaviconSize(CefRefPtr<CefImage> image) {
  if (!image || image->IsEmpty()) {
    return nullptr;
  }
  const int width = static_cast<int>(image->GetWidth());
  const int height = static_cast<int>(image->GetHeight());
  const int larger = std::max(width, height);
  if (larger <= 0) {
    return nullptr;
  }
  if (larger <= kFaviconSize) {
    return image;
  }

  // Read the pixels at 1x and average them down to fit 16 pixels.
  int src_width = 0;
  int src_height = 0;
  CefRefPtr<CefBinaryValue> bitmap =
      image->GetAsBitmap(1.0f, CEF_COLOR_TYPE_BGRA_8888,
                         CEF_ALPHA_TYPE_PREMULTIPLIED, src_width, src_height);
  if (!bitmap || src_width <= 0 || src_height <= 0 ||
      bitmap->GetSize() < static_cast<size_t>(src_width) * src_height * 4) {
    return nullptr;
  }
  std::vector<uint8_t> src(bitmap->GetSize());
  bitmap->GetData(src.data(), src.size(), 0);

  const int src_larger = std::max(src_width, src_height);
  const int dst_width =
      std::max(1, (src_width * kFaviconSize + src_larger / 2) / src_larger);
  const int dst_height =
      std::max(1, (src_height * kFaviconSize + src_larger / 2) / src_larger);
  std::vector<uint8_t> dst(static_cast<size_t>(dst_width) * dst_height * 4);
  for (int y = 0; y < dst_height; ++y) {
    const int y0 = y * src_height / dst_height;
    const int y1 = std::max(y0 + 1, (y + 1) * src_height / dst_height);
    for (int x = 0; x < dst_width; ++x) {
      const int x0 = x * src_width / dst_width;
      const int x1 = std::max(x0 + 1, (x + 1) * src_width / dst_width);
      uint32_t sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const uint8_t* pixel =
              &src[(static_cast<size_t>(sy) * src_width + sx) * 4];
          for (int c = 0; c < 4; ++c) {
            sum[c] += pixel[c];
          }
        }
      }
      const uint32_t count = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
      uint8_t* out = &dst[(static_cast<size_t>(y) * dst_width + x) * 4];
      for (int c = 0; c < 4; ++c) {
        out[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
      }
    }
  }

  CefRefPtr<CefImage> scaled = CefImage::CreateImage();
  if (!scaled->AddBitmap(1.0f, dst_width, dst_height, CEF_COLOR_TYPE_BGRA_8888,
                         CEF_ALPHA_TYPE_PREMULTIPLIED, dst.data(),
                         dst.size())) {
    return nullptr;
  }
  return scaled;
}

ViewsWindowPageState::ViewsWindowPageState(Host& host) : host_(host) {}

void ViewsWindowPageState::SetAddress(const std::string& url) {
  CEF_REQUIRE_UI_THREAD();

  if (!host_.GetWindow()) {
    return;
  }
  ShowAddress(url);

  // Another page: the product mark and the price search of the page before
  // go, until the web application reports on this one.
  const int tab =
      host_.GetTabManager() ? host_.GetTabManager()->GetActiveTabIndex() : 0;
  const bool other_page =
      tab >= 0 && host_.ForgetPageScriptStateOfOtherPage(tab, url);
  if (other_page || IsInternalAddress(url)) {
    if (host_.GetOmnibarHtml()) {
      host_.GetOmnibarHtml()->SetProductPage(false);
      host_.GetOmnibarHtml()->SetExpeditionState(0, 0, 0);
    }
    if (host_.GetNativeOmnibar()) {
      host_.GetNativeOmnibar()->SetExpeditionState(0, 0, 0);
    }
  }
  host_.OnSidebarAddressChanged(url);
}

void ViewsWindowPageState::ShowAddress(const std::string& url) {
  shown_address_ = url;
  if (host_.GetOmnibarHtml()) {
    host_.GetOmnibarHtml()->SetAddress(url);
    ShowPageSecurity();
  } else if (host_.GetNativeOmnibar()) {
    host_.GetNativeOmnibar()->SetAddress(url);
  } else if (host_.GetLocationBar()) {
    if (CefRefPtr<CefTextfield> textfield =
            host_.GetLocationBar()->AsTextfield()) {
      ShowInAddressField(*textfield, AddressFieldText(url));
    }
  }
}

void ViewsWindowPageState::ShowInAddressField(CefTextfield& field,
                                              const std::string& text) {
  if (!field.HasFocus()) {
    field.SetText(text);
    // The start of the address, where the host is, also when the field is
    // too narrow for all of it.
    field.SelectRange(CefRange(0, 0));
  } else if (field.GetText() == address_field_text_) {
    // The field has the keys but nothing was typed yet (a new tab's page
    // commits after Ctrl+T): the address is there selected, so that typing
    // replaces it.
    field.SetText(text);
    field.SelectAll(/*reversed=*/false);
  }
  // Otherwise the user is typing: the text is theirs.
  address_field_text_ = text;
}

CefRefPtr<CefBrowser> ViewsWindowPageState::ShownPageBrowser() const {
  if (host_.IsTabsEnabled()) {
    CefRefPtr<PennyloomTabManager> tabs = host_.GetTabManager();
    return tabs ? tabs->GetActiveBrowser() : nullptr;
  }
  CefRefPtr<CefBrowserView> view = host_.GetBrowserView();
  return view ? view->GetBrowser() : nullptr;
}

void ViewsWindowPageState::ShowPageSecurity() {
  if (!host_.GetOmnibarHtml()) {
    return;
  }
  // An address typed and still on its way is no page yet: what the page
  // still on screen came over is not its.
  CefRefPtr<CefBrowser> page = ShownPageBrowser();
  CefRefPtr<CefFrame> frame = page ? page->GetMainFrame() : nullptr;
  const bool shows_page = frame && frame->GetURL().ToString() == shown_address_;
  host_.GetOmnibarHtml()->SetPageSecurity(shows_page ? SecurityOfPage(page)
                                                     : PageSecurity::kNone);
}

void ViewsWindowPageState::SetTitle(const std::string& title) {
  CEF_REQUIRE_UI_THREAD();
  last_title_ = title;
  // The desktop shows the window's title in task bars and window switchers,
  // beside other programs' names: a page's title can't turn it around there.
  if (host_.GetWindow()) {
    host_.GetWindow()->SetTitle(TextForTitle(title));
  }
}

void ViewsWindowPageState::SetFavicon(CefRefPtr<CefImage> image) {
  CEF_REQUIRE_UI_THREAD();
  // Each step of a load names the tab's icon again: it is fitted and shown
  // once.
  if (image && image == last_favicon_) {
    return;
  }
  last_favicon_ = image;

  // A site controls its favicon: one of another size is scaled to fit, one
  // that cannot be read is ignored.
  CefRefPtr<CefImage> icon = FitImageToFaviconSize(image);
  if (!icon) {
    LOG(WARNING) << "Ignoring a favicon that cannot be used as window icon";
    return;
  }
  if (host_.GetWindow()) {
    host_.GetWindow()->SetWindowIcon(icon);
  }
}

void ViewsWindowPageState::SetLoadingState(bool is_loading,
                                           bool can_go_back,
                                           bool can_go_forward) {
  CEF_REQUIRE_UI_THREAD();
  is_loading_ = is_loading;
  can_go_back_ = can_go_back;
  can_go_forward_ = can_go_forward;

  if (host_.GetOmnibarHtml()) {
    host_.GetOmnibarHtml()->SetLoading(is_loading);
    host_.GetOmnibarHtml()->SetNavigationState(can_go_back, can_go_forward);
    // A load's end is when its page's connection is known.
    ShowPageSecurity();
  }

  if (host_.GetWindow() && host_.HasControls() && !host_.HasChromeToolbar() &&
      host_.GetToolbar()) {
    UpdateToolbarButtonState();
  }
}

void ViewsWindowPageState::UpdateToolbarButtonState() {
  CefRefPtr<CefWindow> window = host_.GetWindow();
  if (!window) {
    return;
  }
  SetViewEnabled(window, ViewsWindow::ID_BACK_BUTTON, can_go_back_);
  SetViewEnabled(window, ViewsWindow::ID_FORWARD_BUTTON, can_go_forward_);
  SetViewEnabled(window, ViewsWindow::ID_RELOAD_BUTTON, !is_loading_);
  SetViewEnabled(window, ViewsWindow::ID_STOP_BUTTON, is_loading_);
}

void ViewsWindowPageState::SetDraggableRegions(
    const std::vector<CefDraggableRegion>& regions,
    CefRefPtr<CefBrowserView> source_view) {
  CEF_REQUIRE_UI_THREAD();
  if (!host_.GetWindow()) {
    return;
  }

  const bool from_source_view = !!source_view;
  last_draggable_regions_ = regions;
  last_regions_source_view_ =
      source_view ? source_view : host_.GetBrowserView();

  std::vector<CefDraggableRegion> window_regions = regions;
  if (last_regions_source_view_) {
    for (auto& region : window_regions) {
      CefPoint origin(region.bounds.x, region.bounds.y);
      last_regions_source_view_->ConvertPointToWindow(origin);
      region.bounds.x = origin.x;
      region.bounds.y = origin.y;
    }
  }

  host_.UpdateSidebarDraggableRegions(window_regions);
  if (host_.GetOverlayControls()) {
    host_.GetOverlayControls()->UpdateDraggableRegions(window_regions);
  }
  if (host_.GetOverlayBrowser()) {
    host_.GetOverlayBrowser()->UpdateDraggableRegions(window_regions);
  }

  for (size_t i = 0; i < window_regions.size(); ++i) {
    const CefDraggableRegion& region = window_regions[i];
  }

  // What the window's drag band is made of, for tests and bug reports.
  LOG(INFO) << "SetDraggableRegions - " << window_regions.size()
            << " window regions applied (source_view="
            << (from_source_view ? "tab_strip" : "default") << ")";
  for (size_t i = 0; i < window_regions.size(); ++i) {
    const CefDraggableRegion& region = window_regions[i];
    LOG(INFO) << "  region[" << i << "]: x=" << region.bounds.x
              << " y=" << region.bounds.y << " w=" << region.bounds.width
              << " h=" << region.bounds.height
              << " draggable=" << (region.draggable ? 1 : 0);
  }
  host_.GetWindow()->SetDraggableRegions(window_regions);
}

void ViewsWindowPageState::UpdateDraggableRegions() {
  const std::vector<CefDraggableRegion> regions = last_draggable_regions_;
  SetDraggableRegions(regions, last_regions_source_view_);
}

void ViewsWindowPageState::SetAuthState(bool signed_in) {
  CEF_REQUIRE_UI_THREAD();
  is_signed_in_ = signed_in;
}

bool ViewsWindowPageState::IsOnInternalPage() {
  CEF_REQUIRE_UI_THREAD();
  std::string url;
  if (host_.IsTabsEnabled() && host_.GetTabManager()) {
    const int index = host_.GetTabManager()->GetActiveTabIndex();
    if (index >= 0) {
      if (const TabState* state = host_.GetTabManager()->GetTabState(index)) {
        url = state->url;
      }
    }
  } else if (host_.GetBrowserView()) {
    if (CefRefPtr<CefBrowser> browser = host_.GetBrowserView()->GetBrowser()) {
      if (CefRefPtr<CefFrame> frame = browser->GetMainFrame()) {
        url = frame->GetURL();
      }
    }
  }
  return url.size() >= 12 &&
         url.starts_with(views_window_util::kInternalScheme);
}

}  // namespace client
