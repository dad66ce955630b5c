#include "platform/desktop/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/desktop/ui_text.h"
#include "platform/desktop/window_registry.h"
#include "platform/process/gui_thread.h"

namespace {

std::mutex gLock;
TDialogResponder gResponder;  // under gLock
// Looked at only just before a Qt dialog is built; a responder is still asked while it is set.
std::atomic<bool> gEnded{false};

// Hands out a copy so that the responder runs without gLock: it may call SetDialogResponder itself
// without deadlock, and one just replaced may still be running.
TDialogResponder CurrentResponder() {
  std::lock_guard lock(gLock);
  return gResponder;
}

struct TButtonSpec {
  QMessageBox::StandardButton Qt;
  int Id;
};

std::vector<TButtonSpec> ButtonSet(int set) {
  switch (set) {
    case kMbOkCancel: return {{QMessageBox::Ok, kIdOk}, {QMessageBox::Cancel, kIdCancel}};
    case kMbAbortRetryIgnore:
      return {{QMessageBox::Abort, kIdAbort},
              {QMessageBox::Retry, kIdRetry},
              {QMessageBox::Ignore, kIdIgnore}};
    case kMbYesNoCancel:
      return {
          {QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}, {QMessageBox::Cancel, kIdCancel}};
    case kMbYesNo: return {{QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}};
    case kMbRetryCancel: return {{QMessageBox::Retry, kIdRetry}, {QMessageBox::Cancel, kIdCancel}};
    default: return {{QMessageBox::Ok, kIdOk}};
  }
}

// The icon is one value in bits 4 to 7, compared whole and not as separate flags.
QMessageBox::Icon IconOf(int style) {
  switch (style & 0xF0) {
    case kMbIconError: return QMessageBox::Critical;
    case kMbIconQuestion: return QMessageBox::Question;
    case kMbIconWarning: return QMessageBox::Warning;
    case kMbIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// Room the window manager's title bar takes besides the caption: the
// window's icon, the minimise, maximise and close boxes, the margins.
constexpr int kTitleBarExtras = 130;

// A message box sizes itself to its text and buttons only: a short text
// under a longer caption leaves the caption cut in the title bar ("Qo…").
// A spacer as wide as the caption (in the bold face title bars use) plus
// the title bar's own parts keeps it readable; QMessageBox overrides a
// minimum width set on itself, so the spacer goes into its layout.
void FitCaption(QMessageBox& box) {
  QFont titleFont = QApplication::font();
  titleFont.setBold(true);
  // A caption 200 pixels wide asks for 330.
  const int wanted = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarExtras;
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  // A row of its own below the others, across all columns, widens the box without shifting its
  // contents. The layout owns the spacer from here on.
  grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
}

// GUI thread.
int RunMessageBox(int32_t owner, const std::string& text, const std::string& caption, int style) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
  const std::vector<TButtonSpec> buttons = ButtonSet(style & 0xF);
  int escapeId = 0;
  for (const TButtonSpec& b : buttons)
    if (b.Id == kIdCancel || (buttons.size() == 1 && b.Id == kIdOk)) escapeId = b.Id;
  if (gEnded.load()) return escapeId;
  QMessageBox box(IconOf(style), UiText(caption), UiText(text), QMessageBox::NoButton,
                  WindowFromHandle(owner));
  std::vector<QPushButton*> made;
  for (const TButtonSpec& b : buttons) made.push_back(box.addButton(b.Qt));
  const size_t wantedDefault = (style & 0xF00) == kMbDefaultButton2   ? 1
                               : (style & 0xF00) == kMbDefaultButton3 ? 2
                                                                      : 0;
  box.setDefaultButton(made[wantedDefault < made.size() ? wantedDefault : 0]);
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].Id == escapeId) box.setEscapeButton(made[i]);
  FitCaption(box);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (size_t i = 0; i < made.size(); ++i) {
    if (made[i] == clicked) return buttons[i].Id;
  }
  return escapeId;
}

