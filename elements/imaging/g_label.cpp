#include "elements/imaging/g_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

#include "engine/win/qt_convert.h"
#include "platform/desktop/surface.h"
#include "platform/desktop/window_overlays.h"
#include "platform/desktop/window_registry.h"
#include "platform/pixels/raster.h"
#include "platform/pixels/system_colors.h"

namespace {

uint32_t MapChannels(uint32_t color, int32_t (*fn)(int32_t v, int32_t arg), int32_t arg) {
  const uint32_t c = ResolveColor(color);
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8)
    out |= uint32_t(fn(int32_t((c >> shift) & 0xFF), arg)) << shift;
  return out;
}

// A QImage over the bitmap's own pixels (no copy). The bitmap must be 32-bit
// and not empty, and must outlive the image.
QImage ImageOver(TBitmap& b) {
  return QImage(b.Bits(), b.Width(), b.Height(), b.Stride(), QImage::Format_RGB32);
}

// The label's gradient fill: with the gradient off a plain fill in `base`;
// on, from `base` lightened by 100 - light percent to `second`, the first end
// at the top (left when horizontal), or at the bottom (right) when reversed.
void FillGradient(TBitmap& b, const TRect& r, bool on, int32_t light, uint32_t base,
                  uint32_t second, bool horizontal, bool reverse) {
  if (!on) {
    b.FillRect(r, ResolveColor(base));
    return;
  }
  uint32_t first = LightenColor(base, std::max(0, 100 - light));
  uint32_t last = ResolveColor(second);
  if (reverse) std::swap(first, last);
  GradientFill(b, r, first, last, horizontal);
}

}  // namespace

uint32_t LightenColor(uint32_t color, int32_t p) {
  // A percentage above 100 (TextLight or BackLight below 0) would carry into
  // the next channel; the channel stops at white instead.
  return MapChannels(
      color,
      [](int32_t v, int32_t pct) { return std::min(255, (v * 100 + (255 - v) * pct) / 100); }, p);
}

uint32_t DarkenColor(uint32_t color, int32_t d) {
  return MapChannels(
      color, [](int32_t v, int32_t amount) { return std::max(0, v - amount); }, d);
}

// The label's window: shows the picture and nothing else. It paints every
// one of its pixels, so Qt need not erase it first.
class TqvGLabel::View : public QWidget {
 public:
  View(TqvGLabel* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  void Detach() { owner_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    TBitmap* picture = owner_ ? &owner_->picture_ : nullptr;
    const bool covers = picture && picture->Width() >= width() && picture->Height() >= height();
    // Only while a size change has not been rendered yet.
    if (!covers) p.fillRect(rect(), palette().color(backgroundRole()));
    if (picture && !picture->Empty()) p.drawImage(0, 0, ImageOver(*picture));
  }

 private:
  TqvGLabel* owner_;
};

TqvGLabel::TqvGLabel(QWidget* parent) : TQVWin(parent) {
  view_ = new View(this, parent);
  SetControl(view_);
}

TqvGLabel::~TqvGLabel() {
  WithdrawOverlay(this);
  // The base frees the window after this destructor has freed the pictures.
  if (Control()) view_->Detach();
}

void TqvGLabel::PublishPlace(bool picture) {
  QWidget* w = Control();
  QWidget* parent = w ? w->parentWidget() : nullptr;
  if (!parent) return;
  // The surface beneath: the topmost earlier sibling under the label that
  // keeps a surface (the picture box filling the output window), else the
  // parent itself.
  int32_t surface = 0;
  QPoint origin;
  for (QObject* child : parent->children()) {
    if (child == w) break;
    auto* sibling = qobject_cast<QWidget*>(child);
    if (!sibling || sibling->isWindow() || !sibling->geometry().intersects(w->geometry())) continue;
    const int32_t handle = HandleOfWindow(sibling);
    if (handle > 0 && SurfaceSize(handle, nullptr, nullptr)) {
      surface = handle;
      origin = sibling->pos();
    }
  }
  if (surface == 0) surface = HandleOfWindow(parent);
  if (surface <= 0) return;
  const QPoint at = w->pos() - origin;
  PublishOverlay(this, surface, at.x(), at.y(), w->isVisible(), picture ? &picture_ : nullptr);
}

uint32_t TqvGLabel::DrawnColor() const {
  return TextGradient ? DarkenColor(text_color_, std::clamp(TextDarken, 0, 250)) : text_color_;
}

void TqvGLabel::Init() {
  if (Caption.empty()) Caption.assign(1, ' ');
  TQVWin::Init();
  QWidget* w = Control();
  if (!w) return;
  font_ = ParentFont && ParentControl() ? ParentControl()->font() : FontFromRec(Font);
  w->setFont(font_);
  text_color_ = ResolveColor(Font.Color);
  hover_handling_ = HoverColor != 0 || HoverUnderline;
  if (hover_handling_) HookMouseEnterLeave();
  initialised_ = true;
  Render();
}

void TqvGLabel::SetText(TData& v) {
  Caption = ReadText(v, TextPin, std::string());
  if (Caption.empty()) Caption.assign(1, ' ');
  Render();
}

void TqvGLabel::MouseEnter() {
  TQVWin::MouseEnter();
  if (!hover_handling_) return;
  if (HoverColor != 0) text_color_ = ResolveColor(HoverColor);
  if (HoverUnderline) font_.setUnderline(true);
  Render();
}

void TqvGLabel::MouseLeave() {
  TQVWin::MouseLeave();
  if (!hover_handling_) return;
  if (HoverColor != 0) text_color_ = ResolveColor(Font.Color);
  if (HoverUnderline) font_.setUnderline(false);
  Render();
}

bool TqvGLabel::HandleMessage(QObject* watched, QEvent* event) {
  const bool consumed = TQVWin::HandleMessage(watched, event);
  QWidget* w = Control();
  if (!w || watched != w) return consumed;
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide: PublishPlace(false); break;
    case QEvent::Resize:
      // Rendering resizes the label itself (AutoSize) and then renders at
      // the final size; only a size the picture does not have yet renders.
      if (!rendering_ && (picture_.Width() != w->width() || picture_.Height() != w->height()))
        Render();
      break;
    case QEvent::MouseButtonPress:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) pressed_ = true;
      break;
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() != Qt::LeftButton) break;
      const bool click = pressed_ && w->rect().contains(me->position().toPoint());
      pressed_ = false;
      if (click) FireEmpty(OnClick);
      break;
    }
    default: break;
  }
  return consumed;
}

