// Names that pages propose for downloads, made safe to join to the download
// folder.

#include <QString>

#include <string_view>

#include <gtest/gtest.h>

#include "downloads/download_name.h"

namespace {

using namespace std::literals;

struct NameCase {
  std::u16string_view proposed;
  std::u16string_view saved_as;
};

TEST(DownloadNameTest, HostileNamesStayInTheDownloadFolder) {
  const NameCase cases[] = {
      {u"report.pdf"sv, u"report.pdf"sv},
      {u"../.config/autostart/update.desktop"sv, u"update.desktop"sv},
      {u"/tmp/x"sv, u"x"sv},
      {u"../../x"sv, u"x"sv},
      {u"..\\..\\windows\\evil.exe"sv, u"evil.exe"sv},
      {u"dir/"sv, u"download"sv},
      {u".."sv, u"download"sv},
      {u"."sv, u"download"sv},
      {u""sv, u"download"sv},
      {u"   "sv, u"download"sv},
      {u".bashrc"sv, u"bashrc"sv},
      {u"...hidden..."sv, u"hidden"sv},
      {u"name. "sv, u"name"sv},
      // A control character can't make a separator or a second line.
      {u"a\nb.txt"sv, u"ab.txt"sv},
      {u"tab\there.txt"sv, u"tabhere.txt"sv},
      {u"bell\u0007\u001b[31m.txt"sv, u"bell[31m.txt"sv},
      {u"nul\u0000.txt"sv, u"nul.txt"sv},
      {u"c1\u0085\u009b.txt"sv, u"c1.txt"sv},
      {u"del\u007f.txt"sv, u"del.txt"sv},
      // Bidirectional controls can't disguise the extension.
      {u"invoice\u202Efdp.exe"sv, u"invoicefdp.exe"sv},
      {u"a\u202A\u202B\u202C\u202Db.txt"sv, u"ab.txt"sv},
      {u"a\u2066\u2067\u2068\u2069b.txt"sv, u"ab.txt"sv},
      {u"a\u200E\u200F\u061Cb.txt"sv, u"ab.txt"sv},
      // Other scripts are kept.
      {u"Preisliste \u00e4\u00f6\u00fc \u4e2d\u6587.pdf"sv,
       u"Preisliste \u00e4\u00f6\u00fc \u4e2d\u6587.pdf"sv},
      {u"/..\u202E/../x.txt"sv, u"x.txt"sv},
  };
  for (const NameCase& c : cases) {
    const QString proposed =
        QString::fromUtf16(c.proposed.data(), c.proposed.size());
    EXPECT_EQ(
        QString::fromUtf16(c.saved_as.data(), c.saved_as.size()).toStdString(),
        cefqt::SafeDownloadFileName(proposed).toStdString())
        << "proposed: " << proposed.toStdString();
  }
}

// The web engine writes a download under its name and ".download" until the
// transfer ends: a saved name leaves room for that within the 255 bytes a
// file name may have, cut between characters, its extension kept.
TEST(DownloadNameTest, LongNamesAreCutKeepingTheirExtension) {
  constexpr qsizetype kMaxBytes = 255 - 9;
  const QString umlaut = QString::fromUtf8("\xC3\xBC");    // 2 bytes.
  const QString han = QString(QChar(0x4e2d));              // 3 bytes.
  const QString smile = QString::fromUcs4(U"\U0001F600");  // 4 bytes.
  struct Case {
    const char* what;
    QString proposed;
    QString saved_as;
  };
  const Case cases[] = {
      {"fits", QString(kMaxBytes - 4, u'a') + ".pdf",
       QString(kMaxBytes - 4, u'a') + ".pdf"},
      {"one byte too long", QString(kMaxBytes - 3, u'a') + ".pdf",
       QString(kMaxBytes - 4, u'a') + ".pdf"},
      {"ASCII", QString(400, u'a') + ".pdf",
       QString(kMaxBytes - 4, u'a') + ".pdf"},
      // 242 bytes for the stem: 121 two-byte characters.
      {"two-byte characters", umlaut.repeated(300) + ".zip",
       umlaut.repeated(121) + ".zip"},
      // 80 three-byte characters are 240 bytes; an 81st would not fit.
      {"three-byte characters", han.repeated(200) + ".txt",
       han.repeated(80) + ".txt"},
      // Four-byte characters are two UTF-16 units: neither half is left.
      {"four-byte characters", smile.repeated(100) + ".png",
       smile.repeated(60) + ".png"},
      // Cut where a two-byte character would straddle the limit.
      {"a character at the limit", "a" + umlaut.repeated(150) + ".pdf",
       "a" + umlaut.repeated(120) + ".pdf"},
      // A long "extension" is no extension: the name is cut as a whole.
      {"long tail", "a." + QString(400, u'b'),
       "a." + QString(kMaxBytes - 2, u'b')},
  };
  for (const Case& c : cases) {
    const QString saved = cefqt::SafeDownloadFileName(c.proposed);
    EXPECT_EQ(c.saved_as.toStdString(), saved.toStdString()) << c.what;
    EXPECT_LE(saved.toUtf8().size(), kMaxBytes) << c.what;
    EXPECT_EQ(saved, QString::fromUtf8(saved.toUtf8())) << c.what;
  }
}

}  // namespace
