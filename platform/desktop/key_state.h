#pragma once
// Key state and Windows virtual-key codes.
//
// Elements speak Windows virtual-key codes (0x31 is the '1' key, 0x0D
// Return, 0x25..0x28 the arrows, 0x70.. F1..). IsKeyDown answers "is the key
// down as of the latest key message the application received", tracked by an
// application-wide event filter from key presses and releases delivered to
// any of the application's windows.
//
// Contract
// - InstallKeyStateTracking: GUI thread, after the QApplication exists; the
//   program entry calls it once (more calls do nothing). Without it every
//   key reads as up.
// - IsKeyDown: any thread, lock-free.
// - A key still held when the application loses focus to another program
//   would never see its release; all keys read as up once the application
//   becomes inactive.
// - Codes that have no mapping answer 0 (VirtualKeyFromQt) or Qt::Key_unknown
//   (QtKeyFromVirtualKey); IsKeyDown of an unknown or out-of-range code is
//   false.

// Installs the application-wide key tracking.
void InstallKeyStateTracking();

// True when the key with this virtual-key code is down. The generic
// modifier codes 0x10 (Shift), 0x11 (Control), 0x12 (Alt) are down when
// either of their left/right keys is.
bool IsKeyDown(int virtualKey);

// The virtual-key code of a Qt key (Qt::Key), 0 when there is none. Digits,
// '*', '+', '-', '.', '/' typed on the keypad (Qt::KeypadModifier) are the
// numeric-keypad codes 0x60..0x6F. Shifted symbols of a US layout map to
// their key ('!' is 0x31), as Windows reports the key, not the character.
int VirtualKeyFromQt(int qtKey, bool keypad = false);

// The Qt key (Qt::Key) for a virtual-key code: the unshifted one, keypad
// codes give the plain digit or operator key. Qt::Key_unknown when none.
int QtKeyFromVirtualKey(int virtualKey);
