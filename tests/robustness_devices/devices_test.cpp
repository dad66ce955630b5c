// The whole program's scheme started without the devices it would like:
// no audio output, no microphone, no camera, a device node that is not a
// camera, a camera that stops sending. Each gives its one clear outcome (an
// error box, or a camera picture that simply does not come) and the rest
// goes on: timer frames keep arriving, and the other sources still show.

#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTest>

#include <cstdlib>
#include <string>
#include <vector>

#include "elements/controls/check_box.h"
#include "elements/controls/radio_button.h"
#include "elements/imaging/image.h"
#include "elements/media/web_cam.h"
#include "engine/container.h"
#include "engine/win/main_form.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/key_state.h"
#include "platform/desktop/surface.h"
#include "schemes/control_window_scheme.h"
#include "schemes/frame_timer_scheme.h"
#include "schemes/source_selector_scheme.h"
#include "tests/support/test_support.h"

namespace devices_test {

// Counts what passes a link and passes it on unchanged.
struct Counter {
  int Seen = 0;
  TLink Next;
  void Take(TData& v) {
    ++Seen;
    FireEvent(Next, v);
  }
  void Insert(TLink& link) {
    Next = link;
    Connect<&Counter::Take>(link, this);
  }
};

class DevicesTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallKeyStateTracking();
    previous_ = SetDialogResponder([this](const TDialogRequest& r) {
      if (r.Kind == TDialogRequest::MessageBox) boxes_.push_back(r.Caption + ": " + r.Text);
      TDialogAnswer answer;
      answer.Button = 1;  // OK
      return answer;
    });
    scheme_ = std::make_unique<TControlWindowScheme>();
    s_ = scheme_.get();
    frames_.Insert(s_->FrameTimer->Outputs[frame_timer::kFrame]);
    // The two moving pictures off: they are most of a frame's work.
    QWidget* pictures = s_->PicturesCheck->Control();
    QTest::mouseClick(pictures, Qt::LeftButton, {}, QPoint(5, pictures->height() / 2));
  }
  void TearDown() override {
    DisableDispatch();
    scheme_.reset();
    SetDialogResponder(previous_);
  }

  TSourceSelectorScheme* Selector() {
    return static_cast<TSourceSelectorScheme*>(s_->SourceSelector->Current->Scheme);
  }
  static void Choose(TQVRadioButton* radio) {
    QWidget* w = radio->Control();
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
    ASSERT_TRUE(static_cast<QRadioButton*>(w)->isChecked());
  }
  // Two more timer frames go all the way through the frame road (slowly
  // under the sanitizers, on a busy machine).
  void ExpectFramesGoOn() {
    const int before = frames_.Seen;
    EXPECT_TRUE(QTest::qWaitFor([&] { return frames_.Seen >= before + 2; }, 15000))
        << "frames stopped at " << frames_.Seen;
  }
  // The stored picture comes back in the picture box.
  void ExpectPictureShows() {
    Choose(Selector()->PictureRadio);
    EXPECT_EQ(s_->SourceView->Picture().Width(), 282);
    EXPECT_EQ(s_->SourceView->Picture().Height(), 425);
    EXPECT_FALSE(s_->Camera->Capturing());
  }

  std::unique_ptr<TControlWindowScheme> scheme_;
  TControlWindowScheme* s_ = nullptr;
  std::vector<std::string> boxes_;
  Counter frames_;

 private:
  TDialogResponder previous_;
};

// One missing audio device per case (the audio engine keeps the driver it
// first started with, and every case runs in a process of its own).
struct AudioRow {
  const char* what;
  const char* driver;
  const char* microphone;  // SDL_DISKAUDIOFILEIN; null: as the harness set it
  const char* box;         // null: no box
};
void PrintTo(const AudioRow& row, std::ostream* os) { *os << row.what; }

class AudioDeviceTest : public DevicesTest, public testing::WithParamInterface<AudioRow> {};

