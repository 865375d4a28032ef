// What the browser's isolated-world scripts tell it through a frame's
// prompt(), which the web engine hands over while the frame waits: a mark,
// the page's key, a colon and what the script says. A page's own scripts
// can call prompt() in any of its frames (a blank one the engine's scripts
// don't reach) with any text, so a mark counts only with the key, which is
// made for each page and written only into the scripts of the browser's
// isolated world, out of the page's reach.
#ifndef CEFQT_BROWSER_SCRIPT_MARKS_H_
#define CEFQT_BROWSER_SCRIPT_MARKS_H_

#include <QString>

namespace cefqt {

// A new page key: 128 random bits from the system's generator, in hex.
QString NewScriptKey();

// |script| with the text the scripts begin their marks with in place of
// "/*cefqt:mark*/''": |mark| and |key|, quoted.
QString WithScriptMark(QString script, const char* mark, const QString& key);

enum class ScriptMark {
  kNone,    // not the mark: a page's own text
  kForged,  // the mark without the page's key: answered with nothing
  kKeyed,   // the browser's own script speaks
};
// Reads a prompt's |text|; for kKeyed, |said| is what follows the key.
ScriptMark ReadScriptMark(const QString& text,
                          const char* mark,
                          const QString& key,
                          QString* said);

}  // namespace cefqt

#endif  // CEFQT_BROWSER_SCRIPT_MARKS_H_
