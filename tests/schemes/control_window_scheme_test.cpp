// The root scheme built headless and driven through its controls: the
// selection memory's order, timer frames at the period box's value and none
// while sound drives the frames, the '1' key flipping the control window's
// opacity, choosing the still picture and the double click on the output
// window, a picked JPEG that does not decode, the clip's delayed start that
// gives way to another chosen source, a picked clip that becomes the chosen
// source, and the control window floating at a fixed size.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QShortcut>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "elements/controls/button.h"
#include "elements/controls/check_box.h"
#include "elements/controls/edit.h"
#include "elements/controls/radio_button.h"
#include "elements/imaging/image.h"
#include "elements/imaging/img_copy.h"
#include "elements/imaging/jpeg.h"
#include "elements/imaging/resize.h"
#include "elements/logic/hub.h"
#include "elements/logic/timer.h"
#include "elements/media/beat_detector.h"
#include "elements/media/web_cam.h"
#include "engine/container.h"
#include "engine/win/main_form.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/failure_notice.h"
#include "platform/desktop/key_state.h"
#include "platform/desktop/surface.h"
#include "platform/desktop/ui_text.h"
#include "platform/process/resource_store.h"
#include "schemes/control_window_scheme.h"
#include "schemes/frame_timer_scheme.h"
#include "schemes/keyboard_control_scheme.h"
#include "schemes/output_window_scheme.h"
#include "schemes/sound_burst_source_scheme.h"
#include "schemes/source_memory_scheme.h"
#include "schemes/source_selector_scheme.h"
#include "schemes/tile_mosaic_scheme.h"
#include "schemes/video_buffer_window_scheme.h"
#include "schemes/video_source_scheme.h"
#include "tests/support/probes.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_support.h"

namespace control_window_test {

// Sits on a link, records what passes and passes it on unchanged (or, with
// PassOn false, keeps it).
struct Tap {
  std::vector<TData> Seen;
  TLink Next;
  bool PassOn = true;
  void Take(TData& v) {
    TData copy;
    AssignValue(copy, v);
    Seen.push_back(copy);
    if (PassOn) FireEvent(Next, v);
  }
  // Puts the tap between `link`'s source and its target.
  void Insert(TLink& link) {
    Next = link;
    Connect<&Tap::Take>(link, this);
  }
  int Count() const { return int(Seen.size()); }
};

// Looks at three button states through its data pins and fires one of its
// three outputs.
TEST(SourceMemory, FiresTheFirstSelectedButtonInPictureCameraVideoOrder) {
  struct Case {
    int picture, camera, video;
    int fired;  // -1: none
  };
  const Case cases[] = {
      {1, 0, 0, 0},
      {0, 1, 0, 1},
      {0, 0, 1, 2},
      {0, 0, 0, -1},
      // Only one button is selected at a time in the program; with more,
      // the order decides.
      {1, 1, 1, 0},
      {0, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picture << c.camera << c.video);
    TSchemeBase host;
    auto* box = host.Add<TQVMultiElementEx>(nullptr);
    box->ParentScheme = &host;
    box->SetPointCounts(source_memory::kPoints);
    probes::Answer states[3];
    probes::Recorder outputs[3];
    const int given[3] = {c.picture, c.camera, c.video};
    for (int i = 0; i < 3; ++i) {
      states[i].Value = IntegerValue(given[i]);
      Connect<&probes::Answer::Give>(box->Pins[i], &states[i]);
      Connect<&probes::Recorder::Take>(box->Outputs[i], &outputs[i]);
    }
    box->SetCreateScheme(&CreateSchemeOf<TSourceMemoryScheme>);
    EnableDispatch();
    TData click;  // the radio buttons send an empty value
    box->Input(click, source_memory::kLook);
    DisableDispatch();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(outputs[i].Calls, i == c.fired ? 1 : 0) << "output " << i;
      if (i == c.fired) {
        EXPECT_EQ(outputs[i].Last.Kind, dtEmpty);
      }
    }
  }
}