// "*.mp3" stays a bare pattern list; "Tracks|*.mp3;*.wav|All|*.*" becomes
// "Tracks (*.mp3 *.wav);;All (*.*)".
QString QtFilter(const std::string& filter) {
  const QStringList parts = UiText(filter).split(QLatin1Char('|'));
  if (parts.size() < 2) return QString(parts.value(0)).replace(QLatin1Char(';'), QLatin1Char(' '));
  QStringList filters;
  // Labels and patterns go in pairs, and a last label without a pattern is dropped: "A|*.a|B"
  // gives "A (*.a)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return filters.join(QStringLiteral(";;"));
}

// GUI thread.
std::string RunFileDialog(const TDialogRequest& r) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || gEnded.load()) return {};
  QString start = QString::fromStdString(r.StartFolder);
  if (!r.FileName.empty()) {
    start = start.isEmpty() ? QString::fromStdString(r.FileName)
                            : start + QLatin1Char('/') + QString::fromStdString(r.FileName);
  }
  QWidget* owner = WindowFromHandle(r.OwnerHandle);
  const QString title = UiText(r.Title);
  if (r.Kind != TDialogRequest::SaveFile)
    return QFileDialog::getOpenFileName(owner, title, start, QtFilter(r.Filter)).toStdString();
  // The static getSaveFileName has no default suffix: a name typed without
  // one would be confirmed as it stands and written with the suffix added,
  // over a file nobody was asked about.
  QFileDialog dialog(owner, title, start, QtFilter(r.Filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QString::fromStdString(r.DefaultSuffix));
  // A desktop's own dialog (GTK, the portal) asks about the name as typed
  // and gets the suffix only afterwards; Qt's dialog adds it first.
  if (!r.DefaultSuffix.empty()) dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst().toStdString();
}

std::string ShowFileDialog(TDialogRequest::TKind kind, const std::string& title,
                           const std::string& startFolder, const std::string& filter,
                           const std::string& fileName, int32_t ownerHandle,
                           const std::string& defaultSuffix = "") {
  TDialogRequest request;
  request.Kind = kind;
  request.OwnerHandle = ownerHandle;
  request.Title = title;
  request.StartFolder = startFolder;
  request.Filter = filter;
  request.FileName = fileName;
  request.DefaultSuffix = defaultSuffix;
  if (TDialogResponder responder = CurrentResponder()) return responder(request).Path;
  std::string path;
  RunOnGuiThread([&] { path = RunFileDialog(request); });
  return path;
}

}  // namespace

int ShowMessageBox(int32_t ownerHandle, const std::string& text, const std::string& caption,
                   int style) {
  if (TDialogResponder responder = CurrentResponder()) {
    TDialogRequest request;
    request.Kind = TDialogRequest::MessageBox;
    request.OwnerHandle = ownerHandle;
    request.Text = text;
    request.Caption = caption;
    request.Style = style;
    return responder(request).Button;
  }
  int answer = 0;
  RunOnGuiThread([&] { answer = RunMessageBox(ownerHandle, text, caption, style); });
  return answer;
}

std::string ShowOpenFileDialog(const std::string& title, const std::string& startFolder,
                               const std::string& filter, const std::string& fileName,
                               int32_t ownerHandle) {
  return ShowFileDialog(TDialogRequest::OpenFile, title, startFolder, filter, fileName,
                        ownerHandle);
}

std::string ShowSaveFileDialog(const std::string& title, const std::string& startFolder,
                               const std::string& filter, const std::string& fileName,
                               int32_t ownerHandle, const std::string& defaultSuffix) {
  return ShowFileDialog(TDialogRequest::SaveFile, title, startFolder, filter, fileName, ownerHandle,
                        defaultSuffix);
}

// Returns the previous responder so that the caller can put it back later; an empty one brings the
// Qt dialogs back.
TDialogResponder SetDialogResponder(TDialogResponder responder) {
  std::lock_guard lock(gLock);
  std::swap(gResponder, responder);
  return responder;
}

void EndDialogs() {
  // Set before any dialog is rejected, so that code which asks again as its box closes gets an
  // immediate answer instead of a new window.
  gEnded.store(true);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  // Boxes opened from inside another box's loop close first.
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    auto* dialog = qobject_cast<QDialog*>(*it);
    // Takes in every visible top-level QDialog of the application, not just those opened here. A
    // rejected message box then returns its escape answer from RunMessageBox.
    if (dialog && dialog->isVisible()) dialog->reject();
  }
}

void ResumeDialogs() { gEnded.store(false); }
