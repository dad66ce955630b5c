// Retained window surfaces: the by-handle calls (surface.h) and the widget
// side that keeps a surface sized to its widget and presents it
// (surface_widget.h).

#include "platform/desktop/surface.h"
#include "platform/pixels/system_colors.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/desktop/screen.h"
#include "platform/desktop/surface_widget.h"
#include "platform/desktop/window_registry.h"
#include "platform/process/gui_thread.h"

namespace {

struct TSurfaceState {
  explicit TSurfaceState(int32_t handle) : Handle(handle) {}

  const int32_t Handle;
  std::mutex Lock;
  TBitmap Pixels;  // under Lock; always pfScreen
  // Until something is drawn into it, a surface shows its window's
  // background colour, as a freshly erased window does: a colour set after
  // the surface was made (forms get theirs after creation) repaints it.
  bool Drawn = false;                   // under Lock
  uint32_t ErasedWith = kInvalidColor;  // under Lock; kInvalidColor: not erased yet
  // Set while a repaint request from another thread is on its way to the
  // GUI thread, so that a burst of drawing costs one repaint.
  std::atomic<bool> RepaintQueued{false};
  // What that request is to present: the bounds of the parts drawn since it
  // was queued, or the whole window. Under Lock.
  TRect PendingPart;
  bool PendingWhole = false;
};

using TSurfacePtr = std::shared_ptr<TSurfaceState>;

std::mutex gSurfacesLock;
std::unordered_map<int32_t, TSurfacePtr> gSurfaces;  // under gSurfacesLock

TSurfacePtr FindSurface(int32_t handle) {
  if (handle <= 0) return nullptr;
  std::lock_guard lock(gSurfacesLock);
  auto it = gSurfaces.find(handle);
  return it == gSurfaces.end() ? nullptr : it->second;
}

// Copies the overlap of `src` placed at (-sx, -sy) into `dst` at (0, 0).
// Both 32-bit. In 64 bits: sx + width passes the 32-bit range for
// positions near its end.
void CopyRows(TBitmap& dst, const TBitmap& src, int32_t sx, int32_t sy) {
  const int64_t left = std::max<int64_t>(0, sx);
  const int64_t top = std::max<int64_t>(0, sy);
  const int64_t right = std::min<int64_t>(src.Width(), int64_t(sx) + dst.Width());
  const int64_t bottom = std::min<int64_t>(src.Height(), int64_t(sy) + dst.Height());
  if (right <= left || bottom <= top) return;
  const size_t bytes = size_t(right - left) * 4;
  for (int64_t y = top; y < bottom; ++y) {
    std::memcpy(dst.Row(int32_t(y - sy)) + size_t(left - sx) * 4,
                src.Row(int32_t(y)) + size_t(left) * 4, bytes);
  }
}

// Resizes the surface bitmap to width x height in the screen format,
// keeping the overlapping pixels and filling new area with `background`.
// Needs the surface lock.
void FitLocked(TBitmap& pixels, int32_t width, int32_t height, uint32_t background) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (pixels.Width() == width && pixels.Height() == height && pixels.PixelFormat() == pfScreen) {
    return;
  }
  TBitmap fitted(width, height, pfScreen);
  if (fitted.Empty()) {
    pixels.Swap(fitted);
    return;
  }
  if (pixels.PixelFormat() != pfScreen && !pixels.SetPixelFormat(pfScreen)) pixels.Clear();
  const bool covered = pixels.Width() >= width && pixels.Height() >= height;
  if (!covered && background != 0) fitted.FillRect(fitted.Bounds(), background);
  CopyRows(fitted, pixels, 0, 0);
  pixels.Swap(fitted);
}

