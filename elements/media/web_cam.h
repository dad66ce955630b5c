#pragma once
// TQVWebCam: shows the camera's live picture in a rectangle of a parent
// window's surface (platform/video/video_capture.h): (0, 0, the parent's size at
// Start), about every PreviewRate ms. Copying the parent window then reads
// the current camera frame.
//
// The capture stands for the preview window of the desktop original: it
// exists from a Start with a live parent until Stop, whether or not a
// camera could be opened (without one nothing is drawn and nothing is
// reported), and keeps the size it was started with.
//
// Threads: Start, Stop and the destructor on the GUI thread; frames are
// drawn on a capture thread of the platform's, which Stop ends and joins.

#include <cstdint>
#include <memory>

#include "engine/element.h"
#include "engine/link.h"

class TVideoCapture;

class TQVWebCam : public TElement {
 public:
  TQVWebCam();
  ~TQVWebCam() override;

  // Milliseconds between preview frames; negative counts as 0 (every frame).
  int32_t PreviewRate = 33;
  // 1: the frame is stretched to the rectangle; 0: drawn 1:1 at its
  // top-left corner.
  int32_t Scale = 1;
  TLink HandlePin;  // the parent window
  TLink OnStart;    // empty value
  // A streaming capture's progress; the preview never fires it.
  TLink OnCapture;

  // Reads the parent's handle (pin, else the incoming value, else 0). With
  // no capture yet and a parent that has a surface, starts one over the
  // parent's current size; a second Start keeps the first capture. Passes
  // an empty value on through OnStart in every case.
  void Start(TData& v);
  // Ends the capture; nothing happens without one. The last frame stays.
  void Stop(TData& v);
  void StopThreads() override;

  bool Capturing() const { return capture_ != nullptr; }
  int32_t ParentWindow() const { return parent_; }

 private:
  int32_t parent_ = 0;
  std::unique_ptr<TVideoCapture> capture_;
};
