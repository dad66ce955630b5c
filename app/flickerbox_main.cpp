#include "app/flickerbox_main.h"

#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/beats_run.h"
#include "app/cover_picture.h"
#include "app/headless_run.h"
#include "app/link_beats.h"
#include "app/midi_control.h"
#include "app/midi_map.h"
#include "app/mpris_service.h"
#include "app/options.h"
#include "app/osc_control.h"
#include "app/playlist.h"
#include "app/playlist_player.h"
#include "app/preset.h"
#include "app/preset_keys.h"
#include "app/remote_control.h"
#include "app/remote_token.h"
#include "app/render_run.h"
#include "app/run_inputs.h"
#include "elements/imaging/jpeg.h"
#include "elements/logic/random.h"
#include "engine/stream.h"
#include "engine/win/main_form.h"
#include "engine/win/program.h"
#include "platform/audio/audio_devices.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/link_session.h"
#include "platform/desktop/app.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/failure_notice.h"
#include "platform/desktop/ui_text.h"
#include "platform/process/end_request.h"
#include "platform/process/live_files.h"
#include "platform/process/program_end.h"
#include "platform/recorder/show_recorder.h"
#include "schemes/control_window_scheme.h"

namespace {
bool Contains(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names)
    if (n == name) return true;
  return false;
}

int ListDevices() {
  IncludeAudioMonitors();
  std::string error;
  const TAudioDeviceList devices = ListAudioDevices(&error);
  if (!error.empty()) {
    std::fprintf(stderr, "flickerbox: no audio: %s\n", error.c_str());
    return 1;
  }
  std::fputs(FormatAudioDeviceList(devices).c_str(), stdout);
  return 0;
}

// Named devices must exist now; SDL could otherwise fail later, behind a
// message box that says only that the audio did not start.
int ChooseDevices(const TProgramOptions& o) {
  if (o.CaptureDevice.empty() && o.OutputDevice.empty()) return 0;
  // Monitors are capture devices only when asked for before SDL's audio
  // starts; the hint changes nothing for other devices.
  if (!o.CaptureDevice.empty()) IncludeAudioMonitors();
  const TAudioDeviceList devices = ListAudioDevices();
  if (!o.CaptureDevice.empty() && !Contains(devices.Capture, o.CaptureDevice))
    return Refuse("no capture device named '" + o.CaptureDevice + "' (see --list-devices)");
  if (!o.OutputDevice.empty() && !Contains(devices.Output, o.OutputDevice))
    return Refuse("no output device named '" + o.OutputDevice + "' (see --list-devices)");
  Audio().SetDefaultDeviceNames(o.OutputDevice, o.CaptureDevice);
  return 0;
}

// The screens, the primary one first: the numbers --screen takes.
std::vector<QScreen*> NumberedScreens() {
  std::vector<QScreen*> screens{QGuiApplication::primaryScreen()};
  for (QScreen* screen : QGuiApplication::screens())
    if (screen != screens.front()) screens.push_back(screen);
  return screens;
}

QScreen* ScreenNumbered(int number) {
  const std::vector<QScreen*> screens = NumberedScreens();
  return number >= 0 && number < int(screens.size()) && screens[size_t(number)]
             ? screens[size_t(number)]
             : nullptr;
}

int ListScreens(int argc, char** argv) {
  if (!DisplayUsable(argc, argv)) return 1;
  QGuiApplication app(argc, argv);
  const std::vector<QScreen*> screens = NumberedScreens();
  for (size_t i = 0; i < screens.size(); ++i) {
    const QRect g = screens[i]->geometry();
    std::printf("%zu  %s  %dx%d+%d+%d\n", i, screens[i]->name().toStdString().c_str(), g.width(),
                g.height(), g.x(), g.y());
  }
  return 0;
}

// The output window leaves the screen the window system gave it for
// `screen`, maximised there (its double click still toggles it).
void MaximiseOutputOn(TControlWindowScheme& scheme, QScreen* screen) {
  QWidget* window = screen ? OutputWindowWidget(scheme) : nullptr;
  if (!window) return;
  // Hidden while it moves: a screen of another X screen (Xvfb's -screen 1)
  // makes the window anew on that screen's root, and Qt leaves a window
  // made anew while shown unmapped.
  window->hide();
  window->setWindowState(Qt::WindowNoState);
  if (window->windowHandle()) window->windowHandle()->setScreen(screen);
  window->setGeometry(screen->availableGeometry());
  window->showMaximized();
  // Wayland leaves a maximised window's screen to the compositor: asked
  // for, not promised.
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
      QGuiApplication::screens().size() > 1)
    std::fprintf(stderr,
                 "flickerbox: on Wayland the compositor chooses the output window's "
                 "screen; --screen is only a wish\n");
}

