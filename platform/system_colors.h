#pragma once
// Windows system colours (0xFF0000nn) turned into plain 0x00BBGGRR colours.

#include <cstdint>

// A colour with a high byte other than 0xFF is returned with its high byte
// cleared. 0xFF0000nn is system colour nn: taken from the application
// palette's matching role while a QGuiApplication exists, else from the
// classic Windows defaults; an unknown index (anything past 30, or any
// other low bits set, such as the invalid colour 0xFFFFFFFF) gives black.
//
// Threads: any. On the GUI thread the palette is read and the answers are
// cached; other threads answer from that cache (or the defaults when the
// GUI thread has never asked), so this never calls into Qt's GUI objects
// off the GUI thread and is safe while holding a surface lock.
uint32_t ResolveColor(uint32_t color);

// Reads the application palette again on the next GUI-thread call (after a
// palette change).
void InvalidateSystemColors();
