#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "engine/container.h"
#include "engine/text_utils.h"
#include "engine/win/main_form.h"
#include "engine/win/program.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/key_state.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/surface.h"
#include "tests/support/test_support.h"

namespace {

// Shared by all recorders, so the order of entries shows the order between forms and controls as
// well as within one.
std::vector<std::string> gEvents;

// Logs what reaches it, tagged with a name.
struct Recorder : TElement {
  explicit Recorder(std::string n) : name(std::move(n)) {}
  // An empty value leaves the bare name, so a form's create, show and close entries look alike and
  // only their position and number tell them apart.
  void Receive(TData& v) { gEvents.push_back(name + (v.Kind == dtEmpty ? "" : " " + ToText(v))); }
  // Rewrites the value it gets to the integer 0 (zeroes a previewed key).
  void Zero(TData& v) {
    // Logged before the overwrite, so the log keeps the key that arrived and not the 0 that goes
    // back.
    gEvents.push_back(name + " " + ToText(v));
    MakeInteger(v, 0);
  }
  // Leaves no log entry. The pin's caller reads the reply from the same value: with CloseVeto 1
  // refuses the close and 0 lets it happen.
  void Answer(TData& v) { MakeInteger(v, answer); }
  std::string name;
  int answer = 0;
};

// An edit box as the simplest window element with a focusable control.
class EditElement : public TQVWin {
 public:
  explicit EditElement(QWidget* parent) : TQVWin(parent) { SetControl(new QLineEdit(parent)); }
};

// Two forms, the second a child form, with recorders on their outputs.
class TwoForms : public TSchemeBase {
 public:
  TwoForms() {
    Main = Add<TQVMainForm>(nullptr);
    Main->SetCaption("main");
    Main->Width = 300;
    Main->Height = 200;
    Main->Init();
    // The child is built on the main form's widget, so the main form has to be created first; this
    // also fixes the creation order that the start test expects.
    Child = Add<TQVMainForm>(Main->Control());
    Child->SetCaption("child");
    Child->Init();
    Log = Add<Recorder>("main");
    ChildLog = Add<Recorder>("child");
    // OnClose is recorded for the main form alone, so closing the child adds nothing to the log.
    Connect<&Recorder::Receive>(Main->OnCreate, Log);
    Connect<&Recorder::Receive>(Main->OnShow, Log);
    Connect<&Recorder::Receive>(Main->OnClose, Log);
    Connect<&Recorder::Receive>(Child->OnCreate, ChildLog);
    Connect<&Recorder::Receive>(Child->OnShow, ChildLog);
  }
  TQVMainForm* Main;
  TQVMainForm* Child;
  Recorder* Log;
  Recorder* ChildLog;
};

// The schemes are locals of the test bodies, so they are already destroyed when TearDown runs.
class Forms : public testing::Test {
 protected:
  void SetUp() override {
    gEvents.clear();
    SetStartHandlersRan(false);
  }
  void TearDown() override {
    DisableDispatch();
    SetStartHandlersRan(false);
    // The responder set in ProgramEntry refers to a local vector of that test, so it must not stay
    // installed after it.
    SetDialogResponder({});
  }
};

TEST_F(Forms, StartHandlersRunInCreationOrderAndShowAfterOnCreate) {
  TwoForms scheme;
  scheme.Child->Visible = false;  // like the video buffer window
  FireEmpty(scheme.Main->OnCreate);
  EXPECT_TRUE(gEvents.empty()) << "nothing fires before Start";
  EXPECT_FALSE(scheme.Main->Control()->isVisible());

  scheme.Main->Start();
  // The main form gives two entries, its create and its show. The hidden child gives one, because
  // its OnCreate still fires but no show follows.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"main", "main", "child"}))
      << "OnCreate, then the show, of each form in creation order";
  EXPECT_TRUE(scheme.Main->Control()->isVisible());
  EXPECT_FALSE(scheme.Child->Control()->isVisible());
}

TEST_F(Forms, CloseVetoThenAcceptedCloseSilencesEverything) {
  TwoForms scheme;
  Recorder* veto = scheme.Add<Recorder>("veto");
  veto->answer = 1;
  Connect<&Recorder::Answer>(scheme.Main->CloseVeto, veto);
  scheme.Main->Start();
  // Drops the entries of the start, so that whatever is logged from here on belongs to the close.
  gEvents.clear();

  // A refused close has no side effects: OnClose does not fire and dispatch stays on, so the same
  // form can be asked again below.
  EXPECT_FALSE(scheme.Main->RequestClose());
  EXPECT_TRUE(gEvents.empty());
  EXPECT_TRUE(DispatchEnabled());

  veto->answer = 0;
  EXPECT_TRUE(scheme.Main->RequestClose());
  EXPECT_EQ(gEvents, std::vector<std::string>{"main"}) << "OnClose once";
  EXPECT_FALSE(DispatchEnabled());
  FireEmpty(scheme.Main->OnCreate);
  EXPECT_EQ(gEvents.size(), 1u) << "no output fires after the close";
}

TEST_F(Forms, ClosingAChildFormOnlyHidesIt) {
  TwoForms scheme;
  scheme.Main->Start();
  ASSERT_TRUE(scheme.Child->Control()->isVisible());
  // Goes through Qt's own close and not RequestClose, the way a click on the window's close box
  // arrives.
  scheme.Child->Control()->close();
  EXPECT_FALSE(scheme.Child->Control()->isVisible());
  EXPECT_TRUE(DispatchEnabled()) << "the program goes on";

  // The closed form is only hidden and its widget still exists, so a true value brings it back.
  TData show = IntegerValue(1);
  scheme.Child->SetVisible(show);
  EXPECT_TRUE(scheme.Child->Control()->isVisible());
}

TEST_F(Forms, OpacityStateAndPlacement) {
  TwoForms scheme;
  TQVMainForm* form = scheme.Child;
  QWidget* w = form->Control();
  TData v = IntegerValue(0);
  form->SetAlphaBlend(v);
  EXPECT_DOUBLE_EQ(w->windowOpacity(), 1.0) << "0 equals the remembered opacity: nothing happens";
  v = IntegerValue(128);
  form->SetAlphaBlend(v);
  // 128 / 255 is about 0.502. The tolerance of 0.01 allows for an opacity kept in steps of 1 /
  // 255, about 0.004.
  EXPECT_NEAR(w->windowOpacity(), 128 / 255.0, 0.01);
  v = IntegerValue(255);
  form->SetAlphaBlend(v);
  EXPECT_DOUBLE_EQ(w->windowOpacity(), 1.0);

  // Set before Start because the state is applied when the form is first shown.
  form->WindowState = 2;
  scheme.Main->Start();
  EXPECT_TRUE(w->windowState() & Qt::WindowMaximized) << "maximised at the first show";

  QWidget* main = scheme.Main->Control();
  scheme.Main->CentreOnScreen();
  const TScreenSize screen = PrimaryScreenSize();
  // Integer division here too: an odd remainder loses its half pixel.
  EXPECT_EQ(main->x(), (screen.Width - main->width()) / 2);
  EXPECT_EQ(main->y(), (screen.Height - main->height()) / 2);
}

TEST_F(Forms, CornerPlacementKeepsTheWholeFrameInTheWorkArea) {
  const TScreenArea area = PrimaryScreenWorkArea();
  ASSERT_GT(area.Width, 300);
  struct Case {
    TQVMainForm::TPlacement placement;
    int border;  // 0 frameless, 1 a title bar
    int width, height;
    int x, y;
  };
  const int right = area.Left + area.Width, bottom = area.Top + area.Height;
  const Case cases[] = {
      // A titled form keeps room for its frame; a frameless one goes into
      // the corner itself.
      {TQVMainForm::TPlacement::BottomRightOfScreen, 1, 200, 100, right - 200 - 8,
       bottom - 100 - 48},
      {TQVMainForm::TPlacement::BottomRightOfScreen, 0, 200, 100, right - 200, bottom - 100},
      {TQVMainForm::TPlacement::BottomLeftOfScreen, 0, 200, 100, area.Left, bottom - 100},
      // Larger than the area: its top left corner, never off the screen.
      {TQVMainForm::TPlacement::BottomRightOfScreen, 1, area.Width + 50, area.Height + 50,
       area.Left, area.Top},
  };
  for (const Case& c : cases) {
    TSchemeBase scheme;
    TQVMainForm* form = scheme.Add<TQVMainForm>(nullptr);
    form->Width = c.width;
    form->Height = c.height;
    form->SetBorderStyle(c.border);
    form->Placement = c.placement;
    form->Init();
    EXPECT_EQ(form->Control()->pos(), QPoint(c.x, c.y)) << c.width << "x" << c.height;
  }
}

TEST_F(Forms, KeyPreviewZeroingAKeyStopsTheControl) {
  TwoForms scheme;
  auto* edit = scheme.Add<EditElement>(scheme.Main->Control());
  edit->Init();
  Recorder* form = scheme.Add<Recorder>("form");
  Recorder* box = scheme.Add<Recorder>("box");
  Connect<&Recorder::Zero>(scheme.Main->OnKeyDown, form);
  Connect<&Recorder::Receive>(edit->OnKeyDown, box);
  Connect<&Recorder::Receive>(edit->OnKeyChar, box);
  scheme.Main->Start();
  gEvents.clear();

  auto* line = static_cast<QLineEdit*>(edit->Control());
  line->setFocus();
  QTest::keyClick(line, Qt::Key_A);
  EXPECT_EQ(gEvents, std::vector<std::string>{"form 65"})
      << "the form saw the key first and zeroed it";
  EXPECT_EQ(line->text(), "") << "and the control never got it";

  Connect<&Recorder::Receive>(scheme.Main->OnKeyDown, form);
  Connect<&Recorder::Receive>(scheme.Main->OnKeyChar, form);
  gEvents.clear();
  QTest::keyClick(line, Qt::Key_B);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"form 66", "box 66", "form b", "box b"}))
      << "the form sees the key and then the character first";
  EXPECT_EQ(line->text(), "b");

  Connect<&Recorder::Zero>(scheme.Main->OnKeyChar, form);
  gEvents.clear();
  QTest::keyClick(line, Qt::Key_C);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"form 67", "box 67", "form c"}));
  EXPECT_EQ(line->text(), "b") << "a character the form zeroes never reaches the box";
}

