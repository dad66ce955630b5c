#pragma once
// Windows system colours (0xFF0000nn) turned into plain 0x00BBGGRR colours.

#include <cstdint>

// A colour with bit 31 clear is returned with its high byte cleared. One
// with bit 31 set (0xFF0000nn) is system colour nn, the low byte: taken from
// the application palette's matching role while a QGuiApplication exists,
// else from the classic Windows defaults. An index past 30 gives black, so
// the invalid colour 0xFFFFFFFF resolves to black.
//
// Threads: any. On the GUI thread the palette is read and the answers are
// cached; other threads answer from that cache (or the defaults when the
// GUI thread has never asked), so this never calls into Qt's GUI objects
// off the GUI thread and is safe while holding a surface lock.
uint32_t ResolveColor(uint32_t color);

class QColor;
// A Qt colour as 0x00BBGGRR. Any thread (it only reads the value).
uint32_t ColorRefFromQColor(const QColor& color);

// Reads the application palette again on the next GUI-thread call (after a
// palette change).
void InvalidateSystemColors();