// The whole program's scheme, started as the program entry starts it, with
// message boxes and the file dialog answered by the test.
class ControlWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallKeyStateTracking();
    previous_ = SetDialogResponder([this](const TDialogRequest& r) {
      TDialogAnswer answer;
      if (r.Kind == TDialogRequest::MessageBox) {
        boxes_.push_back(r.Text);
        answer.Button = 1;  // OK
      } else {
        answer.Path = pick_;
      }
      return answer;
    });
    scheme_ = std::make_unique<TControlWindowScheme>();
    s_ = scheme_.get();
  }
  void TearDown() override {
    DisableDispatch();
    scheme_.reset();
    SetDialogResponder(previous_);
  }

  void Start() { s_->ControlForm->Start(); }
  // Selects "картинка" while nothing fires yet, so the start shows the
  // stored picture instead of starting the clip: for tests about other
  // things, which then need no video threads.
  void StartWithPicture() {
    Click(Selector()->PictureRadio);
    Start();
  }

  template <class Scheme>
  static Scheme* Inner(TQVMultiElementEx* box) {
    return static_cast<Scheme*>(box->Current->Scheme);
  }
  TOutputWindowScheme* Output() { return Inner<TOutputWindowScheme>(s_->OutputWindow); }
  TSourceSelectorScheme* Selector() { return Inner<TSourceSelectorScheme>(s_->SourceSelector); }
  QSize OutputSize() {
    TData w, h;
    s_->OutputWindow->DataOut(w, output_window::kClientWidth);
    s_->OutputWindow->DataOut(h, output_window::kClientHeight);
    return {ToInteger(w), ToInteger(h)};
  }
  static void Click(TQVWin* w) {
    QTest::mouseClick(w->Control(), Qt::LeftButton, {}, QPoint(5, w->Control()->height() / 2));
  }
  static void Type(TQVEdit* box, const char* text) {
    QWidget* line = box->Control();
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(line, text);
  }

  std::unique_ptr<TControlWindowScheme> scheme_;
  TControlWindowScheme* s_ = nullptr;
  std::vector<std::string> boxes_;
  std::string pick_;

 private:
  TDialogResponder previous_;
};

// No audio device: one error box, before the control window shows, and the
// selected source (the video) still starts.
TEST_F(ControlWindowTest, FailedAudioStartShowsOneErrorBoxAndTheVideoStillStarts) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Tap memory;
  memory.Insert(s_->SourceMemory->Outputs[source_memory::kVideoChosen]);
  bool shownAtBox = true;
  SetDialogResponder([&](const TDialogRequest& r) {
    boxes_.push_back(r.Text + "|" + r.Caption);
    shownAtBox = s_->ControlForm->Control()->isVisible();
    TDialogAnswer ok;
    ok.Button = 1;
    return ok;
  });
  Start();
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Error BASS initialization|Error"}));
  EXPECT_FALSE(shownAtBox);
  EXPECT_TRUE(s_->ControlForm->Control()->isVisible());
  EXPECT_EQ(memory.Count(), 1);
}

TEST_F(ControlWindowTest, TimerFramesAtThePeriodBoxValueAndNoneWhileSoundDrivesThem) {
  auto* timer = Inner<TFrameTimerScheme>(s_->FrameTimer);
  Tap frames;
  frames.Insert(s_->FrameTimer->Outputs[frame_timer::kFrame]);
  frames.PassOn = false;  // the triggers are counted; the frames need not run
  StartWithPicture();

  struct Step {
    const char* typed;  // into the period box; null: left as it is
    bool sound;         // the sound box checked
    int32_t period;
    bool framesArrive;
  };
  const Step steps[] = {
      {nullptr, false, 100, true},
      {"40", false, 40, true},
      {nullptr, true, 40, false},
      {nullptr, false, 40, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << (step.typed ? step.typed : "-") << " sound " << step.sound);
    if (step.typed) Type(s_->FramePeriodBox, step.typed);
    auto* sound = static_cast<QCheckBox*>(s_->SoundFramesCheck->Control());
    if (sound->isChecked() != step.sound) Click(s_->SoundFramesCheck);
    ASSERT_EQ(sound->isChecked(), step.sound);
    EXPECT_EQ(timer->FrameTicker->Interval(), step.period);
    EXPECT_TRUE(timer->FrameTicker->IsRunning());
    frames.Seen.clear();
    if (step.framesArrive) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return frames.Count() >= 3; }, 10000));
    } else {
      QTest::qWait(4 * step.period);
      EXPECT_EQ(frames.Count(), 0);
    }
  }
}

