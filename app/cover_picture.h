#pragma once
// A track's cover as the background: the picture embedded in the track
// (audio_cover.h) when the picture paths can show it, which is a JPEG of
// any size up to the picture bound, CMYK and YCCK included, decoded whole.
// A cover that cannot be shown (damaged, a PNG or another format the
// paths do not decode, larger than 64 megapixels) is ignored with one line
// naming the track and why; a track without a cover says nothing.
//
// Threads: TrackCoverJpeg any thread; the rest GUI thread.

#include <string>

class TClassMainForm_1FF8B90;

// The word of `--picture` that asks for the track's cover.
inline constexpr const char* kCoverPictureWord = "cover";

// The JPEG bytes of the cover of `track`, "" when it has none that can be
// shown (then one line said why, unless it has none at all).
std::string TrackCoverJpeg(const std::string& track);

// The cover of each track of the user's that starts becomes the still
// picture (the stored picture for a track without one); the still picture
// is chosen as the background once, now, and redrawn at each track while
// it stays chosen. The stored track leaves the picture as it is.
void FollowTrackCovers(TClassMainForm_1FF8B90& scheme);
