// Small application dialogs of the desktop platform, each with its own
// modal loop.

#ifndef PENNYLOOM_PLATFORM_DIALOGS_H_
#define PENNYLOOM_PLATFORM_DIALOGS_H_

#include <string>

namespace platform {

// Asks for a line of text: |title| over |label| with a field preset to
// |*text|, the buttons |accept_label| and Cancel. True and the text in
// |*text| when accepted.
bool RunTextInputDialog(const std::string& title,
                        const std::string& label,
                        const std::string& accept_label,
                        std::string* text);

// The application's standard About panel.
void ShowAboutPanel();

}  // namespace platform

#endif  // PENNYLOOM_PLATFORM_DIALOGS_H_
