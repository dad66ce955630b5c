// The remote page in a real browser: Debian's Chromium, driven by
// Playwright's core (tests/remote/browser.mjs), against the control window
// of this process. What the page changes is read back from the window's
// own widgets; what the window changes must show on the page. Skipped
// where Node, Chromium or Playwright's core (scripts/install-deps puts it
// in tests/remote/node_modules) is missing.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>
#include <map>
#include <sstream>

#include "tests/remote/remote_fixture.h"
#include "tests/support/test_support.h"

using namespace remote_test;

namespace {
std::string Chromium() {
  const char* chosen = std::getenv("FB_CHROMIUM");
  return chosen && *chosen ? chosen : "/usr/bin/chromium";
}
}  // namespace

TEST_F(RemoteTest, InARealBrowserThePageAndTheWindowFollowEachOtherAndStrangersAreRefused) {
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  const std::string dir = SourceDir() + "/tests/remote";
  if (node.isEmpty()) GTEST_SKIP() << "no node";
  if (!QFileInfo::exists(QString::fromStdString(Chromium()))) GTEST_SKIP() << "no " << Chromium();
  if (!QFileInfo::exists(QString::fromStdString(dir + "/node_modules/playwright-core")))
    GTEST_SKIP() << "no playwright-core in " << dir << "/node_modules (scripts/install-deps)";

  const std::string base = "http://127.0.0.1:" + std::to_string(Port());
  QStringList args{QString::fromStdString(dir + "/browser.mjs"), QString::fromStdString(base),
                   QString::fromStdString(kToken)};
  if (const char* shots = std::getenv("FB_REMOTE_SHOTS")) args << shots;
  QProcess browser;
  browser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  browser.start(node, args);
  ASSERT_TRUE(browser.waitForStarted());

  // Window -> page: what the test changes in the window, one at a time.
  const std::vector<std::pair<const char*, const char*>> windowChanges = {
      {"step", "42"}, {"rotation", "false"}, {"division", "3"}, {"source", "camera"}};
  size_t nextChange = 0;
  std::map<std::string, std::string> refused;
  bool finished = false;
  while (!finished) {
    ASSERT_TRUE(ServeUntil([&] {
      return browser.canReadLine() || browser.state() == QProcess::NotRunning;
    })) << "the browser said nothing for two minutes";
    if (!browser.canReadLine()) FAIL() << "the browser's driver ended: " << browser.exitCode();
    const std::string line = browser.readLine().trimmed().toStdString();
    std::istringstream words(line);
    std::string what, name, value;
    words >> what >> name;
    std::getline(words >> std::ws, value);
    SCOPED_TRACE(line);
    if (what == "REFUSED") {
      refused[name] = value;
    } else if (what == "ADDRESS") {
      // The token left the address bar, and no script can read the cookie.
      EXPECT_EQ(name, base + "/");
      EXPECT_EQ(value, "\"\"");
    } else if (what == "COOKIE") {
      EXPECT_EQ(line, "COOKIE httpOnly=true sameSite=Strict");
    } else if (what == "CHANGED") {
      // Page -> window, read from the window's own widget.
      EXPECT_TRUE(ServeUntil([&] { return Read(name.c_str()) == value; }))
          << name << " is " << Read(name.c_str());
      browser.write("OK\n");
    } else if (what == "READY") {
      if (nextChange == windowChanges.size()) {
        browser.write("DONE\n");
        browser.closeWriteChannel();
        continue;
      }
      const auto [n, v] = windowChanges[nextChange++];
      Set(n, v);
      browser.write(("SET " + std::string(n) + " " + v + "\n").c_str());
    } else if (what == "SEEN") {
      EXPECT_EQ(name + " " + value, std::string(windowChanges[nextChange - 1].first) + " " +
                                        windowChanges[nextChange - 1].second);
    } else if (what == "FINISHED") {
      finished = true;
    } else {
      ADD_FAILURE() << "the browser's driver said: " << line;
    }
  }
  EXPECT_EQ(nextChange, windowChanges.size());
  EXPECT_EQ(refused["no-token"], "403 \"Forbidden\"");
  EXPECT_EQ(refused["wrong-token"], "403 \"Forbidden\"");
  EXPECT_EQ(refused["no-token-api"], "403 \"Forbidden\"");
  EXPECT_EQ(refused["foreign-origin"], "refused \"\"");
  ASSERT_TRUE(ServeUntil([&] { return browser.state() == QProcess::NotRunning; }));
  EXPECT_EQ(browser.exitCode(), 0);
}
