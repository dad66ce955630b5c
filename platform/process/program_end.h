#pragma once
// Steps the platform's process-wide services (the audio engine, video
// decoders) register so that they shut down in order when the program ends:
// after the root scheme has been destroyed, before the application object
// goes away. Without this they would end in static destructors, after Qt and
// at an order nobody chose.
//
// Contract
// - AtProgramEnd: any thread, any time; a step registered twice runs twice.
// - RunProgramEndSteps: GUI thread, called once by the program entry; runs
//   the steps last-registered first and forgets them. Steps registered while
//   it runs are run too. A step must not throw.

//
// Hard end: when the GUI thread does not take a termination signal in time
// (a loop that truly hangs), the process ends from another thread without
// the orderly steps. What must not be lost even then registers here.
// - AtHardEnd: any thread; answers an id for ForgetHardEndStep (any thread).
// - RunHardEndSteps: the thread that ends the process, once; the steps run
//   in registration order while the GUI thread may be anywhere, so a step
//   may only touch what its own lock guards (removing files, finishing a
//   recording that nothing else is finishing).

#include <functional>

void AtProgramEnd(std::function<void()> step);
void RunProgramEndSteps();

int AtHardEnd(std::function<void()> step);
void ForgetHardEndStep(int id);
void RunHardEndSteps();