TEST_F(ControlWindowTest, KeyOneFlipsTheControlWindowsOpacity) {
  auto* keyboard = Inner<TKeyboardControlScheme>(s_->KeyboardControl);
  keyboard->KeyPollTimer->SetIntervalProperty(20);  // look often, so the test is short
  Tap flips;
  flips.Insert(s_->KeyboardControl->Outputs[keyboard_control::kAlpha]);
  StartWithPicture();
  Click(s_->SoundFramesCheck);  // no timer frames meanwhile: the test stays short
  QWidget* form = s_->ControlForm->Control();
  EXPECT_EQ(form->windowOpacity(), 1.0);

  QTest::keyPress(form, Qt::Key_1);
  std::vector<double> opacity;
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return flips.Count() >= i; }, 10000));
    opacity.push_back(form->windowOpacity());
  }
  QTest::keyRelease(form, Qt::Key_1);
  std::vector<int32_t> values;
  for (int i = 0; i < 3; ++i) values.push_back(ToInteger(flips.Seen[i]));
  EXPECT_EQ(values, (std::vector<int32_t>{255, 0, 255}));
  EXPECT_EQ(opacity, (std::vector<double>{1.0, 0.0, 1.0}));

  // Released: the polls find the key up and nothing flips any more.
  QTest::qWait(200);
  const int settled = flips.Count();
  QTest::qWait(200);
  EXPECT_EQ(flips.Count(), settled);
}

// T taps the tempo into the sound source's beat detector, Shift+T clears
// the taps (the shortcuts as the window delivers them).
TEST_F(ControlWindowTest, TheTapKeysSetAndClearTheTappedTempo) {
  StartWithPicture();
  auto press = [this](const QKeySequence& key) {
    int found = 0;
    for (QShortcut* shortcut : s_->ControlForm->Control()->findChildren<QShortcut*>())
      if (shortcut->key() == key) {
        emit shortcut->activated();
        ++found;
      }
    EXPECT_EQ(found, 1) << key.toString().toStdString();
  };
  TQVBeatDetector& beats = *Inner<TSoundBurstSourceScheme>(s_->BurstSource)->BeatDetector;
  press(QKeySequence(Qt::Key_T));
  EXPECT_FALSE(beats.Tapped());
  // A tempo a person taps (about 120 BPM; a faster one is out of the
  // tracker's range, and a block heard meanwhile would take it back), and
  // well within the 2 s after which a tap starts a new count, also on a
  // loaded machine.
  QTest::qWait(500);
  press(QKeySequence(Qt::Key_T));
  EXPECT_TRUE(beats.Tapped());
  // The tapped tempo shows beside the burst counter, microphone or not.
  TData tell;
  beats.TellTempo(tell);
  EXPECT_NE(static_cast<QLineEdit*>(s_->TempoBox->Control())->text().toStdString().find(" BPM"),
            std::string::npos);
  press(QKeySequence(Qt::SHIFT | Qt::Key_T));
  EXPECT_FALSE(beats.Tapped());
}

// A click on an empty part of the control window (its background, a
// label, the selector panel) takes the focus out of the number box that
// had it, so the '1' held for the opacity types nothing into the box.
TEST_F(ControlWindowTest, AClickOutsideTheBoxesTakesTheFocusOutOfThem) {
  StartWithPicture();
  QWidget* form = s_->ControlForm->Control();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  QWidget* box = s_->DivisionBox->Control();
  const QPoint empties[] = {{300, 300}, {630, 52}, {801, 378}};  // background, label, panel
  for (const QPoint& at : empties) {
    SCOPED_TRACE(at.x());
    QWidget* hit = form->childAt(at);
    ASSERT_FALSE(qobject_cast<QLineEdit*>(hit) || qobject_cast<QAbstractButton*>(hit));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(QApplication::focusWidget(), box);
    QTest::mouseClick(hit ? hit : form, Qt::LeftButton, {}, hit ? hit->mapFrom(form, at) : at);
    EXPECT_NE(QApplication::focusWidget(), box);
    QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : form;
    QTest::keyClick(keys, Qt::Key_1);
    EXPECT_EQ(static_cast<QLineEdit*>(box)->text().toStdString(), "6");
  }
}