// One line when the tempo, as shown, or the number of peers changes (on
// Link's thread: stderr only, nothing of Qt's).
std::unique_ptr<TLinkSession> JoinLinkSession() {
  auto session = std::make_unique<TLinkSession>();
  auto said = std::make_shared<std::string>();
  const auto say = [said](double bpm, size_t peers) {
    char line[96];
    std::snprintf(line, sizeof line, "flickerbox: link: %.1f BPM, %zu peer%s\n", bpm, peers,
                  peers == 1 ? "" : "s");
    if (*said == line) return;
    *said = line;
    std::fputs(line, stderr);
  };
  // Before the callback is set, so the two cannot run at once.
  say(session->Grid().Bpm, session->Peers());
  session->SetChangeCallback(say);
  return session;
}

// The playlist, its keys and the media panel's player; the first track
// starts at once. They go with the control window.
void StartMusic(TControlWindowScheme& scheme, const std::vector<std::string>& tracks, bool covers) {
  auto player = std::make_shared<TPlaylistPlayer>(scheme, tracks);
  player->Install();
  QWidget* window = scheme.ControlForm->Control();
  PublishMprisPlayer(player, window);
  if (covers) FollowTrackCovers(scheme);
  // Kept while the window lives; the scheme's links hold it weakly.
  QObject::connect(window, &QObject::destroyed, [player] {});
  player->Start();
}

// The remote page listens before the windows are made (a port in use ends
// the start like any line that cannot be followed), serves the control
// window once it runs, and stops with the program's end steps.
int AddRemotePage(const TProgramOptions& o, TProgramHooks& hooks) {
  std::string token;
  if (!o.RemoteTokenFile.empty()) {
    std::string error;
    if (!ReadRemoteTokenFile(o.RemoteTokenFile, &token, &error)) return Refuse(error);
  } else if ((token = MakeRemoteToken()).empty()) {
    return Refuse("--remote: the system gives no random numbers to make a token of");
  }
  auto remote = std::make_shared<TRemoteControl>(token);
  hooks.BeforeBuild = [before = hooks.BeforeBuild, remote, address = o.RemoteAddress,
                       port = *o.RemotePort] {
    if (int code = before ? before() : 0) return code;
    std::string error;
    if (!remote->Listen(address, port, &error)) return Refuse(error);
    AtProgramEnd([remote] { remote->Stop(); });
    const std::string page = remote->PageAddress();
    if (address == "0.0.0.0" || address == "::")
      std::fprintf(stderr,
                   "flickerbox: the remote page listens on every interface (%s): whoever on the "
                   "network holds the token can drive the show\n",
                   address.c_str());
    std::fprintf(stderr, "flickerbox: the remote page: %s\n", page.c_str());
    if (isatty(STDERR_FILENO)) std::fputs(TerminalQrCode(page).c_str(), stderr);
    return 0;
  };
  hooks.ThenAfterStart(
      [remote](TSchemeBase& root) { remote->Attach(static_cast<TControlWindowScheme&>(root)); });
  return 0;
}
}  // namespace

