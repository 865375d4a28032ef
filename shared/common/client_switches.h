// Names of the command-line switches that the browser process reads.

#ifndef PENNYLOOM_SHARED_COMMON_CLIENT_SWITCHES_H_
#define PENNYLOOM_SHARED_COMMON_CLIENT_SWITCHES_H_

namespace client::switches {

// Declares the switch names as arrays whose text lives in one source file, so each has a single
// address in the program and a changed text recompiles only that file. The arrays have no bound
// here: code that includes this header can pass them as C strings but can't take their sizeof. A
// new switch needs a declaration here and a definition in the source file; if the definition is
// forgotten, the first use fails at link time, not when compiling.
extern const char kMultiThreadedMessageLoop[];
extern const char kExternalMessagePump[];
extern const char kCachePath[];
extern const char kUrl[];
extern const char kOffScreenRenderingEnabled[];
extern const char kOffScreenFrameRate[];
extern const char kTransparentPaintingEnabled[];
extern const char kShowUpdateRect[];
extern const char kFakeScreenBounds[];
extern const char kSharedTextureEnabled[];
extern const char kExternalBeginFrameEnabled[];
extern const char kEnableGPU[];
extern const char kUseViews[];
extern const char kUseNative[];
extern const char kUseAlloyStyle[];
extern const char kBackgroundColor[];
extern const char kHideChromeBubbles[];
extern const char kUseDefaultPopup[];
extern const char kCRLSetsPath[];
extern const char kRequestContextPerBrowser[];
extern const char kRequestContextSharedCache[];
extern const char kHideControls[];
extern const char kHideFrame[];
extern const char kInitialShowState[];
extern const char kNoActivate[];
extern const char kMouseCursorChangeDisabled[];
extern const char kOffline[];
extern const char kFilterChromeCommands[];
extern const char kSslClientCertificate[];
extern const char kHideOverlays[];
extern const char kShowChromeToolbar[];
extern const char kShowWindowButtons[];
extern const char kUseWindowModalDialog[];
extern const char kUseBottomControls[];
extern const char kHidePipFrame[];
extern const char kMovePipEnabled[];
extern const char kPipNoUserActivationEnabled[];
extern const char kHideWindowOnClose[];
extern const char kAcceptsFirstMouse[];
extern const char kUseChromeStyleWindow[];
extern const char kShowOverlayBrowser[];
extern const char kFilterURL[];
extern const char kAlwaysOnTop[];
extern const char kHideTopMenu[];
extern const char kUseClientDialogs[];
extern const char kUseTestHttpServer[];
extern const char kUseAngle[];
extern const char kOzonePlatform[];

// Spellings some callers use for the three names with initialisms.
inline constexpr const char* kEnableGpu = kEnableGPU;
// Holds the address of the same array, so both spellings give one text and can't drift apart. The
// address is a constant expression even though the text isn't visible here.
inline constexpr const char* kFilterUrl = kFilterURL;
inline constexpr const char* kCrlSetsPath = kCRLSetsPath;

}  // namespace client::switches

#endif  // PENNYLOOM_SHARED_COMMON_CLIENT_SWITCHES_H_
