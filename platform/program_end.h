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

#include <functional>

void AtProgramEnd(std::function<void()> step);
void RunProgramEndSteps();
