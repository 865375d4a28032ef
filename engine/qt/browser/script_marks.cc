/*
 * Makes the key, writes it into a script behind a mark, and checks prompt text for the same mark,
 * key and colon. ReadScriptMark accepts only text laid out as WithScriptMark writes it.
 */
#include "browser/script_marks.h"

#include <QRandomGenerator>

namespace cefqt {

QString NewScriptKey() {
  QString key;
  for (int i = 0; i < 4; ++i) {
    // Padding each 32-bit number to 8 digits (0x2a becomes "0000002a") keeps the key at 32
    // characters.
    key += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8,
                                    16, QLatin1Char('0'));
  }
  return key;
}

QString WithScriptMark(QString script, const char* mark, const QString& key) {
  // The key goes inside a quoted literal unescaped, which hex digits allow.
  return script.replace(
      QStringLiteral("/*cefqt:mark*/''"),
      QLatin1Char('\'') + QString::fromUtf8(mark) + key + QStringLiteral(":'"));
}

ScriptMark ReadScriptMark(const QString& text,
                          const char* mark,
                          const QString& key,
                          QString* said) {
  const QString prefix = QString::fromUtf8(mark);
  if (!text.startsWith(prefix))
    return ScriptMark::kNone;
  const QStringView rest = QStringView(text).mid(prefix.size());
  // Compared whole, whatever the first difference, and only at the key's
  // length: the key is never a prefix of something else.
  if (key.isEmpty() || rest.size() <= key.size() ||
      rest.at(key.size()) != QLatin1Char(':')) {
    return ScriptMark::kForged;
  }
  // Differences are gathered with OR, without an early exit, so the loop's length doesn't depend
  // on where a mismatch lies.
  char16_t difference = 0;
  for (qsizetype i = 0; i < key.size(); ++i)
    difference |= rest.at(i).unicode() ^ key.at(i).unicode();
  if (difference != 0)
    return ScriptMark::kForged;
  *said = rest.mid(key.size() + 1).toString();
  return ScriptMark::kKeyed;
}

}  // namespace cefqt