// "картинка" shows the stored picture in the picture box and stops the
// camera; frames then fill the maximised output window from it. A double
// click brings the window to 300 x 300 and the next frame is cut to that.
TEST_F(ControlWindowTest, StillPictureFramesAndTheDoubleClick) {
  Tap memory[3];
  for (int i = 0; i < 3; ++i) memory[i].Insert(s_->SourceMemory->Outputs[i]);
  Start();
  EXPECT_EQ(memory[2].Count(), 1) << "the start applies the selected video";
  EXPECT_EQ(memory[0].Count() + memory[1].Count(), 0);

  // The moving pictures are most of a frame's work and not what this test
  // is about: off, so that sanitizer builds make frames quickly enough.
  Click(s_->PicturesCheck);
  auto* pictureRadio = static_cast<QRadioButton*>(Selector()->PictureRadio->Control());
  Click(Selector()->PictureRadio);
  ASSERT_TRUE(pictureRadio->isChecked());
  EXPECT_EQ(memory[0].Count(), 1);
  EXPECT_EQ(memory[1].Count(), 0);
  EXPECT_EQ(memory[2].Count(), 1);
  EXPECT_FALSE(s_->Camera->Capturing());
  EXPECT_EQ(s_->SourceView->Picture().Width(), 282);
  EXPECT_EQ(s_->SourceView->Picture().Height(), 425);
  const uint32_t viewPixel = WindowPixel(s_->SourceView->WindowHandle(), 100, 100);
  EXPECT_NE(viewPixel, 0u) << "the picture is shown in the box";

  auto* output = Output();
  ASSERT_TRUE(QTest::qWaitFor([&] { return OutputSize().width() > 300; }, 10000));
  const QSize full = OutputSize();
  const int32_t view = output->ScreenView->WindowHandle();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const TBitmap* frame = s_->FrameResize->ResultBitmap();
        return frame && frame->Width() == full.width() && frame->Height() == full.height();
      },
      10000));
  // Frames draw tiles of the picture all over the black window.
  int lit = 0;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        lit = 0;
        for (int y = 5; y < full.height(); y += full.height() / 6)
          for (int x = 5; x < full.width(); x += full.width() / 6)
            lit += WindowPixel(view, x, y) != 0;
        return lit >= 20;
      },
      15000))
      << lit;

  QTest::mouseDClick(output->ScreenView->Control(), Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(QTest::qWaitFor([&] { return OutputSize() == QSize(300, 300); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const TBitmap* frame = s_->FrameResize->ResultBitmap();
        return frame && frame->Width() == 300 && frame->Height() == 300;
      },
      10000));
  auto* mosaic = Inner<TTileMosaicScheme>(s_->Mosaic);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const TBitmap* tile = mosaic->TileCopy->ResultBitmap();
        return tile && tile->Width() == 50 && tile->Height() == 50;
      },
      10000))
      << "tiles of 300 / 6";
}

