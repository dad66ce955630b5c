#pragma once
// With --link the session's beats are the show's: its beat grid goes into
// the window's sound analysis, which then makes the chosen beat events (and
// shows the tempo) on the session's timeline in place of the beats heard,
// and a tempo tapped in the window (T, or the "tap" action) is offered to
// the session, whose grid then carries it.
//
// Threads: GUI thread. The session is looked at ten times a second, on a
// timer of the control window's.

#include <memory>

#include "schemes/control_window_scheme.h"

class TLinkSession;

void FollowLinkSession(TControlWindowScheme& scheme, std::shared_ptr<TLinkSession> session);