TEST_F(Forms, SizeChangesGoThroughTheAdjustPins) {
  TwoForms scheme;
  Recorder* keep = scheme.Add<Recorder>("keep");
  scheme.Main->Start();
  QWidget* w = scheme.Main->Control();
  TData v = IntegerValue(250);
  scheme.Main->SetHeight(v);
  EXPECT_EQ(w->height(), 250) << "unconnected: the proposal stands";

  // The proposed 400 is 150 more than the present 250. The recorder's default answer of 0 replaces
  // that change, so the height stays.
  Connect<&Recorder::Answer>(scheme.Main->HeightAdjust, keep);  // answers a change of 0
  v = IntegerValue(400);
  scheme.Main->SetHeight(v);
  EXPECT_EQ(w->height(), 250);

  TData h;
  scheme.Main->ActualHeight(h);
  EXPECT_EQ(h.IntValue, 250);
}

TEST_F(Forms, FormSurfaceRoundTripByHandle) {
  TwoForms scheme;
  TData handle;
  scheme.Child->Handle(handle);
  ASSERT_NE(handle.IntValue, 0);
  // Hidden, then shown: drawing and reading behave the same.
  for (bool shown : {false, true}) {
    if (shown) scheme.Main->Start();
    ASSERT_TRUE(WithSurface(handle.IntValue,
                            [](TBitmap& b) { b.FillRect(MakeRect(1, 1, 3, 3), 0x123456); }));
    EXPECT_EQ(WindowPixel(handle.IntValue, 2, 2), 0x123456u);
    EXPECT_EQ(WindowPixel(handle.IntValue, -1, 2), kInvalidColor);
  }
}

