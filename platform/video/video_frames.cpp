#include "platform/video/video_frames.h"

#include <QWidget>

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "platform/desktop/surface.h"
#include "platform/desktop/window_registry.h"
#include "platform/pixels/bitmap.h"
#include "platform/pixels/system_colors.h"
#include "platform/process/gui_thread.h"

// Each side is bounded before the multiplication, so the product cannot overflow int64_t. 3840 x
// 2160 just passes; 3840 x 2161 does not.
bool VideoSizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxVideoPixels && height <= kMaxVideoPixels &&
         width * height <= kMaxVideoPixels;
}

uint32_t WindowBackgroundColor(int32_t handle) {
  // Qt widgets may be touched on the GUI thread only, so this test comes before the lookup.
  if (!IsGuiThread()) return 0;
  const QWidget* w = WindowFromHandle(handle);
  if (!w) return 0;
  return ColorRefFromQColor(w->palette().color(w->backgroundRole()));
}

TFramePainter::TFramePainter(int32_t window, uint32_t background)
    : window_(window), background_(background) {}

TFramePainter::~TFramePainter() { sws_freeContext(scaler_); }

bool TFramePainter::Scale(const AVFrame& frame, int32_t width, int32_t height) {
  if (!VideoSizeAllowed(frame.width, frame.height) || !VideoSizeAllowed(width, height)) {
    return false;
  }
  const auto format = static_cast<AVPixelFormat>(frame.format);
  if (!av_pix_fmt_desc_get(format) || !frame.data[0]) return false;
  // Smoothed when the size changes, as a video renderer stretches; a plain
  // conversion of each pixel otherwise.
  const int flags = (width == frame.width && height == frame.height) ? SWS_POINT : SWS_BILINEAR;
  // The scaler is made again only when the job changes. sws_getCachedContext
  // cannot tell: the context notes BGR0 as BGRA (and a full-range source as
  // its plain format), so it never matched and a new scaler with its tables
  // was made for every frame.
  const TScaleJob job{frame.width, frame.height, frame.format, width, height, flags};
  if (!scaler_ || !(job == scaled_)) {
    sws_freeContext(scaler_);
    scaler_ = sws_getContext(frame.width, frame.height, format, width, height, AV_PIX_FMT_BGR0,
                             flags, nullptr, nullptr, nullptr);
    scaled_ = job;
  }
  if (!scaler_) return false;
  // The scaler's vector code writes whole blocks of pixels, past the end of
  // a row whose width is not a multiple of the block: rows are padded to 16
  // pixels and one spare row follows the last.
  scratchStride_ = (width + 15) / 16 * 16;
  scratch_.resize(size_t(scratchStride_) * size_t(height + 1));
  uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(scratch_.data()), nullptr, nullptr, nullptr};
  const int dstStride[4] = {scratchStride_ * 4, 0, 0, 0};
  if (sws_scale(scaler_, frame.data, frame.linesize, 0, frame.height, dst, dstStride) <= 0) {
    return false;
  }
  return true;
}

bool TFramePainter::Draw(const AVFrame& frame, const TVideoRect& rect, bool stretch) {
  TVideoRect area = rect;
  if (!stretch) {
    area.Width = std::min(rect.Width, frame.width);
    area.Height = std::min(rect.Height, frame.height);
  }
  bool scaled = false;
  if (!area.Empty()) {
    scaled =
        stretch ? Scale(frame, area.Width, area.Height) : Scale(frame, frame.width, frame.height);
  }
  const TVideoRect previous = drawn_;
  const uint32_t background = background_;
  const bool alive = WithSurface(window_, [&](TBitmap& surface) {
    if (clearAround_ && scaled) {
      surface.FillRect(surface.Bounds(), background);
    } else if (!previous.Empty() && !(previous == area && scaled)) {
      surface.FillRect(MakeRect(previous.X, previous.Y, previous.X + previous.Width,
                                previous.Y + previous.Height),
                       background);
    }
    if (!scaled) return;
    const int32_t left = std::max(area.X, 0);
    const int32_t top = std::max(area.Y, 0);
    const int32_t right = std::min(area.X + area.Width, surface.Width());
    const int32_t bottom = std::min(area.Y + area.Height, surface.Height());
    if (right <= left || bottom <= top) return;
    for (int32_t y = top; y < bottom; ++y) {
      const uint32_t* src =
          scratch_.data() + size_t(y - area.Y) * size_t(scratchStride_) + size_t(left - area.X);
      auto* dst = reinterpret_cast<uint32_t*>(surface.Row(y)) + left;
      // Surfaces keep the fourth byte 0, as every other drawing does.
      for (int32_t x = 0; x < right - left; ++x) dst[x] = src[x] & 0x00FFFFFFu;
    }
  });
  if (!alive) return false;
  drawn_ = scaled ? area : TVideoRect{};
  if (scaled) clearAround_ = false;
  return true;
}
