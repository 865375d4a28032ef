// CEF font lists ("Arial, Helvetica, Bold Italic 14px") as Qt fonts.

#ifndef CEFQT_VIEWS_FONT_UTIL_H_
#define CEFQT_VIEWS_FONT_UTIL_H_

#include <QFont>

#include <string>

namespace cefqt {

// |base| with the families, styles and pixel size that |font_list| names;
// |base| itself when the list is empty or unreadable.
QFont FontFromFontList(const std::string& font_list, const QFont& base);

}  // namespace cefqt

#endif  // CEFQT_VIEWS_FONT_UTIL_H_