TEST_F(Forms, PositionStoresSaveOnCloseAndLoadAtFirstShow) {
  SetProgramDirectory(TempDir());
  for (const char* key : {"app.ini\\main", "MyTool\\main"}) {
    {
      // The inner block destroys the first scheme before the second is built, so the position can
      // only come from the store.
      TwoForms scheme;
      scheme.Child->PositionKey = key;
      scheme.Main->Start();
      // Moved after Start, since the first show is when a stored position is loaded and would
      // override an earlier one.
      scheme.Child->Control()->setGeometry(30, 40, 120, 90);
      scheme.Child->RequestClose();
    }
    TwoForms again;
    again.Child->PositionKey = key;
    again.Main->Start();
    EXPECT_EQ(again.Child->Control()->geometry(), QRect(30, 40, 120, 90)) << key;
  }
  // For the first key the part before the backslash is the file in the program directory and the
  // part after it the section, hence main/Width with the width 120 set above.
  QSettings ini(QString::fromStdString(TempDir() + "app.ini"), QSettings::IniFormat);
  EXPECT_EQ(ini.value("main/Width").toString(), "120");
}

TEST_F(Forms, BorderStylesMapToWindowFlags) {
  TwoForms scheme;
  QWidget* w = scheme.Main->Control();
  scheme.Main->SetBorderStyle(0);
  EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
  scheme.Main->SetBorderStyle(1);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowTitleHint);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
  // The close box is asked for: openbox draws it whatever the hints say,
  // and a close ends the program cleanly, so every desktop shows it.
  EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
  // An ignored style leaves the flags of style 1 in place, so the minimise button is still there.
  scheme.Main->SetBorderStyle(12);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint) << "above 9 is ignored";
}