// Its one box at the start (SDL's dummy driver plays into nothing and
// records silence: no box), then the clip and the timer frames run as usual;
// checking "frames from sound" (with no microphone, or one that never
// bursts) and unchecking it again stops nothing for good.
TEST_P(AudioDeviceTest, ShowsItsBoxAndTheFramesGoOn) {
  const AudioRow& row = GetParam();
  setenv("SDL_AUDIODRIVER", row.driver, 1);
  if (row.microphone) setenv("SDL_DISKAUDIOFILEIN", row.microphone, 1);
  s_->ControlForm->Start();
  std::vector<std::string> box;
  if (row.box) box.push_back(std::string("Error: ") + row.box);
  EXPECT_EQ(boxes_, box);
  EXPECT_TRUE(s_->ControlForm->Control()->isVisible());
  ExpectFramesGoOn();
  QWidget* sound = s_->SoundFramesCheck->Control();
  QTest::mouseClick(sound, Qt::LeftButton, {}, QPoint(5, sound->height() / 2));
  QTest::qWait(100);
  QTest::mouseClick(sound, Qt::LeftButton, {}, QPoint(5, sound->height() / 2));
  ExpectFramesGoOn();
  ExpectPictureShows();
  EXPECT_EQ(boxes_, box) << "no further box";
}

INSTANTIATE_TEST_SUITE_P(Missing, AudioDeviceTest,
                         testing::Values(AudioRow{"NoAudioDriver", "no-such-driver", nullptr,
                                                  "Error BASS initialization"},
                                         AudioRow{"DummyDriver", "dummy", nullptr, nullptr},
                                         AudioRow{"UnreadableMicrophone", "disk",
                                                  "/nonexistent/mic.raw", "InitRecord failed!"}),
                         [](const testing::TestParamInfo<AudioRow>& info) {
                           return std::string(info.param.what);
                         });

struct CameraRow {
  const char* what;
  const char* camera;  // FLICKERBOX_CAMERA
  bool pictureComes;   // the camera's picture reaches the picture box
};
void PrintTo(const CameraRow& row, std::ostream* os) { *os << row.what; }

class CameraTest : public DevicesTest, public testing::WithParamInterface<CameraRow> {};

// "камера" with each kind of camera: a working one shows its picture; one
// that is not there, a node that is not a camera and one that stops
// sending simply show no (more) camera picture, with no box: the timer
// frames go on, and the stored picture can be chosen again.
TEST_P(CameraTest, ChosenCameraNeverStopsTheProgram) {
  const CameraRow& row = GetParam();
  setenv("FLICKERBOX_CAMERA", row.camera, 1);
  Choose(Selector()->PictureRadio);  // start on the picture: no clip threads
  s_->ControlForm->Start();
  ExpectPictureShows();
  // The camera draws over the picture box; without a camera picture the
  // stored picture stays.
  const int32_t view = s_->SourceView->WindowHandle();
  const uint32_t stored = WindowPixel(view, 60, 60);
  Choose(Selector()->CameraRadio);
  EXPECT_TRUE(s_->Camera->Capturing());
  // A picture that comes is waited for generously; one that must not come
  // is looked for during two seconds.
  const bool drawn = QTest::qWaitFor([&] { return WindowPixel(view, 60, 60) != stored; },
                                     row.pictureComes ? 30000 : 2000);
  EXPECT_EQ(drawn, row.pictureComes);
  ExpectFramesGoOn();
  QTest::qWait(700);  // the ended camera has ended by now
  ExpectFramesGoOn();
  ExpectPictureShows();
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CameraTest,
    testing::Values(CameraRow{"Working", "lavfi:testsrc=size=320x240:rate=30", true},
                    CameraRow{"NotThere", "v4l2:/dev/video-not-there", false},
                    CameraRow{"NodeThatIsNotACamera", "v4l2:/dev/null", false},
                    CameraRow{"NotAnInputDevice", "mp4:/dev/null", false},
                    CameraRow{"EndsAfterHalfASecond",
                              "lavfi:testsrc=size=320x240:rate=30:duration=0.5", true}),
    [](const testing::TestParamInfo<CameraRow>& info) { return std::string(info.param.what); });

}  // namespace devices_test
