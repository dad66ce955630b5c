// The whole program's "/iq" box, in-process: it speaks the language asked
// for wherever --lang stands, and nothing else is built.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/flickerbox_main.h"
#include "engine/win/main_form.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/ui_text.h"

namespace {
TEST(InfoBox, SpeaksTheLanguageOnEitherSideOfTheSwitch) {
  const std::vector<std::vector<std::string>> lines = {
      {"flickerbox", "/iq", "--lang", "en"},
      {"flickerbox", "--lang", "en", "/iq"},
      {"flickerbox", "/iq"},
  };
  const std::string wanted[] = {"Made by Qorvel.", "Made by Qorvel.", "Сделано в Qorvel."};
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> words = lines[i];
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> shown;
    SetDialogResponder([&](const TDialogRequest& r) {
      shown.push_back(UiText(r.Text).toStdString());
      return TDialogAnswer{kIdOk, {}};
    });
    EXPECT_EQ(RunFlickerbox(int(words.size()), argv.data()), 0);
    SetDialogResponder({});
    UseUiLanguage("ru");
    ASSERT_EQ(shown.size(), 1u) << words[1];
    EXPECT_EQ(shown[0], wanted[i]) << words[1];
    EXPECT_EQ(TQVMainForm::MainForm(), nullptr) << "no window was made";
  }
}
}  // namespace