// Passed to RunProgram as the scheme's builder. The timer is queued during the build but fires
// only in the event loop, by which time the main form can be looked up.
std::unique_ptr<TSchemeBase> BuildTwoForms() {
  auto scheme = std::make_unique<TwoForms>();
  // End the loop as soon as it runs, the way the window manager's close would.
  QTimer::singleShot(0, [] { TQVMainForm::MainForm()->RequestClose(); });
  return scheme;
}

TEST_F(Forms, ProgramEntry) {
  std::vector<TDialogRequest> asked;
  SetDialogResponder([&](const TDialogRequest& r) {
    asked.push_back(r);
    return TDialogAnswer{kIdOk, {}};
  });
  char name[] = "flickerbox";
  char iq[] = "/iq";
  char IQ[] = "/IQ";
  // Laid out like the arguments of main: two entries counted, then a closing null.
  char* withIq[] = {name, iq, nullptr};
  EXPECT_EQ(RunProgram(2, withIq, &BuildTwoForms), 0);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Text, "Сделано в Qorvel.");
  EXPECT_EQ(asked[0].Caption, "Qorvel Info");
  EXPECT_TRUE(gEvents.empty()) << "nothing else was built";

  // The switch is case-sensitive. In upper case it brings no second dialog, and the program builds
  // its scheme and runs.
  char* withUpperIq[] = {name, IQ, nullptr};
  EXPECT_EQ(RunProgram(2, withUpperIq, &BuildTwoForms), 0);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(gEvents.front(), "main") << "started normally";
  EXPECT_EQ(gEvents.back(), "main") << "and closed: OnClose";
  EXPECT_EQ(TQVMainForm::MainForm(), nullptr) << "the scheme was destroyed";
}

}  // namespace
