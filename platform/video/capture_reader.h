#pragma once
// Reading frames from a video capture device through libavdevice.
//
// Which device
// - FLICKERBOX_CAMERA, when set and not empty, names it as an FFmpeg input
//   "format:device": "v4l2:/dev/video2", or "lavfi:testsrc=size=640x480:rate=30"
//   (a generated picture that behaves like a camera; the tests use it).
//   The format must be one of libavdevice's video inputs; anything else
//   (a file format, an unknown name, no colon) means no camera.
// - Otherwise the first /dev/videoN node, by number, that opens as a
//   video4linux2 capture device (nodes that are not, such as metadata
//   nodes, are passed over).
//
// Threads: one thread at a time. `abort` (may be null) is polled by FFmpeg
// while it opens and reads. Devices are read without blocking where they
// allow it (video4linux2 does), so the caller can stop at any moment.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

// The value of FLICKERBOX_CAMERA ("" when unset). Read it on the thread
// that might change the environment, and hand it to the capture thread.
std::string NamedCamera();

class TCaptureReader {
 public:
  // The camera `named` ("format:device", or "" for the first /dev/video
  // node) as described above; nullptr when there is none, it cannot be
  // opened, its picture size is refused (see VideoSizeAllowed) or `abort`
  // is set; then `why`, when given, says why in a few words.
  static std::unique_ptr<TCaptureReader> OpenCamera(const std::string& named,
                                                    const std::atomic<bool>* abort = nullptr,
                                                    std::string* why = nullptr);
  // Device `device` of input device format `format`; nullptr as above.
  static std::unique_ptr<TCaptureReader> Open(const std::string& format, const std::string& device,
                                              const std::atomic<bool>* abort = nullptr,
                                              std::string* why = nullptr);
  ~TCaptureReader();
  TCaptureReader(const TCaptureReader&) = delete;
  TCaptureReader& operator=(const TCaptureReader&) = delete;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

  enum class TRead {
    Frame,  // `frame` holds a new frame
    Again,  // no frame ready yet: ask again a little later
    End,    // the device has gone, failed, ended or sent a picture of a
            // refused size; there are no more frames
  };
  // `frame` stays owned by the reader and valid until the next call;
  // `seconds` is the device's time stamp (NaN when it gives none).
  TRead Next(AVFrame*& frame, double& seconds);

 private:
  TCaptureReader() = default;

  AVFormatContext* format_ = nullptr;
  AVCodecContext* decoder_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int stream_ = -1;
  int32_t width_ = 0;
  int32_t height_ = 0;
  double timeBase_ = 0.0;
};
