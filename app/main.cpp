// Flickerbox: "/iq" shows who made it; anything else runs the visualiser,
// with what the options (--help) add to it.
#include "app/flickerbox_main.h"

int main(int argc, char** argv) { return RunFlickerbox(argc, argv); }
