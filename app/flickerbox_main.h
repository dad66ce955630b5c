#pragma once
// The whole program behind main(): the options, then the visualiser with
// what they add. Answers the process exit status: 2 for a command line that
// cannot be followed (one line on stderr says why), otherwise RunProgram's.

int RunFlickerbox(int argc, char** argv);
