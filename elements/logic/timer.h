#pragma once
// TQVTimer: periodic ticks on the GUI thread, optionally stopping itself
// after a number of ticks.
//
// Threads: construct, use and destroy it on the GUI thread only; ticks come
// through that thread's event loop. Destroying the element stops the timer,
// and ticks still queued for it are dropped. Destroying it from behind its
// own OnTimer or OnStop is a bug: the tick still runs on it afterwards.
//
// Clock: a timer made while the render clock runs (render_clock.h) ticks on
// that clock instead of the wall clock, one period after another, fired by
// the render as it moves the clock.
//
// Nesting: when something behind OnTimer runs a nested event loop, ticks can
// arrive while OnTimer is still running. With QueueTicks false they are
// dropped; with QueueTicks true each is handled, one after another, right
// after the running one and before the outer tick returns.

#include <cstdint>
#include <memory>

#include "engine/element.h"
#include "engine/link.h"
#include "platform/process/render_clock.h"

class QTimer;

class TQVTimer : public TElement {
 public:
  // Starts disabled with a period of 1000 ms.
  TQVTimer();
  ~TQVTimer() override;

  // Reload value of the countdown: the timer stops itself after this many
  // ticks per Start; 0 means never.
  int32_t AutoStop = 0;
  bool QueueTicks = false;
  TLink OnTimer;
  TLink OnStop;

  // --- Properties
  // Stores the value as AutoStop and as the current countdown.
  void SetAutoStop(int32_t ticks);
  // The `Interval` property: the period in milliseconds. A new value
  // restarts a running timer's period at once; the same value changes
  // nothing. Periods below 10 ms run at 10 ms and negative ones at the
  // longest period there is (about 24.8 days), as the system timer does.
  void SetIntervalProperty(int32_t ms);
  // The `Enable` property: 0 disables, anything else enables the timer,
  // without touching the countdown or firing anything. Enabling a running
  // timer keeps its period.
  void SetEnable(int32_t enable);
  // Keeps each tick within a millisecond of its time, whatever the period
  // (for a pace a person sees, such as frames). Without it the system may
  // move a tick of a period over 20 ms by up to 5 % to serve several
  // timers with one wake-up. No effect on the render clock.
  void SetPrecise(bool precise);

  // --- Points
  // Reloads the countdown and enables the timer; a running timer keeps its
  // period and nothing is fired.
  void Start(TData& v);
  // Disables the timer and fires OnStop, also when it was not running.
  void Stop(TData& v);
  // Applies ToInteger(v) (not consuming v) as the Interval property does.
  void SetInterval(TData& v);

  // --- State, for diagnostics and tests
  bool IsRunning() const;
  int32_t Interval() const { return interval_; }
  // Milliseconds left in the current period; -1 when not running.
  int32_t RemainingMs() const;
  // Ticks being handled or waiting; 0 when idle.
  int32_t Nesting() const { return nesting_; }

 private:
  void Tick();
  // The period's clock: a QTimer, or the render clock's events.
  bool Active() const;
  void StartPeriod();
  void StopPeriod();
  // Render clock: schedules the tick one period after `fromUs`.
  void ScheduleTick(int64_t fromUs);

  int32_t nesting_ = 0;
  // Null on the render clock.
  std::unique_ptr<QTimer> timer_;
  render_clock::TEventId tickEvent_ = 0;
  int64_t tickDueUs_ = 0;
  int32_t countdown_ = 0;
  int32_t interval_ = 1000;
};
