// MIDI through a real port: a JACK server on the dummy driver started by
// each test, the program's port opened on it, and messages sent by
// midi_send, a separate program as a controller would be. Learning by
// Ctrl+click, scaling, a pad toggling a switch, the learned map through a
// preset, --midi-port, and the real program with --midi and --midi-map.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/midi_control.h"
#include "app/midi_map.h"
#include "app/preset.h"
#include "elements/controls/check_box.h"
#include "elements/controls/edit.h"
#include "elements/controls/hint_manager.h"
#include "engine/win/main_form.h"
#include "schemes/control_values.h"
#include "schemes/control_window_scheme.h"
#include "tests/midi/jack_server.h"
#include "tests/support/dispatch_scope.h"
#include "tests/support/test_support.h"

// Under ThreadSanitizer: the tests start the JACK server, the sender and the
// program while Qt's and JACK's threads run, each child going straight to
// exec; the sanitizer would otherwise end the test at the next thread it
// starts. (Read only by a ThreadSanitizer build.)
extern "C" const char* __tsan_default_options() { return "die_after_fork=0"; }

namespace {
constexpr int kWaitMs = 30000;

const TControlValue& V(const char* name) { return *FindControlValue(name); }

class MidiJack : public testing::Test {
 protected:
  void SetUp() override {
    if (!jack_.Why().empty()) GTEST_SKIP() << jack_.Why();
    scheme_ = std::make_unique<TControlWindowScheme>();
    map_ = std::make_shared<TMidiMap>();
    route_ = std::make_shared<TMidiRoute>();
    Attach(*scheme_, map_);
  }
  void TearDown() override {
    input_.Close();
    scheme_.reset();
  }

  void Attach(TControlWindowScheme& scheme, std::shared_ptr<TMidiMap> map) {
    delete route_->Control.data();
    route_->Control = new TMidiControl(scheme, std::move(map));
    route_->Control->AfterMessage = [this](const TMidiMessage&) { ++received_; };
  }

  // The port opened on the test's server, waiting for a sender.
  void Open(const std::string& connectTo = "") {
    std::string error;
    ASSERT_TRUE(OpenMidiInput(input_, TMidiApi::Jack, connectTo, route_, &error)) << error;
    EXPECT_EQ(input_.ApiName(), "JACK");
  }

  // midi_send sends `messages` to the port; waits until the control has
  // dealt with every one.
  void Send(const std::vector<std::string>& messages) {
    QStringList args{"Flickerbox:Flickerbox"};
    for (const std::string& m : messages) args << QString::fromStdString(m);
    const int wanted = received_ + static_cast<int>(messages.size());
    QProcess sender;
    sender.start(FB_MIDI_SEND, args);
    ASSERT_TRUE(sender.waitForFinished(kWaitMs));
    ASSERT_EQ(sender.exitCode(), 0) << sender.readAllStandardError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received_ >= wanted; }, kWaitMs))
        << received_ << " of " << wanted << " messages arrived";
  }

  void CtrlClick(TQVWin* element) {
    QTest::mouseClick(element->Control(), Qt::LeftButton, Qt::ControlModifier);
  }
  std::string Read(const char* name) { return ReadControlValue(*scheme_, V(name)); }
  TMidiControl& Control() { return *route_->Control; }

  TJackServer jack_;
  DispatchScope dispatch_;
  std::unique_ptr<TControlWindowScheme> scheme_;
  std::shared_ptr<TMidiMap> map_;
  std::shared_ptr<TMidiRoute> route_;
  TMidiInput input_;
  int received_ = 0;
};

