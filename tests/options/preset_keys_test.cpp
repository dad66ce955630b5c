// Ctrl+S and Ctrl+O in the control window, answered through the dialog
// seam: the save dialog is asked to add ".ini", and a preset that cannot be
// saved or loaded is said in a message box (in the window's language) as
// well as in one line on stderr.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeySequence>
#include <QMetaObject>
#include <QShortcut>
#include <QTest>
#include <QWidget>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/preset.h"
#include "app/preset_keys.h"
#include "engine/win/main_form.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/failure_notice.h"
#include "platform/desktop/ui_text.h"
#include "platform/process/gui_thread.h"
#include "schemes/control_window_scheme.h"
#include "tests/support/dispatch_scope.h"
#include "tests/support/small_disk.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_support.h"

namespace {
class PresetKeysTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetDialogResponder([this](const TDialogRequest& r) {
      TDialogAnswer answer;
      if (r.Kind == TDialogRequest::MessageBox) {
        boxes_.push_back(r);
        answer.Button = kIdOk;
      } else {
        asked_.push_back(r);
        answer.Path = pick_;
      }
      return answer;
    });
    scheme_ = std::make_unique<TControlWindowScheme>();
    EnableDispatch();
    InstallPresetKeys(*scheme_);
    ShowFailuresInWindows(true);
  }
  void TearDown() override {
    ShowFailuresInWindows(false);
    UseUiLanguage("ru");
    DisableDispatch();
    scheme_.reset();
    SetDialogResponder(previous_);
  }

  // Presses the key as the window's shortcut delivers it, then waits for
  // the box it should bring, or (none expected) until a call queued the way
  // a box is has run, so that a box due would have come before it.
  void Press(QKeySequence::StandardKey key, const std::string& pick, bool box) {
    pick_ = pick;
    boxes_.clear();
    const QKeySequence wanted = QKeySequence::keyBindings(key).value(0);
    for (QShortcut* shortcut : scheme_->ControlForm->Control()->findChildren<QShortcut*>())
      if (shortcut->key() == wanted) emit shortcut->activated();
    if (box) {
      static_cast<void>(QTest::qWaitFor([&] { return !boxes_.empty(); }, 20000));
      return;
    }
    bool drained = false;
    PostToGuiThread([&drained] {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [&drained] { drained = true; }, Qt::QueuedConnection);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return drained; }, 20000));
  }

  std::unique_ptr<TControlWindowScheme> scheme_;
  std::vector<TDialogRequest> boxes_;
  std::vector<TDialogRequest> asked_;
  std::string pick_;

 private:
  TDialogResponder previous_;
};

TEST_F(PresetKeysTest, SaveDialogAddsTheSuffixAndAGoodSaveSaysNothing) {
  const std::string path = TempDir() + "calm.ini";
  Press(QKeySequence::Save, path, false);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].Kind, TDialogRequest::SaveFile);
  EXPECT_EQ(asked_[0].DefaultSuffix, "ini");
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(FileText(path), PresetOf(*scheme_));
  // What the dialog answers is written as it stands: the dialog added the
  // suffix if one was to be added, and asked about that file.
  Press(QKeySequence::Save, TempDir() + "plain", false);
  EXPECT_TRUE(std::filesystem::is_regular_file(TempDir() + "plain"));
  EXPECT_FALSE(std::filesystem::exists(TempDir() + "plain.ini"));
  Press(QKeySequence::Open, path, false);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(PresetKeysTest, APresetThatCannotBeSavedOrLoadedIsSaidInABox) {
  const std::string dir = TempDir();
  SmallDisk full(dir + "full", 64 * 1024);
  if (full.Mounted()) full.Fill();
  SmallDisk readOnly(dir + "locked", 64 * 1024, true);
  ASSERT_EQ(::mkfifo((dir + "fifo.ini").c_str(), 0600), 0);
  PutText(dir + "big.ini", std::string(kMaxPresetBytes + 1, '#'));
  struct Row {
    QKeySequence::StandardKey key;
    std::string path;
    const char* reason;
    bool skip;
  };
  const Row rows[] = {
      {QKeySequence::Save, dir + "full/calm.ini", "No space left on device", !full.Mounted()},
      {QKeySequence::Save, dir + "locked/calm.ini", "Read-only file system", !readOnly.Mounted()},
      {QKeySequence::Save, dir + "fifo.ini", "not a regular file", false},
      {QKeySequence::Open, "/dev/zero", "not a file", false},
      {QKeySequence::Open, dir + "fifo.ini", "not a file", false},
      {QKeySequence::Open, dir + "big.ini", "too large", false},
      {QKeySequence::Open, dir + "missing.ini", "No such file", false},
  };
  for (const char* language : {"ru", "en"}) {
    ASSERT_TRUE(UseUiLanguage(language));
    const bool en = std::string(language) == "en";
    for (const Row& row : rows) {
      if (row.skip) continue;
      SCOPED_TRACE(std::string(language) + " " + row.path);
      StderrCapture said;
      Press(row.key, row.path, true);
      const bool save = row.key == QKeySequence::Save;
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].Caption, save ? kPresetSaveTitle : kPresetOpenTitle);
      const std::string headline =
          save ? (en ? "The preset was not saved." : "Пресет не сохранён.")
               : (en ? "The preset was not loaded." : "Пресет не загружен.");
      EXPECT_EQ(boxes_[0].Text.rfind(headline + "\n\n", 0), 0u) << boxes_[0].Text;
      EXPECT_NE(boxes_[0].Text.find(row.path), std::string::npos) << boxes_[0].Text;
      EXPECT_NE(boxes_[0].Text.find(row.reason), std::string::npos) << boxes_[0].Text;
      EXPECT_EQ(boxes_[0].OwnerHandle, scheme_->ControlForm->WindowHandle());
      EXPECT_EQ(said.Lines(), 1) << said.Text();
      EXPECT_EQ(said.Lines("flickerbox: "), 1) << said.Text();
      EXPECT_NE(said.Text().find(row.path), std::string::npos) << said.Text();
    }
  }
  struct stat node;
  ASSERT_EQ(::lstat((dir + "fifo.ini").c_str(), &node), 0);
  EXPECT_TRUE(S_ISFIFO(node.st_mode));
  if (full.Mounted()) {
    EXPECT_TRUE(full.Names().empty()) << "a temporary file was left";
  }
}
}  // namespace
