#pragma once
// The media stored inside the program: the track "STREAM0", the clip
// "STREAM1", the picture "STREAM2", the bitmaps "BITMAP0" and "BITMAP1" and
// the icon "ICON0", compiled in through the Qt resource system
// (resources/media.qrc) under ":/media/<NAME>".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A copy of the bytes of stored resource `name`, exactly as the file was
// made (a BMP keeps its file header, the icon is a PNG). Names are matched
// without regard to ASCII case, as program resource names are. nullopt for
// a name the program does not hold, and for anything that is not a plain
// name (empty, or with a character other than a letter, digit or '_'), so
// no path can reach another resource or a file. The caller owns the copy.
// Callable from any thread, with or without a QApplication.
std::optional<std::vector<uint8_t>> ReadStoredResource(const std::string& name);
