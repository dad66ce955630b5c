// The control window's texts in both languages: every label, button, check
// box and radio button shows its whole text within the width the window
// gives it, and English (--lang en) replaces every Russian text.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>

#include <memory>
#include <string>
#include <vector>

#include "elements/controls/hint_manager.h"
#include "engine/win/main_form.h"
#include "engine/win/win_element.h"
#include "platform/desktop/ui_text.h"
#include "schemes/control_window_scheme.h"

namespace {
// The room a text needs in its widget: the text itself, plus the box or
// circle and its gap for check boxes and radio buttons (as the style draws
// them), plus a little frame for push buttons.
int NeededWidth(QWidget* w, const QString& text) {
  const int textWidth = QFontMetrics(w->font()).horizontalAdvance(text);
  QStyle* style = w->style();
  if (qobject_cast<QCheckBox*>(w))
    return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
           style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w) + textWidth;
  if (qobject_cast<QRadioButton*>(w))
    return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
           style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w) + textWidth;
  if (qobject_cast<QPushButton*>(w)) return textWidth + 6;
  return textWidth;
}

struct TShown {
  std::string Text;
  int Width;   // what the window gives it
  int Needed;  // what it needs
};

// Every text of the control window with its widths, the window's caption
// first.
std::vector<TShown> TextsOf(TControlWindowScheme& s) {
  std::vector<TShown> shown;
  QWidget* form = s.ControlForm->Control();
  shown.push_back({form->windowTitle().toStdString(), 0, 0});
  for (QWidget* w : form->findChildren<QWidget*>()) {
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
    else continue;
    if (text.isEmpty()) continue;
    TQVWin* element = TQVWin::ElementOf(w);
    const int width = element ? element->Width : w->width();
    shown.push_back({text.toStdString(), width, NeededWidth(w, text)});
    if (!w->toolTip().isEmpty()) shown.push_back({w->toolTip().toStdString(), 0, 0});
  }
  return shown;
}

bool HasCyrillic(const std::string& text) {
  return QString::fromStdString(text).contains(
      QRegularExpression(QStringLiteral("[\\x{0400}-\\x{04FF}]")));
}

TEST(ControlWindowTexts, EveryTextFitsInBothLanguages) {
  for (const char* language : {"ru", "en"}) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(UseUiLanguage(language));
    auto scheme = std::make_unique<TControlWindowScheme>();
    const std::vector<TShown> texts = TextsOf(*scheme);
    EXPECT_GT(texts.size(), 30u);
    for (const TShown& t : texts) {
      EXPECT_LE(t.Needed, t.Width) << "'" << t.Text << "' needs " << t.Needed << " px";
      if (std::string(language) == "en") {
        EXPECT_FALSE(HasCyrillic(t.Text)) << t.Text;
      }
    }
    if (std::string(language) == "en")
      EXPECT_EQ(texts.front().Text, "Control and debugging window");
    else EXPECT_EQ(texts.front().Text, "Окно контроля и отладки");
  }
  UseUiLanguage("ru");
}
// Every box, check box, radio button and button of the control window has
// a tooltip, and English gives each its own English one.
TEST(ControlWindowTexts, EveryControlHasATooltipInBothLanguages) {
  std::vector<std::string> russian;
  for (const char* language : {"ru", "en"}) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(UseUiLanguage(language));
    auto scheme = std::make_unique<TControlWindowScheme>();
    std::vector<std::string> tips;
    for (QWidget* w : scheme->ControlForm->Control()->findChildren<QWidget*>()) {
      if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractButton*>(w)) continue;
      const TQVWin* element = TQVWin::ElementOf(w);
      if (!element) continue;  // a part of a control, not a control
      const std::string tip = TQVHintManager::Instance().TipText(element);
      const QString name = qobject_cast<QAbstractButton*>(w)
                               ? qobject_cast<QAbstractButton*>(w)->text()
                               : qobject_cast<QLineEdit*>(w)->text();
      EXPECT_FALSE(tip.empty()) << "no tooltip on '" << name.toStdString() << "'";
      tips.push_back(tip);
    }
    EXPECT_GE(tips.size(), 28u) << "every control was walked";
    if (std::string(language) == "ru") {
      russian = tips;
      continue;
    }
    ASSERT_EQ(tips.size(), russian.size());
    for (size_t i = 0; i < tips.size(); ++i) {
      EXPECT_FALSE(HasCyrillic(tips[i])) << tips[i];
      EXPECT_NE(tips[i], russian[i]);
    }
  }
  UseUiLanguage("ru");
}
}  // namespace
