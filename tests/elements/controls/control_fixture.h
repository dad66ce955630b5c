#pragma once
// A shown window to put controls in, live dispatch, and a recorder for what
// the controls fire.

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "engine/container.h"
#include "engine/data.h"
#include "engine/link.h"
#include "tests/support/dispatch_scope.h"

// Logs every value it receives as "name value" ("name" alone for empty).
struct TRecorder : TElement {
  explicit TRecorder(std::vector<std::string>& log, std::string name)
      : log_(log), name_(std::move(name)) {}
  void Receive(TData& v) {
    std::string entry = name_;
    if (v.Kind == dtInteger) entry += " " + std::to_string(v.IntValue);
    else if (v.Kind == dtText) entry += " '" + v.Text + "'";
    else if (v.Kind != dtEmpty) entry += " kind" + std::to_string(v.Kind);
    log_.push_back(entry);
  }
  // Logs like Receive, then scribbles over the value it was given.
  void Spoil(TData& v) {
    Receive(v);
    MakeInteger(v, 99);
  }
  std::vector<std::string>& log_;
  std::string name_;
};

class ControlTest : public testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    window->resize(420, 300);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    scheme.reset();  // elements first, then their window
    window.reset();
  }

  template <class T>
  T* Add(QWidget* parent = nullptr) {
    return scheme->Add<T>(parent ? parent : window.get());
  }
  TRecorder* Recorder(const std::string& name) { return scheme->Add<TRecorder>(log, name); }

  DispatchScope dispatch;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<TSchemeBase> scheme = std::make_unique<TSchemeBase>();
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;
