#include "app/headless_run.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QObject>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/options.h"
#include "app/run_inputs.h"
#include "elements/imaging/image.h"
#include "elements/imaging/jpeg.h"
#include "elements/logic/hub.h"
#include "elements/logic/random.h"
#include "elements/logic/timer.h"
#include "engine/link.h"
#include "engine/stream.h"
#include "engine/win/main_form.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/surface.h"
#include "platform/process/end_request.h"
#include "platform/process/file_writer.h"
#include "schemes/control_window_scheme.h"
#include "schemes/output_window_scheme.h"
#include "schemes/tile_mosaic_scheme.h"

namespace {
// Answers "" or why the picture could not be written.
std::string Dump(int32_t handle, const std::string& path) {
  int32_t width = 0;
  int32_t height = 0;
  TBitmap copy;
  if (!SurfaceSize(handle, &width, &height) || width <= 0 || height <= 0 ||
      !CopyFromWindow(handle, 0, 0, width, height, copy))
    return "the output window has no picture";
  const QImage image(copy.Bits(), copy.Width(), copy.Height(), copy.Stride(), QImage::Format_RGB32);
  // Encoded in memory first, then written whole or not at all: a full disk
  // leaves no partial picture, and a picture there before stays whole.
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
    return "the picture could not be encoded";
  std::string why;
  if (!WriteFileWhole(path, std::string_view(png.constData(), size_t(png.size())), &why))
    return why;
  return "";
}
}  // namespace

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

TTimerMute::TTimerMute() { QCoreApplication::instance()->installEventFilter(this); }
TTimerMute::~TTimerMute() { QCoreApplication::instance()->removeEventFilter(this); }
bool TTimerMute::eventFilter(QObject*, QEvent* event) { return event->type() == QEvent::Timer; }

void SettleEvents() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
}

int PrepareHeadless(const TProgramOptions& o, THeadlessRun& run) {
  run.Frames = o.Frames;
  run.Seed = o.Seed.value_or(kRandomSeed);
  run.DumpDir = o.DumpDir;
  run.DumpLastOnly = o.DumpLastOnly;
  if (!o.Picture.empty()) {
    const std::string refusal = ReadPictureOption(o.Picture, run.PictureBytes);
    if (!refusal.empty()) return Refuse(refusal);
  }
  if (!o.DumpDir.empty()) {
    const std::string refusal = MakeDumpFolder(o.DumpDir);
    if (!refusal.empty()) return Refuse(refusal);
  }
  GoOffscreen();
  return 0;
}

void GoOffscreen(std::function<std::string()> fileAnswer) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SetDialogResponder([fileAnswer](const TDialogRequest& request) {
    if (request.Kind == TDialogRequest::MessageBox)
      std::fprintf(stderr, "flickerbox: %s: %s\n", request.Caption.c_str(), request.Text.c_str());
    TDialogAnswer answer;
    answer.Button = kIdOk;
    if (request.Kind != TDialogRequest::MessageBox && fileAnswer) answer.Path = fileAnswer();
    return answer;
  });
}

void SetStillPicture(TControlWindowScheme& scheme, const std::string& bytes) {
  scheme.Picture->SetPicture(new TMemoryStream(std::vector<uint8_t>(bytes.begin(), bytes.end())));
}

void LearnPlacementSwitch(TControlWindowScheme& scheme) {
  if (!scheme.Mosaic || !scheme.Mosaic->Current) return;
  if (auto* mosaic = dynamic_cast<TTileMosaicScheme*>(scheme.Mosaic->Current->Scheme))
    FireEmpty(mosaic->PlacePoll->OnTimer);
}

void CloseProgram() {
  if (TQVMainForm* form = TQVMainForm::MainForm()) form->RequestClose(true);
}

namespace {
TOutputWindowScheme* OutputScheme(TSchemeBase& root) {
  auto* scheme = dynamic_cast<TControlWindowScheme*>(&root);
  if (!scheme || !scheme->OutputWindow || !scheme->OutputWindow->Current) return nullptr;
  return dynamic_cast<TOutputWindowScheme*>(scheme->OutputWindow->Current->Scheme);
}
}  // namespace

int32_t OutputWindowHandle(TSchemeBase& root) {
  TOutputWindowScheme* output = OutputScheme(root);
  return output && output->ScreenView ? output->ScreenView->WindowHandle() : 0;
}

QWidget* OutputWindowWidget(TSchemeBase& root) {
  TOutputWindowScheme* output = OutputScheme(root);
  return output && output->OutputForm ? output->OutputForm->Control() : nullptr;
}

std::string DumpFileName(const std::string& dir, int number) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%05d.png", number);
  return dir + name;
}

TControlWindowScheme* OffscreenScheme(TSchemeBase& root, int32_t* outputHandle) {
  auto* scheme = dynamic_cast<TControlWindowScheme*>(&root);
  *outputHandle = OutputWindowHandle(root);
  if (scheme && *outputHandle != 0) return scheme;
  std::fputs("flickerbox: the scheme has no output window\n", stderr);
  return nullptr;
}

int RunHeadlessFrames(TSchemeBase& root, const THeadlessRun& run) {
  int32_t handle = 0;
  TControlWindowScheme* scheme = OffscreenScheme(root, &handle);
  if (!scheme) return 1;
  TTimerMute mute;
  SettleEvents();

  if (!run.PictureBytes.empty()) SetStillPicture(*scheme, run.PictureBytes);
  // What choosing the still picture does: camera and clip off, the picture
  // into the picture box.
  TData chosen;
  scheme->PictureChosenHub->Send(chosen);
  SettleEvents();

  LearnPlacementSwitch(*scheme);
  SettleEvents();

  SeedSharedRandom(run.Seed);
  int code = 0;
  int made = 0;
  // Ctrl+C closes the program the usual way, which ends dispatching.
  for (int frame = 1; frame <= run.Frames && DispatchEnabled() && !ProgramEndRequested(); ++frame) {
    TData tick;
    scheme->FrameHub->Send(tick);
    // A frame cut short by a signal is not one of those made.
    if (ProgramEndRequested()) break;
    ++made;
    SettleEvents();
    const bool write = !run.DumpDir.empty() && (!run.DumpLastOnly || frame == run.Frames);
    const std::string why = write ? Dump(handle, DumpFileName(run.DumpDir, frame)) : "";
    if (!why.empty()) {
      std::fprintf(stderr, "flickerbox: cannot write %s: %s\n",
                   DumpFileName(run.DumpDir, frame).c_str(), why.c_str());
      code = 1;
      break;
    }
  }
  // A script must not take a run cut short for a complete one.
  if (const int signal = ProgramEndSignal()) {
    std::fprintf(stderr, "flickerbox: stopped by %s after %d of %d frames\n", SignalName(signal),
                 made, run.Frames);
    code = 128 + signal;
  }
  if (DispatchEnabled()) CloseProgram();
  return code;
}
