// The pieces a window's own browser's client handler is made of that need
// no page: the SSL information page's HTML, the console log's records and
// the authentication settings.

#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "pennyloom/browser/client/auth_settings.h"
#include "pennyloom/browser/client/console_log.h"
#include "pennyloom/browser/client/ssl_information_page.h"
#include "support/file_util.h"

namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Only the address and version are set, so the content status shown is the default one. Without a
// certificate the page ends right after the connection table, with no note on base64.
TEST(SslInformationPageTest, ConnectionWithoutCertificate) {
  client::SslInformation information;
  information.url = "https://shop.example:8443/cart";
  information.version = SSL_CONNECTION_VERSION_TLS1_3;
  const std::string html = client::SslInformationPageHtml(information);
  EXPECT_TRUE(
      html.starts_with("<html><head><title>SSL Information</title></head>"));
  EXPECT_TRUE(Contains(html, "<tr><td>Server</td><td>shop.example:8443"));
  EXPECT_TRUE(Contains(html, "SSL_CONNECTION_VERSION_TLS1_3"));
  EXPECT_TRUE(Contains(html, "SSL_CONTENT_NORMAL_CONTENT"));
  EXPECT_FALSE(Contains(html, "X.509 Certificate Information"));
  EXPECT_TRUE(html.ends_with("</table></body></html>"));
}

TEST(SslInformationPageTest, CertificateNamesAreEscapedAndBytesEncoded) {
  client::SslInformation information;
  information.url = "https://tests/";
  // Both statuses are bit masks with two flags set, to check that each flag is printed on a line
  // of its own.
  information.content_status = static_cast<cef_ssl_content_status_t>(
      SSL_CONTENT_DISPLAYED_INSECURE_CONTENT |
      SSL_CONTENT_RAN_INSECURE_CONTENT);
  client::SslCertificateDetails certificate;
  certificate.status = static_cast<cef_cert_status_t>(
      CERT_STATUS_AUTHORITY_INVALID | CERT_STATUS_DATE_INVALID);
  certificate.subject = "<script>\"x\"&</script>";
  certificate.serial_number = std::string("\x01\x02", 2);
  certificate.chain.push_back({std::string("der"), std::string("pem")});
  // An entry whose first encoding is absent but whose second is present, so the two columns have
  // to be filled independently.
  certificate.chain.push_back({std::nullopt, std::string("issuer")});
  information.certificate = certificate;

  const std::string html = client::SslInformationPageHtml(information);
  EXPECT_TRUE(
      Contains(html,
               "<tr><td>Subject</td><td>&lt;script&gt;&quot;x&quot;&amp;"
               "&lt;/script&gt;</td></tr>"));
  EXPECT_FALSE(Contains(html, "<script>"));
  // No issuer principal.
  EXPECT_TRUE(Contains(html, "<tr><td>Issuer</td><td>&nbsp;</td></tr>"));
  EXPECT_TRUE(Contains(html, "<tr><td>Serial #*</td><td>AQI=</td></tr>"));
  // The mask keeps no order, so the names come in the page's own: date before authority, although
  // the test combined them the other way round.
  EXPECT_TRUE(Contains(html,
                       "CERT_STATUS_DATE_INVALID<br/>"
                       "CERT_STATUS_AUTHORITY_INVALID<br/>"));
  EXPECT_TRUE(Contains(html,
                       "SSL_CONTENT_DISPLAYED_INSECURE_CONTENT<br/>"
                       "SSL_CONTENT_RAN_INSECURE_CONTENT<br/>"));
  // The server's certificate first, then its issuer; a missing encoding
  // shows as a blank.
  const size_t own = html.find(">ZGVy<");         // "der"
  const size_t issuer = html.find(">aXNzdWVy<");  // "issuer"
  ASSERT_NE(std::string::npos, own);
  ASSERT_NE(std::string::npos, issuer);
  EXPECT_LT(own, issuer);
  EXPECT_TRUE(
      html.ends_with("* Displayed value is base64 encoded.</body>"
                     "</html>"));
}

TEST(SslInformationPageTest, AddressThatDoesNotParseShowsNoServer) {
  client::SslInformation information;
  information.url = "not a url";
  EXPECT_FALSE(
      Contains(client::SslInformationPageHtml(information), "<td>Server</td>"));
}

TEST(ConsoleLogTest, RecordsEscapeLineBreaksAndAppend) {
  // The input holds a real line break, then a backslash followed by the letter n, then a carriage
  // return. The backslash is doubled, so a typed "\n" stays distinct from an escaped line break.
  EXPECT_EQ(
      "Level: Warn\nMessage: a\\nb\\\\n\\r\nSource: s\nLine: 7\n"
      "-----------------------\n",
      client::ConsoleLog::Record(LOGSEVERITY_WARNING, "a\nb\\n\r", "s", 7));

  const std::filesystem::path path =
      std::filesystem::path(testing::TempDir()) / "console-log-test.log";
  // Append adds to an existing file, so a leftover from an earlier run would spoil the comparison.
  std::filesystem::remove(path);
  const client::ConsoleLog log(path.string());
  EXPECT_TRUE(log.Append(LOGSEVERITY_INFO, "one", "x", 1));
  EXPECT_TRUE(log.Append(LOGSEVERITY_ERROR, "two", "y", 2));
  EXPECT_EQ(client::ConsoleLog::Record(LOGSEVERITY_INFO, "one", "x", 1) +
                client::ConsoleLog::Record(LOGSEVERITY_ERROR, "two", "y", 2),
            test_support::ReadFile(path));
  std::filesystem::remove(path);

  // The parent folder does not exist, so the file cannot be opened and Append reports it by
  // returning false.
  const client::ConsoleLog unwritable("/nonexistent-folder/console.log");
  EXPECT_FALSE(unwritable.Append(LOGSEVERITY_INFO, "lost", "z", 3));
}

