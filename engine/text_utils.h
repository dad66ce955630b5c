#pragma once
// Text, path and resource utilities shared by several element kinds.

#include <cstdint>
#include <string>

class TStream;

// Replaces every "%windir%", then "%tmpdir%", then "%sysdir%" (case-sensitive)
// by a folder with exactly one trailing "/". On this platform:
//   %tmpdir%  the system temporary folder: $TMPDIR, else /tmp;
//   %windir%  /etc/      (where the system keeps its own settings files);
//   %sysdir%  /usr/lib/  (where the system keeps its shared libraries).
std::string ExpandFolderMacros(const std::string& text);
// Expands the macros; a name without a folder part (no "/", no "\", no drive
// prefix such as "C:") gets the program's own folder in front.
std::string ExpandPath(const std::string& text);
// The folder of the running program, with a trailing "/".
std::string ProgramDirectory();
void SetProgramDirectory(const std::string& folder);

using TReplaceFilter = bool (*)(void* filterData, int position);
// Replaces occurrences of `pattern` in `text` (1-based positions given to the
// filter); after a replacement the search resumes behind the inserted text,
// after a refused occurrence one character further. An empty pattern
// replaces nothing.
void ReplaceAll(std::string& text, const std::string& pattern, const std::string& replacement,
                TReplaceFilter filter = nullptr, void* filterData = nullptr);
// 1-based position of the first occurrence at or after `start`; 0 for none or
// an empty pattern.
int PosFrom(const std::string& pattern, const std::string& text, int start);
// Byte comparison with only ASCII a..z folded to upper case; the difference
// of the first differing bytes (as unsigned), 0 when equal.
int CompareTextAscii(const std::string& a, const std::string& b);

// --- Utilities that need the window system (bodies live with the window layer)
// A new memory stream with the bytes of the stored resource `name`,
// positioned at 0 and owned by the caller; null when the program holds no
// resource of that name.
TStream* LoadResourceStream(const std::string& name);
// The negative character height for a point size at the screen's vertical
// resolution: (size * dpi + 36) / -72, truncated towards zero.
int32_t FontSizeToHeight(int32_t size);
// The handle of the window that owns message boxes (the active form, else
// the first form); 0 when there is none.
int32_t OwnerWindow();
// A modal box captioned "String-Debug" with an OK button, owned by
// OwnerWindow(). Until the window layer installs its presenter (and in
// programs without windows) the text goes to standard error.
void ShowDebugMessage(const std::string& text);
using TDebugMessagePresenter = void (*)(const std::string& text);
// Answers the presenter that was installed before.
TDebugMessagePresenter SetDebugMessagePresenter(TDebugMessagePresenter presenter);