// "загрузка JPG": a picked file replaces the picture only when it decodes.
TEST_F(ControlWindowTest, PickedJpegReplacesThePictureOnlyWhenItDecodes) {
  StartWithPicture();
  ASSERT_EQ(s_->SourceView->Picture().Width(), 282);

  const std::string good = TempDir() + "good.jpg";
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(QColor(200, 40, 40));
  ASSERT_TRUE(image.save(QString::fromStdString(good), "JPG"));
  QFile goodFile(QString::fromStdString(good));
  ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
  const QByteArray goodBytes = goodFile.readAll();

  struct Case {
    const char* name;
    QByteArray bytes;  // empty: no file at all
    int width;         // the picture afterwards
  };
  const Case cases[] = {
      {"text named .jpg", QByteArray("not a picture at all"), 282},
      {"header, no picture data", goodBytes.left(goodBytes.size() / 4), 282},
      {"no such file", QByteArray(), 282},
      {"a picture", goodBytes, 40},
      {"text again keeps the new picture", QByteArray("still not a picture"), 40},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pick_ = TempDir() + "pick" + std::to_string(n++) + ".jpg";
    if (!c.bytes.isEmpty()) {
      QFile f(QString::fromStdString(pick_));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.bytes);
    }
    Click(s_->LoadJpgButton);
    EXPECT_EQ(s_->SourceView->Picture().Width(), c.width);
    TData none;
    s_->Picture->GetBitmap(none);  // what "картинка" would show next
    EXPECT_EQ(int(s_->Picture->PictureWidth()), c.width);
  }
  EXPECT_TRUE(boxes_.empty());
}

// The play steps of the video source a moment apart instead of a second.
void QuickPlaySteps(TControlWindowScheme* s) {
  auto* video = static_cast<TVideoSourceScheme*>(s->VideoSource->Current->Scheme);
  video->FirstPlayTimer->SetIntervalProperty(40);
  video->SecondPlayTimer->SetIntervalProperty(40);
}

TVideoBufferWindowScheme* BufferOf(TControlWindowScheme* s) {
  return static_cast<TVideoBufferWindowScheme*>(s->VideoBuffer->Current->Scheme);
}

// "картинка" chosen while the stored clip's delayed start is pending: the
// start does nothing, the buffer window never shows, the picture stays.
TEST_F(ControlWindowTest, PictureChosenDuringTheClipsDelayedStartStaysTheBackground) {
  QuickPlaySteps(s_);
  Tap running;
  running.Insert(s_->VideoSource->Outputs[video_source::kRunning]);
  Start();
  Click(Selector()->PictureRadio);
  const uint32_t picture = WindowPixel(s_->SourceView->WindowHandle(), 100, 100);
  QTest::qWait(400);  // well past both play steps
  EXPECT_EQ(running.Count(), 0) << "the clip's start was cancelled";
  EXPECT_FALSE(BufferOf(s_)->BufferForm->Control()->isVisible());
  EXPECT_FALSE(BufferOf(s_)->CopyTimer->IsRunning());
  EXPECT_TRUE(static_cast<QRadioButton*>(Selector()->PictureRadio->Control())->isChecked());
  EXPECT_EQ(WindowPixel(s_->SourceView->WindowHandle(), 100, 100), picture);
}

// "загрузка AVI" with the picture or the camera chosen: the picked clip
// makes "видео" the chosen source (radio button, buffer window, camera
// stopped). A cancelled pick changes nothing.
TEST_F(ControlWindowTest, PickingAClipMakesTheVideoTheChosenSource) {
  setenv("FLICKERBOX_CAMERA", "lavfi:testsrc=size=160x120:rate=10", 1);
  QuickPlaySteps(s_);
  const auto clip = ReadStoredResource("STREAM1");
  ASSERT_TRUE(clip.has_value());
  const std::string picked = TempDir() + "picked.avi";
  std::ofstream(picked, std::ios::binary)
      .write(reinterpret_cast<const char*>(clip->data()), std::streamsize(clip->size()));
  auto radio = [&](TQVRadioButton* r) {
    return static_cast<QRadioButton*>(r->Control())->isChecked();
  };
  StartWithPicture();
  Click(s_->PicturesCheck);  // the moving pictures off: quicker frames

  for (TQVRadioButton* chosen : {Selector()->PictureRadio, Selector()->CameraRadio}) {
    SCOPED_TRACE(chosen == Selector()->CameraRadio ? "camera" : "picture");
    Click(chosen);
    ASSERT_TRUE(radio(chosen));
    EXPECT_EQ(s_->Camera->Capturing(), chosen == Selector()->CameraRadio);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !BufferOf(s_)->BufferForm->Control()->isVisible(); }, 3000));

    pick_.clear();  // cancelled
    Click(s_->LoadAviButton);
    EXPECT_TRUE(radio(chosen));
    EXPECT_EQ(s_->Camera->Capturing(), chosen == Selector()->CameraRadio);

    pick_ = picked;
    Click(s_->LoadAviButton);
    EXPECT_TRUE(radio(Selector()->VideoRadio));
    EXPECT_FALSE(radio(chosen));
    EXPECT_FALSE(s_->Camera->Capturing()) << "the camera stops";
    ASSERT_TRUE(QTest::qWaitFor([&] { return BufferOf(s_)->CopyTimer->IsRunning(); }, 5000));
    EXPECT_TRUE(BufferOf(s_)->BufferForm->Control()->isVisible());
  }
  unsetenv("FLICKERBOX_CAMERA");
}

