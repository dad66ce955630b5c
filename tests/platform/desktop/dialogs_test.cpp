#include "platform/desktop/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <thread>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// Puts the Qt dialogs back whatever a test does.
class DialogsTest : public testing::Test {
 protected:
  void TearDown() override { SetDialogResponder({}); }
};

TEST_F(DialogsTest, ResponderSeesEveryRequestAndAnswersForThePerson) {
  std::vector<TDialogRequest> seen;
  const TDialogResponder previous = SetDialogResponder([&](const TDialogRequest& r) {
    seen.push_back(r);
    TDialogAnswer a;
    a.Button = kIdRetry;
    a.Path = "/music/track.mp3";
    return a;
  });
  EXPECT_FALSE(previous);
  EXPECT_EQ(ShowMessageBox(0, "Error BASS initialization", "Error", kMbOk | kMbIconError),
            kIdRetry);
  EXPECT_EQ(ShowOpenFileDialog("Open Dialog", "/music", "*.mp3"), "/music/track.mp3");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].Kind, TDialogRequest::MessageBox);
  EXPECT_EQ(seen[0].Text, "Error BASS initialization");
  EXPECT_EQ(seen[0].Caption, "Error");
  EXPECT_EQ(seen[0].Style, kMbOk | kMbIconError);
  EXPECT_EQ(seen[1].Kind, TDialogRequest::OpenFile);
  EXPECT_EQ(seen[1].Title, "Open Dialog");
  EXPECT_EQ(seen[1].StartFolder, "/music");
  EXPECT_EQ(seen[1].Filter, "*.mp3");
  // The responder answers on the calling thread, also a worker.
  int fromWorker = 0;
  std::thread([&] { fromWorker = ShowMessageBox(0, "x", "y", kMbYesNo); }).join();
  EXPECT_EQ(fromWorker, kIdRetry);
  EXPECT_TRUE(SetDialogResponder({}));
}

// Clicks the button with `text` on the message box as soon as it is up and
// records what the box looked like.
struct TBoxClicker {
  QString Clicks;
  QStringList Buttons;
  QString Default;
  QString Title;
  QString Text;
  int Width = 0;

  void Arm() {
    QTimer::singleShot(0, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return Arm();
      Title = box->windowTitle();
      Text = box->text();
      Width = box->width();
      for (QAbstractButton* b : box->buttons()) Buttons << b->text().remove(QLatin1Char('&'));
      if (box->defaultButton()) Default = box->defaultButton()->text().remove(QLatin1Char('&'));
      for (QAbstractButton* b : box->buttons()) {
        if (b->text().remove(QLatin1Char('&')) == Clicks) b->click();
      }
    });
  }
};

TEST_F(DialogsTest, QtMessageBoxShowsTheButtonSetAndAnswersWindowsIds) {
  struct Case {
    int Style;
    const char* Click;
    int Id;
    const char* Default;
  };
  const Case cases[] = {
      {kMbOk, "OK", kIdOk, "OK"},
      {kMbOkCancel, "Cancel", kIdCancel, "OK"},
      {kMbAbortRetryIgnore | kMbDefaultButton2, "Retry", kIdRetry, "Retry"},
      {kMbYesNoCancel | kMbDefaultButton3, "No", kIdNo, "Cancel"},
      {kMbYesNo | kMbIconQuestion, "Yes", kIdYes, "Yes"},
      {kMbRetryCancel, "Cancel", kIdCancel, "Retry"},
      {kMbAbortRetryIgnore, "Ignore", kIdIgnore, "Abort"},
      {0xE, "OK", kIdOk, "OK"},  // unknown set: OK
  };
  for (const Case& c : cases) {
    TBoxClicker clicker;
    clicker.Clicks = QString::fromLatin1(c.Click);
    clicker.Arm();
    EXPECT_EQ(ShowMessageBox(0, "Сделано в Qorvel.", "Qorvel Info", c.Style), c.Id) << c.Style;
    EXPECT_EQ(clicker.Default, QString::fromLatin1(c.Default)) << c.Style;
    EXPECT_EQ(clicker.Title, QStringLiteral("Qorvel Info"));
    EXPECT_EQ(clicker.Text, QStringLiteral("Сделано в Qorvel."));
  }
}

