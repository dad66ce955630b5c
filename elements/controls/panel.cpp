#include "elements/controls/panel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "elements/controls/hint_manager.h"
#include "engine/win/qt_convert.h"
#include "platform/desktop/ui_text.h"

// Paints from a copy of the settings, so it never reads the element.
class TQVPanel::TPanelWidget : public QWidget {
 public:
  explicit TPanelWidget(QWidget* parent) : QWidget(parent) {}

  struct TLook {
    QString Caption;
    uint8_t InnerBevel = 0;
    uint8_t OuterBevel = 0;
    int BevelWidth = 1;
    uint8_t BorderStyle = 0;
    int BorderWidth = 0;
    uint8_t Alignment = 0;
  };
  void SetLook(const TLook& look) {
    look_ = look;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    QRect r = rect();
    if (look_.BorderStyle != 0) {
      p.setPen(Qt::black);
      p.drawRect(r.adjusted(0, 0, -1, -1));
      r.adjust(1, 1, -1, -1);
    }
    Bevel(p, r, look_.OuterBevel);
    r.adjust(look_.BorderWidth, look_.BorderWidth, -look_.BorderWidth, -look_.BorderWidth);
    Bevel(p, r, look_.InnerBevel);
    if (look_.Caption.isEmpty() || r.isEmpty()) return;
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (look_.Alignment == 1) horizontal = Qt::AlignRight;
    else if (look_.Alignment == 2) horizontal = Qt::AlignHCenter;
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(r, horizontal | Qt::AlignTop | Qt::TextSingleLine, look_.Caption);
  }

 private:
  // One bevel of BevelWidth rings, black and white; shrinks `r` past it.
  void Bevel(QPainter& p, QRect& r, uint8_t kind) const {
    // Any other kind leaves the rectangle as it is, so a missing bevel takes no space.
    if (kind != 1 && kind != 2) return;
    const QColor topLeft = kind == 2 ? Qt::white : Qt::black;
    const QColor bottomRight = kind == 2 ? Qt::black : Qt::white;
    for (int i = 0; i < look_.BevelWidth && r.width() > 0 && r.height() > 0; ++i) {
      p.setPen(topLeft);
      p.drawLine(r.left(), r.top(), r.right(), r.top());
      p.drawLine(r.left(), r.top(), r.left(), r.bottom());
      // Drawn second, so the top-right and bottom-left corner pixels take this colour.
      p.setPen(bottomRight);
      p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
      p.drawLine(r.right(), r.top(), r.right(), r.bottom());
      r.adjust(1, 1, -1, -1);
    }
  }

  TLook look_;
};

TQVPanel::TQVPanel(QWidget* parent) : TQVWin(parent) {
  InstallProcessHintManager();
  panel_ = new TPanelWidget(parent);
  SetControl(panel_);
}

void TQVPanel::Init() {
  TQVWin::Init();
  TPanelWidget::TLook look;
  look.Caption = UiText(Caption);
  look.InnerBevel = InnerBevel;
  look.OuterBevel = OuterBevel;
  look.BevelWidth = BevelWidth;
  look.BorderStyle = BorderStyle;
  look.BorderWidth = BorderWidth;
  look.Alignment = Alignment;
  panel_->SetLook(look);
}

bool TQVPanel::HandleMessage(QObject* watched, QEvent* event) {
  if (watched == Control()) {
    switch (event->type()) {
      case QEvent::Resize:
      case QEvent::EnabledChange: panel_->update(); break;
      case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
          // The base handles the press before OnClick fires. Returning from here keeps the call at
          // the end from handling the same event twice.
          const bool consumed = TQVWin::HandleMessage(watched, event);
          FireEmpty(OnClick);
          return consumed;
        }
        break;
      default: break;
    }
  }
  return TQVWin::HandleMessage(watched, event);
}