// The control window floats above the output and the video buffer window
// (the '1' key makes it see-through over them), has a fixed size and so no
// maximise box; its close box ends the program cleanly and stays.
TEST_F(ControlWindowTest, TheControlWindowStaysOnTopAtAFixedSize) {
  QWidget* control = s_->ControlForm->Control();
  const Qt::WindowFlags flags = control->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(control->minimumSize(), QSize(821, 616));
  EXPECT_EQ(control->maximumSize(), QSize(821, 616));
  EXPECT_FALSE(Output()->OutputForm->Control()->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(BufferOf(s_)->BufferForm->Control()->windowFlags() & Qt::WindowStaysOnTopHint);
}

// A picture, clip or track picked with the window's buttons that cannot be
// used: the line on stderr stays, and a box captioned with the button says
// it in the window's language, naming the file.
TEST_F(ControlWindowTest, APickThatCannotBeUsedIsSaidInABox) {
  QuickPlaySteps(s_);
  std::vector<TDialogRequest> boxes;
  SetDialogResponder([&](const TDialogRequest& r) {
    TDialogAnswer answer;
    if (r.Kind == TDialogRequest::MessageBox) {
      boxes.push_back(r);
      answer.Button = kIdOk;
    } else {
      answer.Path = pick_;
    }
    return answer;
  });
  StartWithPicture();
  ShowFailuresInWindows(true);
  struct Restore {
    ~Restore() {
      ShowFailuresInWindows(false);
      UseUiLanguage("ru");
    }
  } restore;
  pick_ = TempDir() + "words.mp3";
  std::ofstream(pick_) << "neither a picture nor a clip nor a track\n";
  struct Row {
    TQVWin* button;
    const char* caption;
    const char* ru;
    const char* en;
    const char* line;
  };
  const Row rows[] = {
      {s_->LoadJpgButton, "загрузка JPG", "Эту картинку нельзя показать.",
       "This picture cannot be shown.", "flickerbox: cannot show the picture "},
      {s_->LoadAviButton, "загрузка AVI", "Этот клип нельзя показать.",
       "This clip cannot be shown.", "flickerbox: cannot play the clip "},
      {s_->LoadMp3Button, "загрузка mp3", "Этот трек нельзя проиграть.",
       "This track cannot be played.", "flickerbox: cannot play the track "},
  };
  for (const char* language : {"ru", "en"}) {
    ASSERT_TRUE(UseUiLanguage(language));
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(language) + " " + row.caption);
      StderrCapture said;
      boxes.clear();
      Click(row.button);
      // The clip's second play step may still say its refusal while the
      // next row runs: each row looks for its own box.
      const std::string headline = std::string(language) == "en" ? row.en : row.ru;
      const TDialogRequest* box = nullptr;
      EXPECT_TRUE(QTest::qWaitFor(
          [&] {
            for (const TDialogRequest& r : boxes)
              if (r.Caption == row.caption && r.Text.rfind(headline + "\n\n", 0) == 0) box = &r;
            return box != nullptr;
          },
          10000))
          << (boxes.empty() ? "no box" : boxes[0].Caption + ": " + boxes[0].Text);
      if (!box) continue;
      EXPECT_NE(box->Text.find(pick_), std::string::npos) << box->Text;
      EXPECT_EQ(box->Style, kMbOk | kMbIconWarning);
      EXPECT_GE(said.Lines(row.line + pick_), 1) << said.Text();
    }
  }
}

}  // namespace control_window_test
