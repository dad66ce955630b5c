#pragma once
// The desktop's media panel and the keyboard's media keys reach the player
// through MPRIS on the session bus: the service
// org.mpris.MediaPlayer2.flickerbox (".instance<pid>" after it when another
// run holds that name) at /org/mpris/MediaPlayer2, with the player's
// methods (Play, Pause, which stops as "[o]" does, PlayPause, Stop, Next,
// Previous), what plays (the title, the artist and the cover, written to a
// file of the run's own runtime folder for mpris:artUrl) and
// PlaybackStatus, each change told with PropertiesChanged.
//
// Without a session bus nothing is published and nothing is said: the
// program runs as it did. The cover files live in a private folder
// (flickerbox-art-XXXXXX in $XDG_RUNTIME_DIR, else the temporary folder),
// removed at the end and, after a kill, by the next start.
//
// Threads: GUI thread. Calls from the bus are handed to the GUI thread;
// what the bus reads is a copy kept under a lock of its own.

#include <memory>

class QObject;
class TPlaylistPlayer;

// Publishes `player` until `owner` (a QObject of the GUI thread, such as
// the control window) is destroyed.
void PublishMprisPlayer(const std::shared_ptr<TPlaylistPlayer>& player, QObject* owner);