// GUI thread: brings the surface of `w` to its client size (and, while
// nothing was drawn, to its background colour). Answers whether the pixels
// changed.
bool FitToWidget(TSurfaceState& s, QWidget* w) {
  const int32_t width = std::max(w->width(), 0);
  const int32_t height = std::max(w->height(), 0);
  {
    // Every call made here on the GUI thread comes by (each tile and each
    // moving picture of a frame, several times): a drawn surface of the
    // right size needs no colour, and the palette's is dear to look up.
    std::lock_guard lock(s.Lock);
    if (s.Drawn && s.Pixels.Width() == width && s.Pixels.Height() == height &&
        s.Pixels.PixelFormat() == pfScreen) {
      return false;
    }
  }
  const uint32_t background = ColorRefFromQColor(w->palette().color(w->backgroundRole()));
  std::lock_guard lock(s.Lock);
  if (!s.Drawn && s.ErasedWith != background) {
    s.Pixels.SetSize(width, height, pfScreen);
    s.Pixels.FillRect(s.Pixels.Bounds(), background);
    s.ErasedWith = background;
    return true;
  }
  const bool resized = s.Pixels.Width() != width || s.Pixels.Height() != height;
  FitLocked(s.Pixels, width, height, background);
  return resized;
}

// GUI thread: the live widget of `s`, fitted; null when it is gone.
QWidget* FitByHandle(TSurfaceState& s) {
  QWidget* w = WindowFromHandle(s.Handle);
  if (w) FitToWidget(s, w);
  return w;
}

// GUI thread: asks Qt to paint `part` of the window again (null: all of
// it); Qt collects what is asked for into one paint.
void UpdateWindow(int32_t handle, const TRect* part) {
  QWidget* w = WindowFromHandle(handle);
  if (!w) return;
  if (part) w->update(QRect(part->Left, part->Top, part->Width(), part->Height()));
  else w->update();
}

// Asks for the part drawn (null: all of it) to be presented. From another
// thread the requests are gathered into one, whose part is the bounds of
// all asked for until it runs on the GUI thread.
void ScheduleRepaint(const TSurfacePtr& s, const TRect* part) {
  if (IsGuiThread()) {
    UpdateWindow(s->Handle, part);
    return;
  }
  {
    std::lock_guard lock(s->Lock);
    if (!part) {
      s->PendingWhole = true;
    } else if (s->PendingPart.IsEmpty()) {
      s->PendingPart = *part;
    } else {
      TRect& p = s->PendingPart;
      p = MakeRect(std::min(p.Left, part->Left), std::min(p.Top, part->Top),
                   std::max(p.Right, part->Right), std::max(p.Bottom, part->Bottom));
    }
  }
  if (s->RepaintQueued.exchange(true)) return;
  const bool posted = PostToGuiThread([s] {
    s->RepaintQueued.store(false);
    TRect part;
    bool whole;
    {
      std::lock_guard lock(s->Lock);
      part = s->PendingPart;
      whole = s->PendingWhole;
      s->PendingPart = TRect{};
      s->PendingWhole = false;
    }
    if (whole || !part.IsEmpty()) UpdateWindow(s->Handle, whole ? nullptr : &part);
  });
  if (!posted) s->RepaintQueued.store(false);
}

bool IsBlackScreenPlatform() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// GUI thread: copies the screen rectangle into `out` (already black, of the
// rectangle's size). False when there is no screen.
bool GrabScreenInto(int32_t x, int32_t y, TBitmap& out) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return false;
  const QSize size = screen->geometry().size();
  // Clipped in 64 bits before any QRect exists: QRect's own arithmetic
  // overflows for rectangles near the ends of the 32-bit range.
  const int64_t left = std::max<int64_t>(x, 0);
  const int64_t top = std::max<int64_t>(y, 0);
  const int64_t right = std::min<int64_t>(int64_t(x) + out.Width(), size.width());
  const int64_t bottom = std::min<int64_t>(int64_t(y) + out.Height(), size.height());
  if (right <= left || bottom <= top) return true;
  const QRect wanted(int(left), int(top), int(right - left), int(bottom - top));
  QImage shot;
  if (IsBlackScreenPlatform()) {
    // A black picture of the grabbed part goes the same way as a real grab.
    shot = QImage(wanted.size(), QImage::Format_RGB32);
    if (!shot.isNull()) std::memset(shot.bits(), 0, size_t(shot.sizeInBytes()));
  } else {
    shot = screen->grabWindow(0, wanted.x(), wanted.y(), wanted.width(), wanted.height())
               .toImage()
               .convertToFormat(QImage::Format_RGB32);
  }
  if (shot.isNull()) return false;
  const int32_t rows = std::min<int32_t>(shot.height(), wanted.height());
  const size_t bytes = size_t(std::min<int32_t>(shot.width(), wanted.width())) * 4;
  for (int32_t row = 0; row < rows; ++row) {
    std::memcpy(out.Row(int32_t(top - y + row)) + size_t(left - x) * 4, shot.constScanLine(row),
                bytes);
  }
  return true;
}

