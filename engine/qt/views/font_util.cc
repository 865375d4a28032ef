/*
 * Builds a font by copying the base and overriding only what the list names, so anything left out
 * or not understood keeps the base's value.
 */
#include "qt/views/font_util.h"

#include <QStringList>

namespace cefqt {

QFont FontFromFontList(const std::string& font_list, const QFont& base) {
  QFont font = base;
  QStringList parts = QString::fromStdString(font_list).split(',');
  // Without a comma there is no family part, and the base is returned unchanged.
  if (parts.size() < 2)
    return font;
  // The last part holds the styles and the size; the others are families.
  QStringList tail = parts.takeLast().split(' ', Qt::SkipEmptyParts);
  QStringList families;
  for (const QString& family : parts) {
    if (!family.trimmed().isEmpty())
      families << family.trimmed();
  }
  if (!families.isEmpty())
    font.setFamilies(families);
  for (const QString& word : tail) {
    if (word.endsWith("px")) {
      bool ok = false;
      // "14px" yields 14; a bare "px" fails to convert and is ignored.
      int size = word.chopped(2).toInt(&ok);
      if (ok && size > 0)
        font.setPixelSize(size);
    } else if (word.compare("Bold", Qt::CaseInsensitive) == 0) {
      font.setBold(true);
    } else if (word.compare("Italic", Qt::CaseInsensitive) == 0) {
      font.setItalic(true);
    } else if (word.compare("Underline", Qt::CaseInsensitive) == 0) {
      font.setUnderline(true);
    }
  }
  return font;
}

}  // namespace cefqt
