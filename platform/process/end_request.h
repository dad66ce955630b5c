#pragma once
// The program has been asked to end (a termination signal came). Work that
// can run long on the GUI thread between two turns of the event loop - a
// loop of many steps - asks this between its steps and stops early, so that
// the end never waits behind it. Nothing else changes meaning: the close
// chain still fires, in full, once the loop takes the request.
//
// Contract
// - RequestProgramEnd: any thread, and async-signal-safe (lock-free atomic
//   stores only); the first request's signal is kept.
// - ProgramEndRequested / ProgramEndSignal: any thread.
// - ClearProgramEndRequest: by the program entry when an application
//   starts (tests start several in one process).

void RequestProgramEnd(int signal) noexcept;
bool ProgramEndRequested() noexcept;
// The signal of the first request, 0 when none came (or it came without one).
int ProgramEndSignal() noexcept;
void ClearProgramEndRequest() noexcept;