bool CopyFromScreen(int32_t x, int32_t y, TBitmap& out) {
  bool copied = false;
  if (!RunOnGuiThread([&] { copied = GrabScreenInto(x, y, out); })) return false;
  return copied;
}

// The helper object that keeps a widget's surface: owned by the widget (its
// child), it fits the surface on resize and show and presents it on paint.
class TSurfaceKeeper : public QObject {
 public:
  TSurfaceKeeper(QWidget* w, TSurfacePtr state)
      : QObject(w), widget_(w), state_(std::move(state)) {}

  ~TSurfaceKeeper() override {
    std::lock_guard lock(gSurfacesLock);
    gSurfaces.erase(state_->Handle);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != widget_) return false;
    switch (event->type()) {
      case QEvent::Resize:
      case QEvent::Show: FitToWidget(*state_, widget_); return false;
      case QEvent::PaletteChange:
        if (FitToWidget(*state_, widget_)) widget_->update();
        return false;
      case QEvent::Paint: Present(static_cast<QPaintEvent*>(event)); return true;
      default: return false;
    }
  }

 private:
  void Present(QPaintEvent* event) {
    FitToWidget(*state_, widget_);
    QPainter painter(widget_);
    std::lock_guard lock(state_->Lock);
    const TBitmap& pixels = state_->Pixels;
    if (pixels.Empty()) return;
    // A read-only view of the surface memory, not a copy (and no change to
    // the surface's version): 32-bit BGRA rows are Format_RGB32 on
    // little-endian machines.
    const QImage view(pixels.Bits(), pixels.Width(), pixels.Height(), pixels.Stride(),
                      QImage::Format_RGB32);
    // One rectangle of the region at a time as the clip: with the whole
    // region (several tiles) as the clip Qt blends the rows span by span,
    // handing them to its thread pool, where with one rectangle it copies
    // them as they are.
    //
    // The fourth byte of a surface's pixels is no alpha (drawing leaves
    // anything there), and a window whose buffer has alpha, as Qt gives
    // Wayland's compositor, would show those pixels see-through: black
    // drawn under them makes every one opaque and keeps its colour. X's
    // windows have no alpha to show.
    const bool opaque = WindowBuffersHaveAlpha();
    for (const QRect& r : event->region()) {
      painter.setClipRect(r);
      painter.drawImage(r, view, r);
      if (!opaque) continue;
      painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
      painter.fillRect(r, Qt::black);
      painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
  }

  static bool WindowBuffersHaveAlpha() {
    static const bool alpha = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    return alpha;
  }

  QWidget* widget_;
  TSurfacePtr state_;
};

// WithSurface with the part to present: null for the whole surface.
bool DrawIntoSurface(int32_t handle, const TRect* changed,
                     const std::function<void(TBitmap&)>& fn) {
  TSurfacePtr s = FindSurface(handle);
  if (!s) return false;
  if (IsGuiThread() && !FitByHandle(*s)) return false;
  TRect part;
  bool whole = changed == nullptr;
  {
    std::lock_guard lock(s->Lock);
    const int32_t width = s->Pixels.Width();
    const int32_t height = s->Pixels.Height();
    fn(s->Pixels);
    s->Drawn = true;
    // A surface that fn changed in size is put back and shown whole.
    if (s->Pixels.Width() != width || s->Pixels.Height() != height) whole = true;
    FitLocked(s->Pixels, width, height, 0);
    if (!whole) {
      part = MakeRect(std::max(changed->Left, 0), std::max(changed->Top, 0),
                      std::min(changed->Right, width), std::min(changed->Bottom, height));
      if (part.IsEmpty()) return true;
    }
  }
  ScheduleRepaint(s, whole ? nullptr : &part);
  return true;
}

}  // namespace

