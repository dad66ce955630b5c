#pragma once
// The control window served by a remote page on a free port of 127.0.0.1,
// and a plain client for it: bytes over a socket of the test's own, run on
// a thread beside the GUI thread so that the GUI thread goes on serving
// the sets meanwhile.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "app/remote_control.h"
#include "platform/desktop/ui_text.h"
#include "schemes/control_values.h"
#include "schemes/control_window_scheme.h"

namespace remote_test {

inline const std::string kToken = "0123456789abcdef0123456789abcdef";

struct THttpAnswer {
  int Status = 0;  // 0: the connection closed with no answer
  std::string Head;
  std::string Body;
};

// A connected socket to 127.0.0.1:port, reads timing out after `seconds`.
inline int Connect(uint16_t port, int seconds = 30) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval timeout{seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

inline bool SendAll(int fd, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

// One answer: the head, then as much body as Content-Length says.
inline THttpAnswer ReadAnswer(int fd) {
  THttpAnswer answer;
  std::string bytes;
  char buffer[4096];
  size_t end = std::string::npos;
  size_t length = 0;
  for (;;) {
    if (end == std::string::npos && (end = bytes.find("\r\n\r\n")) != std::string::npos) {
      answer.Head = bytes.substr(0, end);
      answer.Status = std::atoi(answer.Head.c_str() + 9);
      const size_t at = answer.Head.find("Content-Length: ");
      if (at != std::string::npos) length = std::stoul(answer.Head.substr(at + 16));
    }
    if (end != std::string::npos && bytes.size() >= end + 4 + length) {
      answer.Body = bytes.substr(end + 4, length);
      return answer;
    }
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return answer;
    bytes.append(buffer, size_t(n));
  }
}

// `work` on a thread of its own while this (the GUI) thread serves events,
// for at most two minutes.
template <typename F>
auto WhileServing(F work) {
  auto done = std::async(std::launch::async, std::move(work));
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
         std::chrono::steady_clock::now() < until)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done.get();
}

// Serves events until `condition` holds or two minutes pass.
template <typename F>
bool ServeUntil(F condition) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

class RemoteTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UseUiLanguage("ru"));
    scheme_ = std::make_unique<TClassMainForm_1FF8B90>();
    remote_ = std::make_unique<TRemoteControl>(kToken);
    std::string error;
    ASSERT_TRUE(remote_->Listen("127.0.0.1", 0, &error)) << error;
    remote_->Attach(*scheme_);
  }
  void TearDown() override {
    remote_.reset();
    scheme_.reset();
  }

  uint16_t Port() const { return remote_->Port(); }
  TClassMainForm_1FF8B90& Scheme() { return *scheme_; }
  TRemoteControl& Remote() { return *remote_; }
  std::string Read(const char* name) { return ReadControlValue(*scheme_, *FindControlValue(name)); }
  void Set(const char* name, const std::string& text) {
    ASSERT_EQ(SetControlValue(*scheme_, *FindControlValue(name), text), "");
  }

  // One request on a connection of its own, answered while the GUI thread
  // serves.
  THttpAnswer Ask(const std::string& request) {
    const uint16_t port = Port();
    return WhileServing([port, request] {
      const int fd = Connect(port);
      THttpAnswer answer;
      if (fd >= 0 && SendAll(fd, request)) answer = ReadAnswer(fd);
      if (fd >= 0) ::close(fd);
      return answer;
    });
  }
  static std::string Put(const std::string& name, const std::string& body,
                         const std::string& extra = "Authorization: Bearer " + kToken + "\r\n") {
    return "PUT /api/" + name + " HTTP/1.1\r\nHost: x\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  static std::string Get(const std::string& target,
                         const std::string& extra = "Authorization: Bearer " + kToken + "\r\n") {
    return "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
  }

 private:
  std::unique_ptr<TClassMainForm_1FF8B90> scheme_;
  std::unique_ptr<TRemoteControl> remote_;
};

}  // namespace remote_test