// A box with a short text and a longer caption ("/iq") is wide enough for
// the caption in the title bar's bold face, with room for the title bar's
// icon and boxes: the window manager cut it to "Qo… fo" at 156 pixels.
TEST_F(DialogsTest, QtMessageBoxIsWideEnoughForItsCaption) {
  QFont bold = QApplication::font();
  bold.setBold(true);
  for (const char* caption : {"Qorvel Info", "A caption a good deal longer than the text"}) {
    TBoxClicker clicker;
    clicker.Clicks = QStringLiteral("OK");
    clicker.Arm();
    EXPECT_EQ(ShowMessageBox(0, "Сделано в Qorvel.", caption, kMbOk), kIdOk);
    const int needed = QFontMetrics(bold).horizontalAdvance(QString::fromUtf8(caption)) + 100;
    EXPECT_GE(clicker.Width, needed) << caption;
  }
}

TEST_F(DialogsTest, QtFileDialogTakesTitleFolderAndFilter) {
#ifdef __SANITIZE_THREAD__
  // The dialog's file model reads folders on Qt's own threads, whose locks
  // an uninstrumented Qt hides from the sanitizer; it reports races in Qt.
  GTEST_SKIP() << "Qt's file dialog threads are not instrumented";
#endif
  const QString folder = QString::fromStdString(TempDir());
  QFile file(folder + QStringLiteral("tune.mp3"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  QString title;
  QStringList filters;
  bool cancel = false;
  std::function<void()> arm = [&] {
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return arm();
      title = dialog->windowTitle();
      filters = dialog->nameFilters();
      if (cancel) {
        dialog->reject();
      } else {
        dialog->selectFile(file.fileName());
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides it
      }
    });
  };
  arm();
  EXPECT_EQ(ShowOpenFileDialog("Open Dialog", folder.toStdString(), "*.mp3"),
            file.fileName().toStdString());
  EXPECT_EQ(title, QStringLiteral("Open Dialog"));
  EXPECT_EQ(filters, QStringList{QStringLiteral("*.mp3")});
  cancel = true;
  arm();
  EXPECT_EQ(ShowOpenFileDialog("Open Dialog", folder.toStdString(), "Tracks|*.mp3;*.wav|All|*.*"),
            "");
  EXPECT_EQ(filters,
            (QStringList{QStringLiteral("Tracks (*.mp3 *.wav)"), QStringLiteral("All (*.*)")}));
}

// The save dialog adds the default suffix itself: a name typed without one
// is the file its "replace?" question asks about and the path it answers.
// The responder sees the suffix asked for.
TEST_F(DialogsTest, SaveDialogAddsTheSuffixBeforeItAsksToReplace) {
#ifdef __SANITIZE_THREAD__
  GTEST_SKIP() << "Qt's file dialog threads are not instrumented";
#endif
  std::string suffix = "?";
  SetDialogResponder([&](const TDialogRequest& r) {
    suffix = r.DefaultSuffix;
    return TDialogAnswer{};
  });
  EXPECT_EQ(ShowSaveFileDialog("сохранение пресета", "", "*.ini", "", 0, "ini"), "");
  EXPECT_EQ(suffix, "ini");
  SetDialogResponder({});

  const QString folder = QString::fromStdString(TempDir());
  QFile existing(folder + QStringLiteral("calm.ini"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  QString question;
  std::function<void()> answerQuestion = [&] {
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return answerQuestion();
      question = box->text();
      box->button(QMessageBox::Yes)->click();
    });
  };
  std::function<void()> typeName = [&] {
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return typeName();
      dialog->selectFile(folder + QStringLiteral("calm"));
      answerQuestion();
      // The dialog's own accept (a protected override), which asks first.
      QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
  };
  typeName();
  EXPECT_EQ(ShowSaveFileDialog("сохранение пресета", folder.toStdString(),
                               "пресеты Flickerbox|*.ini|все файлы|*", "", 0, "ini"),
            (folder + QStringLiteral("calm.ini")).toStdString());
  EXPECT_TRUE(question.contains(QStringLiteral("calm.ini"))) << question.toStdString();
}

}  // namespace