int RunFlickerbox(int argc, char** argv) {
  // Output into a closed pipe (`flickerbox 2>&1 | head`) must not end the
  // program at its next line with temporary files left: the write fails
  // with EPIPE instead, and the program goes on.
  std::signal(SIGPIPE, SIG_IGN);
  const TParsedOptions parsed = ParseProgramOptions(argc, argv);
  if (!parsed.Error.empty()) return Refuse(parsed.Error);
  const TProgramOptions& o = parsed.Options;
  // Every action below makes a QApplication, which wants a runtime folder;
  // SDL's device list (--list-devices) must find the sound server's own.
  if (o.Action == TProgramOptions::TAction::Beats) return RunBeats(o.BeatsTrack);
  if (o.Action != TProgramOptions::TAction::Help &&
      o.Action != TProgramOptions::TAction::ListDevices) {
    SweepStaleRuntimeFolders();
    UsePrivateRuntimeFolder();
  }
  switch (o.Action) {
    case TProgramOptions::TAction::Help: std::fputs(ProgramHelpText().c_str(), stdout); return 0;
    case TProgramOptions::TAction::ListDevices: return ListDevices();
    case TProgramOptions::TAction::ListScreens: return ListScreens(argc, argv);
    case TProgramOptions::TAction::Info:
    case TProgramOptions::TAction::Beats:
    case TProgramOptions::TAction::Run: break;
  }

  std::string language = o.Language;
  if (language.empty()) {
    const char* chosen = std::getenv("FLICKERBOX_LANG");
    language = chosen && *chosen ? chosen : "ru";
    if (language != "ru" && language != "en")
      return Refuse("FLICKERBOX_LANG: not ru or en: " + language);
  }

  TProgramHooks hooks;
  hooks.BeforeBuild = [language, screen = o.Screen] {
    UseUiLanguage(language);
    if (screen && !ScreenNumbered(*screen))
      return Refuse("no screen " + std::to_string(*screen) + " (see --list-screens)");
    return 0;
  };
  if (o.Action == TProgramOptions::TAction::Info) {
    hooks.InfoBox = true;
    return RunProgram(argc, argv, &BuildControlWindowScheme, hooks);
  }
  std::string presetText;
  if (!o.Preset.empty()) {
    std::string error;
    if (!ReadPresetFile(o.Preset, &presetText, &error)) return Refuse(error);
  }
  // The MIDI map lives as long as the run: presets save and load it, with
  // or without a MIDI port.
  auto midiMap = std::make_shared<TMidiMap>();
  // What every run takes at start, the render, the headless run, the
  // desktop run and its recorder alike; each adds its own steps behind it.
  // The preset's values are in place before the first frame.
  hooks.ThenAfterStart([presetText, path = o.Preset, midiMap](TSchemeBase& root) {
    if (!path.empty())
      ReportPresetProblems(
          path, ApplyPreset(static_cast<TControlWindowScheme&>(root), presetText, midiMap.get()));
  });
  if (!o.RenderTrack.empty()) {
    auto job = std::make_shared<TRenderJob>();
    if (int code = PrepareRender(o, *job)) return code;
    // A render has no keys to press and no screen to choose.
    hooks.InsteadOfLoop = [job](TSchemeBase& root) { return RunRender(root, *job); };
    int code = RunProgram(argc, argv, &BuildControlWindowScheme, hooks);
    // Ended before the render began (a signal during the start): say so.
    if (!job->Temp.empty() && code == 0) {
      const int signal = ProgramEndSignal();
      std::fprintf(stderr,
                   "flickerbox: the render was stopped%s%s before it began; nothing was written\n",
                   signal ? " by " : "", signal ? SignalName(signal) : "");
      code = signal ? 128 + signal : 1;
    }
    EndRender(*job);
    return code;
  }
  // OSC's socket is taken before any window, so that a port in use is
  // refused like any other line that cannot be followed.
  if (o.OscPort || o.OscSendPort) {
    std::string error;
    std::shared_ptr<TOscControl> osc =
        TOscControl::Open({o.OscHost, o.OscPort, o.OscSendHost, o.OscSendPort}, &error);
    if (!osc) return Refuse(error);
    hooks.ThenAfterStart([osc](TSchemeBase& root) {
      osc->Attach(static_cast<TControlWindowScheme&>(root));
      AtProgramEnd([osc] { osc->Stop(); });
    });
  }
  if (o.RemotePort) {
    if (int code = AddRemotePage(o, hooks)) return code;
  }
  // The keys that save and load presets come with the control window.
  hooks.ThenAfterStart([screen = o.Screen, midiMap](TSchemeBase& root) {
    auto& scheme = static_cast<TControlWindowScheme&>(root);
    InstallPresetKeys(scheme, midiMap);
    if (screen) MaximiseOutputOn(scheme, ScreenNumbered(*screen));
  });
  if (o.Headless) {
    auto run = std::make_shared<THeadlessRun>();
    if (int code = PrepareHeadless(o, *run)) return code;
    auto began = std::make_shared<bool>(false);
    hooks.InsteadOfLoop = [run, began](TSchemeBase& root) {
      *began = true;
      return RunHeadlessFrames(root, *run);
    };
    const int code = RunProgram(argc, argv, &BuildControlWindowScheme, hooks);
    // A signal during the start ends the run before its frames: a script
    // must learn that as it does of a run cut short later.
    const int signal = ProgramEndSignal();
    if (*began || !signal) return code;
    std::fprintf(stderr, "flickerbox: stopped by %s after 0 of %d frames\n", SignalName(signal),
                 run->Frames);
    return 128 + signal;
  }

  std::vector<std::string> tracks;
  for (const std::vector<std::string>* sources : {&o.Play, &o.Files})
    for (const std::string& source : *sources)
      if (std::string refusal = AddToPlaylist(source, tracks); !refusal.empty())
        return Refuse(refusal);
  hooks.ThenAfterStart([tracks, covers = o.Picture == kCoverPictureWord](TSchemeBase& root) {
    StartMusic(static_cast<TControlWindowScheme&>(root), tracks, covers);
  });
  if (int code = ChooseDevices(o)) return code;
  // Closed when the run returns, after the windows: a message that comes
  // meanwhile finds no control on its route and is dropped.
  TMidiInput midiInput;
  if (o.Midi) {
    std::string mapText, error;
    if (!o.MidiMap.empty() && !ReadMidiMapFile(o.MidiMap, &mapText, &error)) return Refuse(error);
    auto route = std::make_shared<TMidiRoute>();
    const TMidiApi api = o.MidiApi == "alsa"   ? TMidiApi::Alsa
                         : o.MidiApi == "jack" ? TMidiApi::Jack
                                               : TMidiApi::Default;
    if (!OpenMidiInput(midiInput, api, o.MidiPort, route, &error)) return Refuse(error);
    std::fprintf(stderr, "flickerbox: MIDI input port Flickerbox open on %s%s%s\n",
                 midiInput.ApiName().c_str(), o.MidiPort.empty() ? "" : ", connected to ",
                 o.MidiPort.c_str());
    // After the preset's step: the map file given on the line wins over a
    // preset's [midi] section.
    hooks.ThenAfterStart([route, midiMap, mapText, path = o.MidiMap](TSchemeBase& root) {
      if (!path.empty()) ReportMidiMapProblems(path, ApplyMidiMapText(mapText, midiMap.get()));
      route->Control = new TMidiControl(static_cast<TControlWindowScheme&>(root), midiMap);
    });
  }
  // A person is at the windows: what fails there is said there too.
  ShowFailuresInWindows(true);
  if (o.Seed) SeedSharedRandom(*o.Seed);
  std::shared_ptr<TShowRecorder> recorder;
  if (!o.RecordFile.empty()) {
    recorder = std::make_shared<TShowRecorder>();
    std::string error;
    if (!recorder->Open(o.RecordFile, o.RecordFps, &error)) return Refuse(error);
    // Said when it happens, not only at the end; the show goes on.
    recorder->SetFailureCallback([](const std::string& why, bool removed) {
      std::fprintf(stderr, "flickerbox: the recording stopped: %s%s\n", why.c_str(),
                   removed ? " (the unfinished file was removed)" : "");
    });
    hooks.ThenAfterStart([recorder, file = o.RecordFile](TSchemeBase& root) {
      recorder->Start(OutputWindowHandle(root));
      // The orderly end and the hard one (a GUI thread that does not answer
      // a signal) may both come; the first finishes the file.
      auto finishing = std::make_shared<std::atomic<bool>>(false);
      AtHardEnd([recorder, finishing] {
        if (!finishing->exchange(true)) recorder->Finish();
      });
      // Runs on every end of the loop, SIGINT and SIGTERM included, before
      // the audio engine shuts down (it registered first).
      AtProgramEnd([recorder, file, finishing] {
        if (finishing->exchange(true)) return;
        recorder->Finish();
        const std::string error = recorder->Error();
        std::fprintf(
            stderr, "flickerbox: recorded %lld frames into %s with %s (%lld dropped)%s%s\n",
            static_cast<long long>(recorder->FramesWritten()), file.c_str(),
            recorder->VideoEncoderName().c_str(), static_cast<long long>(recorder->FramesDropped()),
            error.empty() ? "" : ": ", error.c_str());
      });
    });
  }
  // In the session for the whole run; the beats it shares make the show's
  // beats (link_beats.h) and are said on stderr as they change.
  std::shared_ptr<TLinkSession> link;
  if (o.Link) {
    link = JoinLinkSession();
    hooks.ThenAfterStart([link](TSchemeBase& root) {
      FollowLinkSession(static_cast<TControlWindowScheme&>(root), link);
    });
  }
  const int code = RunProgram(argc, argv, &BuildControlWindowScheme, hooks);
  // A recording that failed is a run that did not do what it was asked.
  if (code == 0 && recorder && !recorder->Error().empty()) return 1;
  return code;
}
