/*
 * Filters text by whole code points: WithoutControls turns its input into UTF-32, drops lone
 * surrogates and whatever the two range tests match, and rebuilds the string, so a character
 * beyond U+FFFF is never judged by halves.
 */
#include "core/shown_text.h"

#include <QList>

namespace cefqt {

bool IsControlCharacter(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool IsDirectionControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

QString WithoutControls(const QString& text) {
  QString kept;
  kept.reserve(text.size());
  for (char32_t c : text.toUcs4()) {
    // toUcs4 hands a lone surrogate through as it is.
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    if (!surrogate && !IsControlCharacter(c) && !IsDirectionControl(c))
      kept.append(QString::fromUcs4(&c, 1));
  }
  return kept;
}

}  // namespace cefqt
