#pragma once
// Temporary files and folders that a killed run does not leave for ever.
//
// A run's temporary file (the stored track and clip written out, a
// render's hidden file, the private runtime folder) is locked by the run
// for as long as it lives: an advisory lock (flock) on a descriptor the
// run keeps open. The kernel lets go of the lock whenever the process
// ends, SIGKILL and a power cut included, so a later run that finds such a
// file unlocked knows its owner is gone and removes it (SweepStale). A
// file still locked belongs to a run that goes on, and is left alone.
//
// Only names of the caller's own shapes, owned by this user, regular
// files (or real folders) and not links are ever removed.
//
// Threads: any thread; nothing here is shared.

#include <functional>
#include <string>

// Locks `fd` (just made at `path`) for as long as it stays open and checks
// that `path` still names that very file: a sweep of another run may have
// removed it between its creation and the lock. False in that case or
// when no lock can be taken: the caller closes `fd` and makes another.
bool HoldWhileAlive(int fd, const std::string& path);

// Removes from `folder` every entry whose name `ours` accepts and whose
// lock no process holds. Folders are removed with what they hold. Errors
// (a folder that cannot be read, an entry that cannot be removed) are
// passed over: nothing depends on the sweep.
void SweepStale(const std::string& folder, const std::function<bool(const std::string&)>& ours);

// The folder temporary files go into: $TMPDIR when set and not empty,
// else /tmp; without a trailing slash.
std::string TemporaryFolder();

// Qt makes its runtime folder ($TMPDIR/runtime-USER) when XDG_RUNTIME_DIR
// is unset (an ssh session, xvfb-run, su), and never removes it. Called
// before the QApplication exists, once: when XDG_RUNTIME_DIR is unset,
// makes a private folder (mode 0700) named flickerbox-runtime-XXXXXX in
// the temporary folder (in /tmp when that cannot be written), points
// XDG_RUNTIME_DIR at it and removes it with what it holds at exit(), at
// the hard end and from the next run's sweep after a kill. Nothing when
// XDG_RUNTIME_DIR is set or no folder can be made anywhere.
void UsePrivateRuntimeFolder();
// Removes the runs' private runtime folders whose runs are gone from the
// temporary folder.
void SweepStaleRuntimeFolders();
// The private folder in use, "" when there is none.
std::string PrivateRuntimeFolder();
