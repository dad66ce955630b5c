#pragma once
// The remote page's server: HTTP and the page's WebSocket on a thread of
// their own, so that no client, however slow or many, holds the GUI
// thread. It knows the values only as JSON: the GUI side (remote_control.h)
// gives it every value and each change, and applies what the clients set.
//
// Why not QHttpServer: Qt 6.4's server reads a whole body into memory with
// no bound, keeps a silent client's connection for ever and takes any
// number of connections; none of that can be bounded from outside it. So
// the little HTTP the page needs is read here on QTcpServer (remote_http.h)
// and the WebSocket handshake and frames are QWebSocketServer's, handed
// the socket once the token and the Origin have been checked.
//
// Who may use it: every request carries the token (the page's address
// `?token=`, the cookie the page's first load sets, or `Authorization:
// Bearer`), compared in constant time; anything else gets a bare 403,
// whatever it asked for. The WebSocket's Origin must be the page's own
// (`http://` and the Host it was asked for).
//
// Bounds: kMaxConnections open at once (more are answered 503 and closed
// at once); a request's head and body within kRequestSeconds of its first
// byte, else 408; bodies over kMaxRequestBody refused with 413 before they
// are read; a client that does not read what it is sent is dropped once
// kMaxUnsent bytes wait for it.
//
// Threads: construct, Listen and destroy on one thread (the GUI thread);
// SetControls and ValueChanged from any thread. The apply function runs on
// the server's thread and must hand the work over (it gets a callback that
// may be called from any thread, once).

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

inline constexpr int kMaxConnections = 64;
inline constexpr int kRequestSeconds = 10;
inline constexpr int64_t kMaxUnsent = 1 << 20;

struct TRemoteSetResult {
  int Status = 200;   // 200, 400, 404 or 503 (what PUT answers)
  std::string Error;  // "" when set
  QString Name;       // the value's name, as the registry spells it
  QJsonValue Value;   // its value now (also when refused: what it kept)
  // Whether the set changed it: every page has been told then already.
  bool Changed = false;
};

using TRemoteApply = std::function<void(const std::string& name, const QJsonValue& value,
                                        std::function<void(TRemoteSetResult)> done)>;

class TRemoteServer {
 public:
  TRemoteServer(std::string token, TRemoteApply apply);
  ~TRemoteServer();
  TRemoteServer(const TRemoteServer&) = delete;
  TRemoteServer& operator=(const TRemoteServer&) = delete;

  // Starts the thread and listens on `address` ("127.0.0.1", "0.0.0.0",
  // "::1") and `port` (0: any free one). False with one line in `error`.
  bool Listen(const std::string& address, uint16_t port, std::string* error);
  uint16_t Port() const { return port_; }

  // What a page is told when it connects: the controls as the page builds
  // them ({"type": "controls", ...} with "values" inside) and the values
  // GET /api/state answers. Until then every request answers 503.
  void SetControls(const QJsonObject& controls, const QJsonObject& values);
  // One value changed: every page is told.
  void ValueChanged(const QString& name, const QJsonValue& value);

  // For the tests: connections open now (any thread).
  int OpenConnections() const;

  // Inside remote_server.cpp: the server on its thread, and what the two
  // threads share.
  class TNet;
  struct TShared;

 private:
  void Post(std::function<void(TNet&)> work) const;

  std::string token_;
  TRemoteApply apply_;
  std::shared_ptr<TShared> shared_;
  std::unique_ptr<class TNetThread> thread_;
  uint16_t port_ = 0;
};