TEST_F(MidiJack, APadLearnedByCtrlClickTogglesTheSwitch) {
  Open();
  TQVCheckBox* filters = scheme_->FiltersCheck;
  ASSERT_EQ(Read("filters"), "false");
  CtrlClick(filters);
  // The click only chose what to learn: the check box stays as it was.
  EXPECT_EQ(Control().Learning(), &V("filters"));
  EXPECT_EQ(Read("filters"), "false");
  ASSERT_NE(Control().MarkOf(V("filters")), nullptr);

  // Note on, channel 10, note 36 (and its note off): learned, not applied.
  Send({"992464", "892400"});
  EXPECT_EQ(Control().Learning(), nullptr);
  EXPECT_EQ(map_->Lines(), "filters = note 10 36\n");
  EXPECT_EQ(Read("filters"), "false");
  EXPECT_NE(Control().MarkOf(V("filters")), nullptr);
  const std::string tip = TQVHintManager::Instance().TipText(filters);
  EXPECT_NE(tip.find("\nMIDI: note 10 36"), std::string::npos) << tip;

  // Each note on flips it; note offs, a running-status note on of velocity
  // 0 and other pads do nothing.
  Send({"992464", "892400"});
  EXPECT_EQ(Read("filters"), "true");
  Send({"992400", "992564"});
  EXPECT_EQ(Read("filters"), "true");
  Send({"99247f"});
  EXPECT_EQ(Read("filters"), "false");
}

TEST_F(MidiJack, AKnobLearnedForABoxIsScaledToItsRange) {
  Open();
  CtrlClick(scheme_->SourceWidthBox);
  // A pad is no amount for a box: still learning after it.
  Send({"903c64"});
  EXPECT_EQ(Control().Learning(), &V("source_width"));
  Send({"b00740"});
  EXPECT_EQ(map_->Lines(), "source_width = cc 1 7\n");
  EXPECT_EQ(Read("source_width"), "200");
  Send({"b00700"});
  EXPECT_EQ(Read("source_width"), "0");
  Send({"b00740"});
  EXPECT_EQ(Read("source_width"), "516");
  Send({"b0077f"});
  EXPECT_EQ(Read("source_width"), "1024");
  // Another channel is another knob.
  Send({"b10700"});
  EXPECT_EQ(Read("source_width"), "1024");
}

TEST_F(MidiJack, EscCancelsDeleteUnmapsAndALearnedKnobMoves) {
  Open();
  map_->Set(V("division"), {TMidiSource::TKind::Control, 1, 7});
  CtrlClick(scheme_->IntensityBox);
  QWidget* window = scheme_->ControlForm->Control();
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_EQ(Control().Learning(), nullptr);
  EXPECT_EQ(Control().MarkOf(V("intensity")), nullptr);
  Send({"b00703"});
  EXPECT_EQ(map_->Lines(), "division = cc 1 7\n");
  EXPECT_EQ(Read("division"), "3");

  // The knob learned for the intensity leaves the division.
  CtrlClick(scheme_->IntensityBox);
  Send({"b0077f"});
  EXPECT_EQ(map_->Lines(), "intensity = cc 1 7\n");
  EXPECT_EQ(Control().MarkOf(V("division")), nullptr);
  Send({"b00700"});
  EXPECT_EQ(Read("intensity"), "0");
  EXPECT_EQ(Read("division"), "3");

  // Delete while learning removes the mapping; the knob then drives nothing.
  CtrlClick(scheme_->IntensityBox);
  QTest::keyClick(static_cast<TQVEdit*>(scheme_->IntensityBox)->Control(), Qt::Key_Delete);
  EXPECT_TRUE(map_->Empty());
  EXPECT_EQ(Control().MarkOf(V("intensity")), nullptr);
  Send({"b0077f"});
  EXPECT_EQ(Read("intensity"), "0");
}

// What was learned is saved in the preset, and a window that loads it
// answers the same knob.
TEST_F(MidiJack, ALearnedMapSurvivesAPresetRoundTrip) {
  Open();
  CtrlClick(scheme_->BlurBox);
  Send({"b41540"});
  const std::string preset = PresetOf(*scheme_, map_.get());
  ASSERT_NE(preset.find("[midi]\nblur_radius = cc 5 21\n"), std::string::npos) << preset;

  input_.Close();
  scheme_.reset();
  scheme_ = std::make_unique<TControlWindowScheme>();
  map_ = std::make_shared<TMidiMap>();
  Attach(*scheme_, map_);
  EXPECT_EQ(ApplyPreset(*scheme_, preset, map_.get()), std::vector<std::string>{});
  EXPECT_NE(Control().MarkOf(V("blur_radius")), nullptr);
  Open();
  Send({"b4150a"});
  EXPECT_EQ(Read("blur_radius"), "10");
}

