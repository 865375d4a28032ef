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

TEST(DownloadNameTest, LongNamesAreCutKeepingTheirExtension) {
  const QString long_name = QString(400, u'a') + ".pdf";
  const QString saved = cefqt::SafeDownloadFileName(long_name);
  EXPECT_LE(saved.toUtf8().size(), 255);
  EXPECT_TRUE(saved.endsWith(".pdf"));

  // Multi-byte characters are not split.
  const QString wide = QString(200, QChar(0x4e2d)) + ".txt";
  const QString saved_wide = cefqt::SafeDownloadFileName(wide);
  EXPECT_LE(saved_wide.toUtf8().size(), 255);
  EXPECT_TRUE(saved_wide.endsWith(".txt"));
  EXPECT_FALSE(saved_wide.contains(QChar::ReplacementCharacter));

  // A long "extension" is not kept whole.
  const QString long_tail = "a." + QString(400, u'b');
  EXPECT_LE(cefqt::SafeDownloadFileName(long_tail).toUtf8().size(), 255);
}

}  // namespace
