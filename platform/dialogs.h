// Small application dialogs of the desktop platform: the text input and the
// About panel run their own modal loop; a window's message does not.

#ifndef PENNYLOOM_PLATFORM_DIALOGS_H_
#define PENNYLOOM_PLATFORM_DIALOGS_H_

#include <functional>
#include <string>

#include "include/internal/cef_types.h"

namespace platform {

// Asks for a line of text: |title| over |label| with a field preset to
// |*text|, the buttons |accept_label| and Cancel. True and the text in
// |*text| when accepted.
bool RunTextInputDialog(const std::string& title,
                        const std::string& label,
                        const std::string& accept_label,
                        std::string* text);

// Shows the application's own |line| under |title| over the window that
// holds |view| (a browser's window handle), modal to that window only, and
// returns at once. A window has one message of a title: until the user
// closes it, a further line is added to it (the latest few are listed), so
// messages never stack over one another. It comes up once the user is in
// the window (which asks for attention meanwhile) and the window asks
// nothing else (no other dialog of it shows or waits), and Return, Escape
// or its button close it. The text is shown as plain text, so words from a page
// inside it stay words. Nothing shows without a window.
void ShowWindowMessage(cef_window_handle_t view,
                       const std::string& title,
                       const std::string& line);

// Marks |dialog| (a window handle) as a dialog modal to its parent window
// that holds what the window shows but not its close, minimise and zoom (the
// engine's window-modal windows): the platform's menu keys and sheets take
// it as the window's modal dialog.
void MarkWindowModalDialog(cef_window_handle_t dialog);
// Whether |dialog| was so marked.
bool IsWindowModalDialog(cef_window_handle_t dialog);

// How a window's message comes up: |show| is handed the message (a dialog,
// as a window handle) once it is made and decides when it opens. The engine,
// which knows which window the user is in and what else a window asks, sets
// it at its start; until then a message opens at once.
using WindowMessageShower = std::function<void(cef_window_handle_t message)>;
void SetWindowMessageShower(WindowMessageShower show);

// The application's standard About panel.
void ShowAboutPanel();

}  // namespace platform

#endif  // PENNYLOOM_PLATFORM_DIALOGS_H_