// --midi-port: the port connected at start to a controller's port by name.
TEST_F(MidiJack, ThePortConnectsToAControllerByName) {
  map_->Set(V("negative"), {TMidiSource::TKind::Control, 16, 64});
  QProcess controller;
  controller.start(FB_MIDI_SEND, {"--virtual", "pads"});
  ASSERT_TRUE(controller.waitForReadyRead(kWaitMs));
  ASSERT_EQ(controller.readLine().trimmed().toStdString(), "ready");
  std::string error;
  EXPECT_FALSE(OpenMidiInput(input_, TMidiApi::Jack, "no such port", route_, &error));
  EXPECT_NE(error.find("no MIDI port named 'no such port' on JACK (it has: "), std::string::npos)
      << error;
  EXPECT_NE(error.find("midi_send:pads"), std::string::npos) << error;
  Open("pads");
  controller.write("bf407f\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return received_ == 1; }, kWaitMs));
  EXPECT_EQ(Read("negative"), "true");
  controller.closeWriteChannel();
  EXPECT_TRUE(controller.waitForFinished(kWaitMs));
}

// The real program: --midi opens the port on the server, --midi-map's lines
// are read (a bad one said on stderr), and what cannot be opened or read is
// refused in one line before any window.
TEST_F(MidiJack, TheProgramOpensThePortAndReadsTheMapFile) {
  const std::string map = TempDir() + "knobs.map";
  std::ofstream(map) << "[midi]\ndivision = cc 1 7\nglow = cc 1 300\n";
  QProcess program;
  program.setProcessChannelMode(QProcess::SeparateChannels);
  program.start(FB_PROGRAM, {"--midi", "--midi-api", "jack", "--midi-map",
                             QString::fromStdString(map), "-platform", "offscreen"});
  ASSERT_TRUE(program.waitForStarted(kWaitMs));
  std::string err;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        err += program.readAllStandardError().toStdString();
        return err.find("MIDI map") != std::string::npos;
      },
      kWaitMs))
      << err;
  EXPECT_NE(err.find("flickerbox: MIDI input port Flickerbox open on JACK\n"), std::string::npos)
      << err;
  EXPECT_NE(err.find("flickerbox: MIDI map " + map +
                     ": line 3: glow: not a number from 0 to 127: '300'\n"),
            std::string::npos)
      << err;
  QProcess lsp;
  lsp.start("jack_lsp", {});
  ASSERT_TRUE(lsp.waitForFinished(kWaitMs));
  EXPECT_NE(lsp.readAllStandardOutput().indexOf("Flickerbox:Flickerbox"), -1);
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(kWaitMs));

  struct TRefusal {
    QStringList args;
    std::string line;
    const char* server = nullptr;  // another JACK_DEFAULT_SERVER
  };
  std::vector<TRefusal> refusals = {
      {{"--midi", "--midi-map", QString::fromStdString(TempDir() + "none.map")},
       "flickerbox: cannot read the MIDI map " + TempDir() + "none.map"},
      {{"--midi", "--midi-api", "jack", "--midi-port", "nothing"},
       "flickerbox: no MIDI port named 'nothing' on JACK"},
      {{"--midi-map", QString::fromStdString(map)}, "flickerbox: --midi-map needs --midi\n"},
      // Said in one line of the program's own, without libjack's.
      {{"--midi", "--midi-api", "jack"},
       "flickerbox: cannot open a MIDI port: no JACK server is running\n",
       "fb-midi-none"},
  };
  if (access("/dev/snd/seq", F_OK) != 0)
    refusals.push_back({{"--midi", "--midi-api", "alsa"},
                        "flickerbox: cannot open a MIDI port: no ALSA sequencer here "
                        "(/dev/snd/seq cannot be opened)\n"});
  for (const TRefusal& r : refusals) {
    QProcess refused;
    if (r.server) {
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("JACK_DEFAULT_SERVER", r.server);
      refused.setProcessEnvironment(env);
    }
    refused.start(FB_PROGRAM, r.args + QStringList{"-platform", "offscreen"});
    ASSERT_TRUE(refused.waitForFinished(kWaitMs));
    EXPECT_EQ(refused.exitCode(), 2) << r.line;
    const std::string said = refused.readAllStandardError().toStdString();
    if (r.server) EXPECT_EQ(said, r.line);
    else
      EXPECT_TRUE(said.rfind(r.line, 0) == 0 || said.find("\n" + r.line) != std::string::npos)
          << said;
  }
}
}  // namespace
