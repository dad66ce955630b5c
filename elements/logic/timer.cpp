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

TQVTimer::TQVTimer() : timer_(std::make_unique<QTimer>()) {
  timer_->setInterval(EffectivePeriod(interval_));
  // Queued, so that the timeout returns to the event dispatcher at once:
  // Qt never re-activates a timer whose own timeout is still running, so a
  // direct call would make ticks during a nested event loop impossible.
  // Ticks still queued when the QTimer is freed are dropped with it.
  QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { Tick(); },
                   Qt::QueuedConnection);
}

TQVTimer::~TQVTimer() { timer_->stop(); }

void TQVTimer::SetAutoStop(int32_t ticks) {
  AutoStop = ticks;
  countdown_ = ticks;
}

void TQVTimer::SetIntervalProperty(int32_t ms) {
  if (ms == interval_) return;
  interval_ = ms;
  // QTimer restarts an active timer with the new period.
  timer_->setInterval(EffectivePeriod(ms));
}

void TQVTimer::SetEnable(int32_t enable) {
  if (enable == 0)
    timer_->stop();
  else if (!timer_->isActive())
    timer_->start();
}

void TQVTimer::Start(TData&) {
  countdown_ = AutoStop;
  if (!timer_->isActive()) timer_->start();
}

void TQVTimer::Stop(TData&) {
  timer_->stop();
  FireEmpty(OnStop);
}

void TQVTimer::SetInterval(TData& v) { SetIntervalProperty(ToInteger(v)); }

bool TQVTimer::IsRunning() const { return timer_->isActive(); }

int32_t TQVTimer::RemainingMs() const { return timer_->remainingTime(); }

void TQVTimer::Tick() {
  // A tick queued before the timer was stopped belongs to no running timer.
  if (!timer_->isActive()) return;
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
    } else if (!timer_->isActive()) {
      // Stopped from behind OnTimer: ticks that were waiting are dropped, as
      // they are when the countdown ends.
      nesting_ = 0;
    }
    if (nesting_ > 0) --nesting_;
  } while (nesting_ != 0);
}
