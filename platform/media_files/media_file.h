#pragma once
// Opening a media file the user picked (a track, a clip) with FFmpeg, the
// one way both readers do it: the name is always a local path (never
// another protocol or address), only the listed demuxers may take it, and
// no single allocation of the library may exceed kMaxMediaAllocation.
//
// The allocation cap exists because containers carry sizes the library
// trusts before it has read the data: a 100-byte WAV whose LIST chunk
// claims 4 GB makes FFmpeg allocate and clear gigabytes, for seconds, on
// the thread that opens the file. Real tracks and clips (frames capped at
// 8.3 million pixels) never need a fraction of the cap in one piece.
//
// Threads: any thread.

#include <atomic>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

// FFmpeg's own log is kept to errors and worse: its warnings about a damaged
// or odd file (several lines a file, some a frame) would bury the one line
// the program writes about what it refused. Called by every opening of a
// file or device; the first call sets it for the whole process.
void QuietMediaLog();
// Nothing at all from FFmpeg's log, for a run whose every outcome is said
// in the program's own lines (a render: one line per refusal or failure).
void SilenceMediaLog();

// Why FFmpeg refused, in a few words: its own message for `code`.
std::string MediaErrorText(int code);

// Bytes; set for the whole process at the first open.
inline constexpr size_t kMaxMediaAllocation = size_t(128) << 20;

// Makes every blocking step of `format` (opening, probing, reading) give
// up with AVERROR_EXIT once `*abort` is true: FFmpeg polls the flag while
// it waits for data, so another thread can end a read that waits on a
// slow or stalled file (as far as FFmpeg can: a read(2) the kernel keeps
// is given up when it returns). `abort` may be null (nothing interrupts)
// and must outlive `format`.
void InterruptWhen(AVFormatContext* format, const std::atomic<bool>* abort);

// avformat_open_input on "file:" + path with `formats` (comma-separated
// demuxer names) as the only formats allowed. `format` is a context from
// avformat_alloc_context (its interrupt callback may be set); on failure
// FFmpeg has freed it and set it to null. Answers FFmpeg's result.
int OpenLocalMediaFile(AVFormatContext*& format, const std::string& path, const char* formats);

// The same with the bytes coming from `reader` (the caller's, freed by the
// caller after avformat_close_input): for a reader that shows the library
// only part of a file.
int OpenMediaFromReader(AVFormatContext*& format, AVIOContext* reader, const char* formats);
