// Text a page chose, as the engine shows or writes it outside the page: in
// a window's title, a dialog's text, a file's name. One rule for what is
// left out, so that a name can't be turned around by direction controls
// wherever the engine names it ("\u202Egpj.exe" reads "exe.jpg").

#ifndef CEFQT_CORE_SHOWN_TEXT_H_
#define CEFQT_CORE_SHOWN_TEXT_H_

#include <QString>

namespace cefqt {

// The controls C0, DEL and C1, and the line and paragraph separators: they
// would start lines of their own or be taken for a widget's own keys.
bool IsControlCharacter(char32_t c);

// The direction controls: embeddings and overrides (U+202A-U+202E),
// isolates (U+2066-U+2069) and marks (U+200E, U+200F, U+061C). They turn
// the text after them, also beyond the name they came with.
bool IsDirectionControl(char32_t c);

// |text| without control characters and direction controls, and without
// what is not a character (lone surrogates).
QString WithoutControls(const QString& text);

}  // namespace cefqt

#endif  // CEFQT_CORE_SHOWN_TEXT_H_