bool WithSurface(int32_t handle, const std::function<void(TBitmap&)>& fn) {
  return DrawIntoSurface(handle, nullptr, fn);
}

bool WithSurface(int32_t handle, const TRect& changed, const std::function<void(TBitmap&)>& fn) {
  return DrawIntoSurface(handle, &changed, fn);
}

bool CopyFromWindow(int32_t handle, int32_t x, int32_t y, int32_t width, int32_t height,
                    TBitmap& out, uint64_t* version) {
  if (version) *version = 0;
  out.SetSize(std::max(width, 0), std::max(height, 0), pfScreen);
  if (handle == kScreenHandle) return !out.Empty() ? CopyFromScreen(x, y, out) : true;
  TSurfacePtr s = FindSurface(handle);
  if (!s) return false;
  if (IsGuiThread() && !FitByHandle(*s)) return false;
  if (out.Empty()) return true;
  std::lock_guard lock(s->Lock);
  CopyRows(out, s->Pixels, x, y);
  if (version) *version = s->Pixels.Version();
  return true;
}

uint64_t SurfaceVersion(int32_t handle) {
  if (handle == kScreenHandle) return 0;
  TSurfacePtr s = FindSurface(handle);
  if (!s) return 0;
  if (IsGuiThread() && !FitByHandle(*s)) return 0;
  std::lock_guard lock(s->Lock);
  return s->Pixels.Version();
}

uint32_t WindowPixel(int32_t handle, int32_t x, int32_t y) {
  if (handle == kScreenHandle) {
    TBitmap one(1, 1, pfScreen);
    const TScreenSize screen = PrimaryScreenSize();
    if (x < 0 || y < 0 || x >= screen.Width || y >= screen.Height) return kInvalidColor;
    if (!CopyFromScreen(x, y, one)) return kInvalidColor;
    return one.Pixel(0, 0);
  }
  TSurfacePtr s = FindSurface(handle);
  if (!s) return kInvalidColor;
  if (IsGuiThread() && !FitByHandle(*s)) return kInvalidColor;
  std::lock_guard lock(s->Lock);
  return s->Pixels.Pixel(x, y);
}

bool SurfaceSize(int32_t handle, int32_t* width, int32_t* height) {
  int32_t w = 0;
  int32_t h = 0;
  bool found = false;
  if (handle == kScreenHandle) {
    const TScreenSize screen = PrimaryScreenSize();
    w = screen.Width;
    h = screen.Height;
    found = true;
  } else if (TSurfacePtr s = FindSurface(handle)) {
    if (!IsGuiThread() || FitByHandle(*s)) {
      std::lock_guard lock(s->Lock);
      w = s->Pixels.Width();
      h = s->Pixels.Height();
      found = true;
    }
  }
  if (width) *width = w;
  if (height) *height = h;
  return found;
}

int32_t AttachSurface(QWidget* w) {
  if (!w) return 0;
  const int32_t handle = RegisterWindow(w);
  if (handle == 0) return 0;
  auto state = std::make_shared<TSurfaceState>(handle);
  {
    std::lock_guard lock(gSurfacesLock);
    if (!gSurfaces.emplace(handle, state).second) return handle;
  }
  FitToWidget(*state, w);
  w->setAttribute(Qt::WA_OpaquePaintEvent);
  w->installEventFilter(new TSurfaceKeeper(w, state));
  return handle;
}

bool HasSurface(const QWidget* w) { return FindSurface(HandleOfWindow(w)) != nullptr; }

TSurfaceWidget::TSurfaceWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), handle_(AttachSurface(this)) {}
