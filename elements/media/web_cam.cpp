#include "elements/media/web_cam.h"

#include "platform/desktop/surface.h"
#include "platform/video/video_capture.h"

TQVWebCam::TQVWebCam() = default;
TQVWebCam::~TQVWebCam() = default;

void TQVWebCam::Start(TData& v) {
  parent_ = ReadInteger(v, HandlePin, 0);
  int32_t width = 0;
  int32_t height = 0;
  // A parent without a surface (stale, unknown, 0: the screen is no parent)
  // is a preview window that could not be made: nothing more is done.
  if (!capture_ && parent_ > 0 && SurfaceSize(parent_, &width, &height)) {
    capture_ = std::make_unique<TVideoCapture>(parent_, TVideoRect{0, 0, width, height},
                                               PreviewRate, Scale != 0);
  }
  ForwardEmpty(v, OnStart);
}

void TQVWebCam::Stop(TData&) { capture_.reset(); }

void TQVWebCam::StopThreads() { capture_.reset(); }
