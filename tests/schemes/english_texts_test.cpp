// Every Russian text in the program's sources has its English in the
// compiled translation: a caption, tooltip, window title, dialog title or
// filter, or message box text added without an entry in
// resources/translations/flickerbox_en.ts would show in Russian under
// --lang en, wherever it shows (also in the boxes and windows that the
// tests of the control window never open).
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop/ui_text.h"

namespace {
namespace fs = std::filesystem;

struct TLiteral {
  std::string Text;
  int Line;
};

bool HasCyrillic(const QString& text) {
  return text.contains(QRegularExpression(QStringLiteral("[\\x{0400}-\\x{04FF}]")));
}

// The string literals of a C++ source as the compiler sees them: comments
// and character literals skipped, escapes read, and literals that follow
// one another joined into one text.
std::vector<TLiteral> StringLiterals(const std::string& src) {
  std::vector<TLiteral> found;
  bool joins = false;  // the last token was a string literal
  int line = 1;
  const size_t n = src.size();
  auto skipTo = [&](size_t from, size_t to) {
    for (size_t k = from; k < to && k < n; ++k)
      if (src[k] == '\n') ++line;
    return to;
  };
  auto add = [&](std::string text, int at) {
    if (joins) found.back().Text += text;
    else found.push_back({std::move(text), at});
    joins = true;
  };
  for (size_t i = 0; i < n;) {
    const char c = src[i];
    if (c == '\n' || c == ' ' || c == '\t' || c == '\r') {
      if (c == '\n') ++line;
      ++i;
    } else if (src.compare(i, 2, "//") == 0) {
      i = src.find('\n', i);
      if (i == std::string::npos) break;
    } else if (src.compare(i, 2, "/*") == 0) {
      const size_t end = src.find("*/", i + 2);
      i = end == std::string::npos ? n : skipTo(i, end + 2);
    } else if (c == '\'' && !(i > 0 && std::isalnum(static_cast<unsigned char>(src[i - 1])))) {
      // A character literal (not a digit separator: 1'000).
      for (++i; i < n && src[i] != '\''; ++i)
        if (src[i] == '\\') ++i;
      ++i;
      joins = false;
    } else if (c == 'R' && i + 1 < n && src[i + 1] == '"') {
      const size_t open = src.find('(', i + 2);
      const std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
      const size_t end = src.find(close, open);
      const int at = line;
      add(src.substr(open + 1, end - open - 1), at);
      i = skipTo(i, end + close.size());
    } else if (c == '"') {
      const int at = line;
      std::string text;
      for (++i; i < n && src[i] != '"'; ++i) {
        if (src[i] != '\\' || i + 1 >= n) {
          text += src[i];
          continue;
        }
        const char e = src[++i];
        if (e == 'n') text += '\n';
        else if (e == 't') text += '\t';
        else if (e == 'x') {
          int value = 0;
          while (i + 1 < n && std::isxdigit(static_cast<unsigned char>(src[i + 1])))
            value = value * 16 + std::stoi(std::string(1, src[++i]), nullptr, 16);
          text += static_cast<char>(value);
        } else text += e;
      }
      ++i;
      add(std::move(text), at);
    } else {
      joins = false;
      ++i;
    }
  }
  return found;
}

TEST(EnglishTexts, TheReaderFindsLiteralsAsTheCompilerJoinsThem) {
  const std::vector<TLiteral> found = StringLiterals(
      "// \"не текст\"\n"
      "f(\"один \"\n  \"текст\", 'x', 1'000, \"\\\"в кавычках\\\"\");\n"
      "/* \"и не\n этот\" */ g(R\"(сырой \"текст\")\");\n");
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].Text, "один текст");
  EXPECT_EQ(found[0].Line, 2);
  EXPECT_EQ(found[1].Text, "\"в кавычках\"");
  EXPECT_EQ(found[2].Text, "сырой \"текст\"");
  EXPECT_EQ(found[2].Line, 5);
}

TEST(EnglishTexts, EveryRussianTextOfTheProgramHasItsEnglish) {
  const fs::path top = FB_SOURCE_DIR;
  int russian = 0;
  for (const char* layer : {"platform", "engine", "elements", "schemes", "app"}) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top / layer)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream src;
      src << in.rdbuf();
      for (const TLiteral& literal : StringLiterals(src.str())) {
        if (!HasCyrillic(QString::fromStdString(literal.Text))) continue;
        ++russian;
        const QString english = UiTextIn("en", literal.Text);
        EXPECT_FALSE(HasCyrillic(english))
            << fs::relative(entry.path(), top).string() << ":" << literal.Line << ": '"
            << literal.Text << "' has no English in resources/translations/flickerbox_en.ts";
      }
    }
  }
  // The control window alone has more than forty.
  EXPECT_GT(russian, 40);
}
}  // namespace
