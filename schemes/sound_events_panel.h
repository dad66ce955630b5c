#pragma once
// The control window's choice of the sound events that make the frames
// while "источник генерации событий кадров" is on sound: the bursts (the
// start choice), every beat, every second beat, every half beat or every
// onset, as radio buttons on a panel of their own (a group apart from the
// source selector's); and the tempo heard, a read-only box beside the burst
// counter. Its keys: T taps the tempo, Shift+T clears the taps.
//
// Threads: GUI thread. The radio buttons' Checked answer from any thread,
// which is how the recording thread reads the choice.

class QWidget;
class TClassMainForm_1FF8B90;

// Makes the title, the panel, its radio buttons and the tempo's label and
// box into the scheme's members, on `form`.
void AddSoundEventsPanel(TClassMainForm_1FF8B90& scheme, QWidget* form);

// The tap keys on the control window, each a tap (or the taps cleared) on
// the sound source's inputs.
void AddTapKeys(TClassMainForm_1FF8B90& scheme);
