#pragma once
// What the clip player and the camera share: the size limit for video
// pictures, the video rectangle, and the step that draws a decoded frame
// into a rectangle of a window's surface.
//
// The clip's video window and the camera's preview window of the desktop
// original are rectangles of their owner's retained surface here: frames are
// drawn straight into the owner's surface, so copying the owner (or reading
// one of its pixels) sees exactly what such a child window would show.

#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;

// The most pixels one video picture may have (3840 x 2160). A header can
// announce any size; anything larger is refused before a decoder, a scaler
// or a buffer is made for it.
constexpr int64_t kMaxVideoPixels = int64_t(3840) * 2160;

// True for 1..kMaxVideoPixels pixels with both sides positive.
bool VideoSizeAllowed(int64_t width, int64_t height);

struct TVideoRect {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;

  bool Empty() const { return Width <= 0 || Height <= 0; }
  friend bool operator==(const TVideoRect&, const TVideoRect&) = default;
};

// The background colour of window `handle` (0x00BBGGRR), which shows where a
// video rectangle has moved away. GUI thread; black for an unknown handle
// or off the GUI thread.
uint32_t WindowBackgroundColor(int32_t handle);

// Draws frames into one window's surface. Used by one thread at a time (the
// thread that decodes); owns its scaler and its scratch picture.
class TFramePainter {
 public:
  // `background` fills the part of an earlier rectangle that a later one no
  // longer covers.
  TFramePainter(int32_t window, uint32_t background);
  ~TFramePainter();
  TFramePainter(const TFramePainter&) = delete;
  TFramePainter& operator=(const TFramePainter&) = delete;

  // Draws `frame` into `rect` of the window: stretched to the rectangle
  // (smoothed), or with `stretch` false 1:1 at its top-left corner, cut to
  // the rectangle. Parts outside the surface are cut off. When the area
  // drawn differs from the previous one, the previous area is filled with
  // the background first, under the same surface lock, so nobody sees a
  // half-moved picture. A frame or rectangle over kMaxVideoPixels, an empty
  // rectangle or a pixel format the scaler cannot read draws nothing (the
  // previous area is still cleared). Answers false only when the window has
  // no surface any more (destroyed): the caller should stop drawing.
  bool Draw(const AVFrame& frame, const TVideoRect& rect, bool stretch);

  int32_t Window() const { return window_; }

  // The next frame drawn fills the rest of the window with the background:
  // whatever an earlier painter left there (a clip of another shape) is not
  // part of this one's picture. Until that frame comes, the window keeps
  // what it shows.
  void ClearAroundNextFrame() { clearAround_ = true; }

 private:
  // Scales `frame` to width x height into scratch_; false when it cannot.
  bool Scale(const AVFrame& frame, int32_t width, int32_t height);

  const int32_t window_;
  const uint32_t background_;
  // What scaler_ was made for: source size and format, target size, flags.
  struct TScaleJob {
    int SourceWidth = 0, SourceHeight = 0, SourceFormat = -1, Width = 0, Height = 0, Flags = 0;
    bool operator==(const TScaleJob&) const = default;
  };

  SwsContext* scaler_ = nullptr;
  TScaleJob scaled_;
  std::vector<uint32_t> scratch_;
  int32_t scratchStride_ = 0;  // pixels from one scratch row to the next
  TVideoRect drawn_;           // the area the latest Draw covered
  bool clearAround_ = false;
};
