#include "app/link_beats.h"

#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cmath>

#include "elements/media/beat_detector.h"
#include "engine/win/main_form.h"
#include "platform/audio/link_session.h"
#include "schemes/control_values.h"

namespace {
constexpr int kLookMs = 100;

// The same beats: one tempo, and origins a whole number of beats apart
// (the session answers its latest beat, a new one every beat).
bool SameBeats(const TBeatGrid& a, const TBeatGrid& b) {
  if (!(a.Bpm > 0) || std::abs(a.Bpm - b.Bpm) > 1e-6) return false;
  const double beats = (a.BeatOrigin - b.BeatOrigin) * a.Bpm / 60.0;
  return std::abs(beats - std::round(beats)) < 1e-4;
}
}  // namespace

void FollowLinkSession(TControlWindowScheme& scheme, std::shared_ptr<TLinkSession> session) {
  QWidget* window = scheme.ControlForm->Control();
  TQVBeatDetector* detector = &BeatDetectorOf(scheme);
  auto given = std::make_shared<TBeatGrid>();
  auto look = [detector, session, given] {
    // A tapped tempo goes to the session; the session's grid, now at that
    // tempo, then replaces the taps' own, so every peer and the frames
    // keep one phase.
    const bool tapped = detector->Tapped();
    if (tapped && detector->Bpm() > 0) session->ProposeTempo(detector->Bpm());
    const TBeatGrid grid = session->Grid();
    if (!tapped && SameBeats(grid, *given)) return;
    *given = grid;
    detector->SetGrid(grid);
  };
  auto* timer = new QTimer(window);
  QObject::connect(timer, &QTimer::timeout, window, look);
  timer->start(kLookMs);
  look();
}