TEST(ConsoleLogTest, PageTextCanNeitherForgeRecordsNorReachTheTerminal) {
  // The message carries a line break with a fake "Level:" line, a terminal colour sequence, the
  // right-to-left override U+202E and 10000 filler letters; the source ends in a bell character.
  const std::string record = client::ConsoleLog::Record(
      LOGSEVERITY_INFO,
      "x\nLevel: Error\x1b[31m\xe2\x80\xae" + std::string(10000, 'y'),
      "https://a.example/\x07", 1);
  // Four fields and the separator make five line breaks; a sixth would mean that page text had
  // started a line of its own.
  EXPECT_EQ(5, std::count(record.begin(), record.end(), '\n')) << record;
  EXPECT_TRUE(Contains(record, "Message: x\\nLevel: Error\\x1b[31m\\u202eyyy"));
  EXPECT_TRUE(Contains(record, "Source: https://a.example/\\x07\n"));
  EXPECT_FALSE(Contains(record, "\x1b"));
  // The filler alone is 10000 bytes, so this bound holds only if long text is cut.
  EXPECT_LT(record.size(), 4000u);
}

TEST(ConsoleLogTest, IsPrivateAndNeverWrittenThroughALink) {
  const std::filesystem::path folder =
      std::filesystem::path(testing::TempDir()) / "console-link-test";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / "console.log";

  // A new file is the user's alone.
  ASSERT_TRUE(client::ConsoleLog(path.string())
                  .Append(LOGSEVERITY_INFO, "one", "x", 1));
  // Exact equality, so any permission for the group or others fails the test. The mask drops bits
  // beyond read, write and execute.
  EXPECT_EQ(
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
      std::filesystem::status(path).permissions() &
          std::filesystem::perms::all);

  // A link planted in its place leads nowhere: its target stays unchanged.
  std::filesystem::remove(path);
  const std::filesystem::path target = folder / "target.txt";
  test_support::WriteFile(target, "kept");
  std::filesystem::create_symlink(target, path);
  // Append has to refuse the link and report the loss. Reading the target afterwards shows that
  // nothing was added or truncated through it.
  EXPECT_FALSE(client::ConsoleLog(path.string())
                   .Append(LOGSEVERITY_INFO, "two", "x", 2));
  EXPECT_EQ("kept", test_support::ReadFile(target));
  std::filesystem::remove_all(folder);
}

TEST(ConsoleLogTest, AFullLogIsRotatedKeepingOneOldFile) {
  const std::filesystem::path path =
      std::filesystem::path(testing::TempDir()) / "console-rotate-test.log";
  const std::string old_path = path.string() + ".1";
  std::filesystem::remove(path);
  std::filesystem::remove(old_path);
  // The limit is derived from a real record's size, so the log is full after exactly three,
  // whatever the record format.
  const std::string record =
      client::ConsoleLog::Record(LOGSEVERITY_INFO, "message", "x", 1);
  // Room for three records.
  const client::ConsoleLog log(path.string(),
                               static_cast<long>(3 * record.size()));
  // Appends 1 to 3 fill the log, 4 moves them to ".1" and starts anew, and 7 replaces that old
  // file with records 4 to 6. The records are identical, so the reads below check how many each
  // file holds.
  for (int i = 0; i < 7; ++i)
    ASSERT_TRUE(log.Append(LOGSEVERITY_INFO, "message", "x", 1));
  // 3 + 3 rotated away (the first three are gone), 1 in the new file.
  EXPECT_EQ(record, test_support::ReadFile(path));
  EXPECT_EQ(record + record + record, test_support::ReadFile(old_path));
  std::filesystem::remove(path);
  std::filesystem::remove(old_path);
}

// Starts from settings that answer, then changes one field in each copy, so every refusal has a
// single cause. The password is empty on purpose: has_password decides whether one was given, not
// its length.
TEST(AuthSettingsTest, AnswersProxiesAndTheTestHostOnly) {
  client::AuthSettings settings;
  settings.user = "user";
  settings.password = "";
  settings.has_password = true;
  settings.test_host = "auth.test";
  EXPECT_TRUE(settings.Answers(/*is_proxy=*/true, "anything"));
  EXPECT_TRUE(settings.Answers(false, "auth.test"));
  EXPECT_FALSE(settings.Answers(false, "other.test"));

  client::AuthSettings without_password = settings;
  without_password.has_password = false;
  // A proxy request for the test host would pass on either ground, so only the missing password
  // can cause the refusal.
  EXPECT_FALSE(without_password.Answers(true, "auth.test"));

  client::AuthSettings without_user = settings;
  without_user.user.clear();
  EXPECT_FALSE(without_user.Answers(true, "auth.test"));

  client::AuthSettings without_test_host = settings;
  without_test_host.test_host.clear();
  // Both host names are empty here, so a bare comparison would match; an unset test host must
  // still answer no server.
  EXPECT_FALSE(without_test_host.Answers(false, ""));
}

}  // namespace
