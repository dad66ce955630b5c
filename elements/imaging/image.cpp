#include "elements/imaging/image.h"

#include <QEvent>
#include <QMouseEvent>

#include "platform/desktop/surface.h"
#include "platform/desktop/surface_widget.h"
#include "platform/pixels/system_colors.h"

TQVImage::TQVImage(QWidget* parent) : TQVWin(parent) {
  auto* box = new TSurfaceWidget(parent);
  SetControl(box);
}

void TQVImage::Init() {
  TQVWin::Init();
  ApplyAutoSize();
  PaintPicture();
}

void TQVImage::ApplyAutoSize() {
  // An empty picture leaves the control's size alone instead of collapsing it to 0 x 0.
  if (AutoSize && !picture_.Empty()) ResizeControl(picture_.Width(), picture_.Height());
}

void TQVImage::Load(TData& v) {
  const TBitmap* source = ReadBitmap(v, BitmapPin, nullptr);
  if (!source) return;
  picture_ = *source;
  ApplyAutoSize();
  PaintPicture();
}

void TQVImage::PaintPicture() {
  const uint32_t background = ResolveColor(Color);
  const TBitmap& picture = picture_;
  const bool stretch = Stretch;
  const int32_t mode = stretch_mode_;
  WithSurface(WindowHandle(), [&](TBitmap& surface) {
    if (picture.Empty()) {
      surface.FillRect(surface.Bounds(), background);
    } else if (stretch) {
      StretchDraw(surface, surface.Bounds(), picture, mode);
    } else {
      Draw(surface, 0, 0, picture);
      surface.FillRect(MakeRect(picture.Width(), 0, surface.Width(), surface.Height()), background);
      surface.FillRect(MakeRect(0, picture.Height(), picture.Width(), surface.Height()),
                       background);
    }
  });
}

bool TQVImage::HandleMessage(QObject* watched, QEvent* event) {
  const bool consumed = TQVWin::HandleMessage(watched, event);
  if (watched != Control()) return consumed;
  switch (event->type()) {
    case QEvent::Resize:
      // The surface has just taken the new size; paint it as a resized
      // picture box would be repainted.
      PaintPicture();
      break;
    case QEvent::MouseButtonPress:
      pressed_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
      break;
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(event);
      if (pressed_ && me->button() == Qt::LeftButton &&
          Control()->rect().contains(me->position().toPoint()))
        FireEmpty(OnClick);
      pressed_ = false;
      break;
    }
    default: break;
  }
  return consumed;
}