void TqvGLabel::Render() {
  QWidget* w = Control();
  if (!w || !initialised_ || rendering_) return;
  rendering_ = true;

  const QString text = ToQString(Caption);
  font_.setStyleStrategy(Antialias ? QFont::PreferAntialias : QFont::NoAntialias);
  w->setFont(font_);
  const QFontMetrics metrics(font_);
  const int32_t th = metrics.height();
  const int32_t tw = metrics.horizontalAdvance(text);

  if (AutoSize) {
    switch (Align) {
      case 0: ResizeControl(tw, th); break;
      case 2:
      case 4: ResizeControl(0, th); break;
      case 1:
      case 3: ResizeControl(tw, 0); break;
      default: break;  // filling the parent: the parent decides
    }
  }

  const int32_t rw = w->width(), rh = w->height();
  strip_.SetSize(tw, th);
  picture_.SetSize(rw, rh);

  FillGradient(picture_, picture_.Bounds(), BackGradient, BackLight, Color, DarkenColor(Color, 100),
               BackGradientHorizontal, BackGradientReverse);

  const uint32_t drawn = DrawnColor();
  if (!picture_.Empty()) {
    // Where the text goes, as the Windows DrawText places one line: the
    // differences may be negative (text larger than the label) and are
    // divided truncating towards zero.
    const int32_t x = HAlign == 1 ? rw - tw : HAlign == 2 ? (rw - tw) / 2 : 0;
    const int32_t y = VAlign == 1 ? 0 : VAlign == 2 ? rh - th : (rh - th) / 2;
    const int32_t baseline = y + metrics.ascent();
    QImage image = ImageOver(picture_);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing, Antialias);
    p.setFont(font_);
    p.setPen(ToQColor(ShadowColor));
    p.drawText(QPoint(x + ShadowOffset, baseline + ShadowOffset), text);
    p.setPen(ToQColor(drawn));
    p.drawText(QPoint(x, baseline), text);
  }

  // Where the gradient is laid over the text: the text's origin, clamped
  // into the label.
  const int32_t ty = VAlign == 1   ? 0
                     : VAlign == 2 ? rh - std::min(th, rh)
                                   : (rh - std::min(th, rh)) / 2;
  const int32_t tx = HAlign == 1   ? rw - std::min(tw, rw)
                     : HAlign == 2 ? (rw - std::min(tw, rw)) / 2
                                   : 0;
  RenderTextGradient(text, tw, th, rw, rh);
  if (TextGradient) Recolour(drawn, tx, ty);

  rendering_ = false;
  PublishPlace(true);
  w->update();
}

void TqvGLabel::RenderTextGradient(const QString& text, int32_t tw, int32_t th, int32_t rw,
                                   int32_t rh) {
  const uint32_t drawn = DrawnColor();
  auto fill = [&](const TRect& r, bool horizontal) {
    FillGradient(strip_, r, TextGradient, TextLight, text_color_, drawn, horizontal,
                 TextGradientReverse);
  };
  if (!TextGradientHorizontal) {
    fill(MakeRect(0, 0, 1, std::min(th, rh)), false);
  } else if (PerLetter) {
    const QFontMetrics metrics(font_);
    int32_t pos = 0;
    for (qsizetype i = 0; i < text.size();) {
      // A character outside the basic plane is one letter of two code units.
      const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
      const int32_t w = metrics.horizontalAdvance(text.mid(i, units));
      fill(MakeRect(pos, 0, std::min(tw, pos + w), 1), true);
      pos += w;
      i += units;
    }
  } else {
    fill(MakeRect(0, 0, std::min(tw, rw), 1), true);
  }
}

void TqvGLabel::Recolour(uint32_t drawn, int32_t tx, int32_t ty) {
  const int32_t rw = picture_.Width(), rh = picture_.Height();
  if (!TextGradientHorizontal) {
    const int32_t rows = std::min(strip_.Height(), rh);
    for (int32_t y = 0; y < rows; ++y) {
      const uint32_t c = strip_.Pixel(0, y);
      for (int32_t x = 0; x < rw; ++x)
        if (picture_.Pixel(x, ty + y) == drawn) picture_.SetPixel(x, ty + y, c);
    }
  } else {
    const int32_t columns = std::min(strip_.Width(), rw);
    for (int32_t x = 0; x < columns; ++x) {
      const uint32_t c = strip_.Pixel(x, 0);
      for (int32_t y = 0; y < rh; ++y)
        if (picture_.Pixel(tx + x, y) == drawn) picture_.SetPixel(tx + x, y, c);
    }
  }
}
