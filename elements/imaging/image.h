#pragma once
// TQVImage: a picture box. It shows its own copy of a picture, 1:1 at the
// top-left corner with the rest in the background colour, or stretched over
// the whole box.
//
// The box is a window with a retained surface (platform/desktop/surface.h): what it
// shows is its surface, and other elements may draw into that surface by
// the box's Handle (the output window draws every tile this way; nothing
// clears it between frames). The box itself paints its picture into the
// surface only when the picture changes (Load), when it is set up (Init) and
// when it changes size; a plain repaint shows the surface as it is, so
// drawings made by handle stay until the next of those.
//
// Threads: GUI thread (Load comes from the frame chain, which runs there).

#include "engine/win/win_element.h"
#include "platform/pixels/bitmap.h"
#include "platform/pixels/raster.h"

class TQVImage : public TQVWin {
 public:
  explicit TQVImage(QWidget* parent);

  bool Stretch = false;
  bool AutoSize = false;
  // On: area-average stretching; off: nearest pixel.
  void SetSmooth(bool on) { stretch_mode_ = on ? smHalftone : smColorOnColor; }

  TLink BitmapPin;
  TLink OnClick;

  // Copies a bitmap (pin `Bitmap`, else the incoming value); with none,
  // nothing happens. An empty bitmap empties the picture.
  void Load(TData& v);

  void Init() override;
  const TBitmap& Picture() const { return picture_; }

 protected:
  bool HandleMessage(QObject* watched, QEvent* event) override;

 private:
  // Paints the picture and the background into the surface.
  void PaintPicture();
  void ApplyAutoSize();

  TBitmap picture_;
  int32_t stretch_mode_ = smColorOnColor;
  bool pressed_ = false;
};
