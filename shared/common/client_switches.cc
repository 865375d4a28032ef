/*
 * Defines the text of each switch once for the whole program. The header must be included here:
 * its extern declarations give these const arrays external linkage, and without them each array
 * would be private to this file and its users would not link. The texts have no leading dashes,
 * because CefCommandLine's HasSwitch and GetSwitchValue take the bare name. Changing a text
 * changes what has to be typed on the command line, while renaming a constant touches only the
 * code.
 */
#include "shared/common/client_switches.h"

namespace client::switches {

const char kMultiThreadedMessageLoop[] = "multi-threaded-message-loop";
const char kExternalMessagePump[] = "external-message-pump";
const char kCachePath[] = "cache-path";
const char kUrl[] = "url";
const char kOffScreenRenderingEnabled[] = "off-screen-rendering-enabled";
const char kOffScreenFrameRate[] = "off-screen-frame-rate";
const char kTransparentPaintingEnabled[] = "transparent-painting-enabled";
const char kShowUpdateRect[] = "show-update-rect";
const char kFakeScreenBounds[] = "fake-screen-bounds";
const char kSharedTextureEnabled[] = "shared-texture-enabled";
const char kExternalBeginFrameEnabled[] = "external-begin-frame-enabled";
// The text is all lower-case although the constant spells an initialism in capitals; crl-sets-path
// and filter-url follow the same rule.
const char kEnableGPU[] = "enable-gpu";
const char kUseViews[] = "use-views";
const char kUseNative[] = "use-native";
const char kUseAlloyStyle[] = "use-alloy-style";
const char kBackgroundColor[] = "background-color";
const char kHideChromeBubbles[] = "hide-chrome-bubbles";
const char kUseDefaultPopup[] = "use-default-popup";
const char kCRLSetsPath[] = "crl-sets-path";
const char kRequestContextPerBrowser[] = "request-context-per-browser";
const char kRequestContextSharedCache[] = "request-context-shared-cache";
const char kHideControls[] = "hide-controls";
const char kHideFrame[] = "hide-frame";
const char kInitialShowState[] = "initial-show-state";
const char kNoActivate[] = "no-activate";
const char kMouseCursorChangeDisabled[] = "mouse-cursor-change-disabled";
const char kOffline[] = "offline";
const char kFilterChromeCommands[] = "filter-chrome-commands";
const char kSslClientCertificate[] = "ssl-client-certificate";
const char kHideOverlays[] = "hide-overlays";
const char kShowChromeToolbar[] = "show-chrome-toolbar";
const char kShowWindowButtons[] = "show-window-buttons";
const char kUseWindowModalDialog[] = "use-window-modal-dialog";
const char kUseBottomControls[] = "use-bottom-controls";
const char kHidePipFrame[] = "hide-pip-frame";
const char kMovePipEnabled[] = "move-pip-enabled";
const char kPipNoUserActivationEnabled[] = "pip-no-user-activation-enabled";
const char kHideWindowOnClose[] = "hide-window-on-close";
const char kAcceptsFirstMouse[] = "accepts-first-mouse";
const char kUseChromeStyleWindow[] = "use-chrome-style-window";
const char kShowOverlayBrowser[] = "show-overlay-browser";
const char kFilterURL[] = "filter-url";
const char kAlwaysOnTop[] = "always-on-top";
const char kHideTopMenu[] = "hide-top-menu";
const char kUseClientDialogs[] = "use-client-dialogs";
const char kUseTestHttpServer[] = "use-test-http-server";
// Chromium itself has switches spelled like this one and the next, so a changed text would no
// longer match the engine's.
const char kUseAngle[] = "use-angle";
const char kOzonePlatform[] = "ozone-platform";

}  // namespace client::switches
