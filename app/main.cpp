// Flickerbox: "/iq" shows who made it; anything else runs the visualiser.
#include "engine/win/program.h"
#include "schemes/control_window_scheme.h"

int main(int argc, char** argv) { return RunProgram(argc, argv, &BuildControlWindowScheme); }
