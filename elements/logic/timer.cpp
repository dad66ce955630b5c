#include "elements/logic/timer.h"

#include <QTimer>

#include <climits>

namespace {
// The system timer's rule: periods below 10 ms run at 10 ms, negative ones
// (huge as unsigned) at the longest period there is.
int EffectivePeriod(int32_t ms) {
  if (ms < 0) return INT_MAX;
  return ms < 10 ? 10 : ms;
}
}  // namespace

TQVTimer::TQVTimer() {
  if (render_clock::Running()) return;
  timer_ = std::make_unique<QTimer>();
  timer_->setInterval(EffectivePeriod(interval_));
  // Queued, so that the timeout returns to the event dispatcher at once:
  // Qt never re-activates a timer whose own timeout is still running, so a
  // direct call would make ticks during a nested event loop impossible.
  // Ticks still queued when the QTimer is freed are dropped with it.
  QObject::connect(
      timer_.get(), &QTimer::timeout, timer_.get(), [this] { Tick(); }, Qt::QueuedConnection);
}

TQVTimer::~TQVTimer() { StopPeriod(); }

bool TQVTimer::Active() const { return timer_ ? timer_->isActive() : tickEvent_ != 0; }

void TQVTimer::StartPeriod() {
  if (timer_) timer_->start();
  else ScheduleTick(render_clock::NowUs());
}

void TQVTimer::StopPeriod() {
  if (timer_) {
    timer_->stop();
  } else if (tickEvent_ != 0) {
    render_clock::Cancel(tickEvent_);
    tickEvent_ = 0;
  }
}

void TQVTimer::ScheduleTick(int64_t fromUs) {
  if (tickEvent_ != 0) render_clock::Cancel(tickEvent_);
  tickDueUs_ = fromUs + int64_t(EffectivePeriod(interval_)) * 1000;
  tickEvent_ = render_clock::At(tickDueUs_, [this] {
    // The next period is counted from this tick's time, as a system timer
    // keeps its rhythm; a Stop behind OnTimer cancels it again.
    tickEvent_ = 0;
    ScheduleTick(tickDueUs_);
    Tick();
  });
}

void TQVTimer::SetAutoStop(int32_t ticks) {
  AutoStop = ticks;
  countdown_ = ticks;
}

void TQVTimer::SetIntervalProperty(int32_t ms) {
  if (ms == interval_) return;
  interval_ = ms;
  // A running timer restarts its period with the new length.
  if (timer_) timer_->setInterval(EffectivePeriod(ms));
  else if (tickEvent_ != 0) ScheduleTick(render_clock::NowUs());
}

void TQVTimer::SetPrecise(bool precise) {
  if (timer_) timer_->setTimerType(precise ? Qt::PreciseTimer : Qt::CoarseTimer);
}

void TQVTimer::SetEnable(int32_t enable) {
  if (enable == 0) StopPeriod();
  else if (!Active()) StartPeriod();
}

void TQVTimer::Start(TData&) {
  countdown_ = AutoStop;
  if (!Active()) StartPeriod();
}

void TQVTimer::Stop(TData&) {
  StopPeriod();
  FireEmpty(OnStop);
}

void TQVTimer::SetInterval(TData& v) { SetIntervalProperty(ToInteger(v)); }

bool TQVTimer::IsRunning() const { return Active(); }

int32_t TQVTimer::RemainingMs() const {
  if (timer_) return timer_->remainingTime();
  if (tickEvent_ == 0) return -1;
  return int32_t((tickDueUs_ - render_clock::NowUs() + 999) / 1000);
}

void TQVTimer::Tick() {
  // A tick queued before the timer was stopped belongs to no running timer.
  if (!Active()) return;
  ++nesting_;
  if (nesting_ > 1) {
    if (!QueueTicks) --nesting_;
    return;
  }
  do {
    if (countdown_ >= 0) --countdown_;
    const bool last = countdown_ == 0;
    FireEmpty(OnTimer);
    if (last) {
      nesting_ = 0;
      TData none;
      Stop(none);
    } else if (!Active()) {
      // Stopped from behind OnTimer: ticks that were waiting are dropped, as
      // they are when the countdown ends.
      nesting_ = 0;
    }
    if (nesting_ > 0) --nesting_;
  } while (nesting_ != 0);
}
