// A global preference written in one engine run is read in the next (two
// child processes over the same folder).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <iostream>

#include "include/cef_preference.h"
#include "preference_child.h"

namespace engine_test {

// Checks persistence by running this same program again as child processes. RunChild starts a
// child with a mode, a folder and a value, and in the child RunPreferenceChild stores the value or
// prints it behind a "VALUE=" marker, which RunChild finds in the output. The children run one
// after another, so a value can pass between them only through the folder. The second test needs
// no child and calls the manager directly.
int RunPreferenceChild(const std::string& mode, const std::string& value) {
  CefRefPtr<CefPreferenceManager> prefs =
      CefPreferenceManager::GetGlobalPreferenceManager();
  if (mode == "set") {
    CefRefPtr<CefValue> v = CefValue::Create();
    v->SetString(value);
    CefString error;
    return prefs->SetPreference(kTestPreference, v, error) ? 0 : 3;
  }
  CefRefPtr<CefValue> v = prefs->GetPreference(kTestPreference);
  std::cout << "VALUE=" << (v ? v->GetString().ToString() : "<none>")
            << std::endl;
  return 0;
}

namespace {

std::string RunChild(const QString& folder,
                     const QString& mode,
                     const QString& value) {
  QProcess child;
  child.setProgram(QCoreApplication::applicationFilePath());
  child.setArguments({"--pref-child=" + mode, "--pref-folder=" + folder,
                      "--pref-value=" + value});
  child.start();
  if (!child.waitForFinished(60000) || child.exitCode() != 0)
    return "<failed>";
  const QString out = QString::fromUtf8(child.readAllStandardOutput());
  // A "set" child prints no marker, so its success reads as an empty string, distinct from
  // "<failed>". The 6 skips the length of "VALUE=", and the cut at the first newline drops later
  // output.
  const int at = out.indexOf("VALUE=");
  return at < 0 ? std::string()
                : out.mid(at + 6).section('\n', 0, 0).trimmed().toStdString();
}

TEST(PreferenceTest, GlobalPreferenceSurvivesAnEngineRestart) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  EXPECT_EQ("unset", RunChild(folder.path(), "get", ""));
  ASSERT_EQ("", RunChild(folder.path(), "set", "kept"));
  EXPECT_EQ("kept", RunChild(folder.path(), "get", ""));
}

TEST(PreferenceTest, UnregisteredOrMistypedValuesAreRefused) {
  CefRefPtr<CefPreferenceManager> prefs =
      CefPreferenceManager::GetGlobalPreferenceManager();
  CefRefPtr<CefValue> number = CefValue::Create();
  number->SetInt(3);
  CefString error;
  EXPECT_FALSE(prefs->SetPreference("enginetest.unknown", number, error));
  // This preference is registered but holds text, so the integer 3 is refused for its type.
  EXPECT_FALSE(prefs->SetPreference(kTestPreference, number, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(prefs->HasPreference("enginetest.unknown"));
}

}  // namespace
}  // namespace engine_test
