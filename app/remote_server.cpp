#include "app/remote_server.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <vector>

#include "app/remote_http.h"
#include "app/remote_messages.h"
#include "app/remote_token.h"

namespace {
constexpr char kCookie[] = "flickerbox_token";

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
  }
  return "Error";
}

QByteArray Response(int status, const QByteArray& type, const QByteArray& body,
                    const QByteArray& extraHeaders, bool close) {
  QByteArray r = "HTTP/1.1 " + QByteArray::number(status) + " " + Reason(status) + "\r\n";
  r += "Content-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
  r += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
       "Referrer-Policy: no-referrer\r\nX-Frame-Options: DENY\r\n";
  r += extraHeaders;
  if (close) r += "Connection: close\r\n";
  return r + "\r\n" + body;
}

QByteArray Text(int status) { return QByteArray(Reason(status)) + "\n"; }

QByteArray Json(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray ErrorJson(const std::string& why) {
  return Json({{QStringLiteral("error"), QString::fromStdString(why)}});
}

// Read once: the page and its script are carried in the program.
QByteArray Resource(const char* name) {
  QFile file(QString::fromLatin1(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One line for a dropped message, at most one a second: a client sending
// rubbish quickly must not flood the terminal. Net thread only.
class TDropReport {
 public:
  void Say(const std::string& why) {
    const auto now = std::chrono::steady_clock::now();
    if (said_ && now - last_ < std::chrono::seconds(1)) {
      ++quiet_;
      return;
    }
    std::string more;
    if (quiet_ > 0) more = " (and " + std::to_string(quiet_) + " more since the last line)";
    std::fprintf(stderr, "flickerbox: remote: dropped a message: %s%s\n", why.c_str(),
                 more.c_str());
    said_ = true;
    last_ = now;
    quiet_ = 0;
  }

 private:
  bool said_ = false;
  std::chrono::steady_clock::time_point last_;
  long quiet_ = 0;
};

class TListener : public QTcpServer {
 public:
  std::function<void(qintptr)> Incoming;

 protected:
  void incomingConnection(qintptr descriptor) override { Incoming(descriptor); }
};
}  // namespace

struct TRemoteServer::TShared {
  std::mutex Lock;
  TNet* Net = nullptr;
  std::atomic<int> Open{0};
};

namespace {
// One open connection, for as long as its socket lives.
class TOpenCount : public QObject {
 public:
  TOpenCount(QObject* socket, std::shared_ptr<TRemoteServer::TShared> shared)
      : QObject(socket), shared_(std::move(shared)) {
    ++shared_->Open;
  }
  ~TOpenCount() override { --shared_->Open; }

 private:
  std::shared_ptr<TRemoteServer::TShared> shared_;
};
}  // namespace

class TRemoteServer::TNet {
 public:
  TNet(std::string token, TRemoteApply apply, std::shared_ptr<TShared> shared)
      : token_(std::move(token)),
        apply_(std::move(apply)),
        shared_(std::move(shared)),
        sockets_(QStringLiteral("Flickerbox"), QWebSocketServer::NonSecureMode) {
    mailbox_ = new QSocketNotifier(mailFd_, QSocketNotifier::Read, &anchor_);
    QObject::connect(mailbox_, &QSocketNotifier::activated, &anchor_, [this] { Deliver(); });
    page_ = Resource(":/remote/index.html");
    script_ = Resource(":/remote/remote.js");
    listener_.Incoming = [this](qintptr d) { Accept(d); };
    // The handshake was checked before the socket came here; these bound
    // what a page may send.
    sockets_.setHandshakeTimeout(std::chrono::milliseconds(kRequestSeconds * 1000));
    QObject::connect(&sockets_, &QWebSocketServer::newConnection, &anchor_, [this] {
      while (QWebSocket* ws = sockets_.nextPendingConnection()) Welcome(ws);
    });
  }

  ~TNet() {
    // The pages first: their sockets die with them.
    for (QWebSocket* ws : pages_) delete ws;
    delete mailbox_;
    ::close(mailFd_);
  }

  // Runs `work` on the server's thread, in the order pushed. Any thread,
  // holding TShared::Lock with TShared::Net set (so that the server
  // outlives the call). The hand-over is a lock and an eventfd of our own,
  // not Qt's event queue: ThreadSanitizer follows ours, and Qt's locks are
  // futexes it cannot see.
  void Push(std::function<void()> work) {
    {
      std::lock_guard lock(mailLock_);
      mail_.push_back(std::move(work));
    }
    const uint64_t one = 1;
    if (::write(mailFd_, &one, sizeof one) < 0) {
      // Only a full counter (2^64 wake-ups unread) fails: one is pending.
    }
  }

  bool Listen(const QHostAddress& address, uint16_t port, std::string* error, uint16_t* bound) {
    listener_.setMaxPendingConnections(kMaxConnections);
    if (!listener_.listen(address, port)) {
      *error = listener_.errorString().toStdString();
      return false;
    }
    *bound = listener_.serverPort();
    return true;
  }

  void SetControls(const QJsonObject& controls, const QJsonObject& values) {
    controls_ = controls;
    values_ = values;
    ready_ = true;
    for (QWebSocket* ws : pages_) SendTo(ws, Controls());
  }

  void ValueChanged(const QString& name, const QJsonValue& value) {
    values_.insert(name, value);
    const QByteArray message = Json({{QStringLiteral("type"), QStringLiteral("value")},
                                     {QStringLiteral("name"), name},
                                     {QStringLiteral("value"), value}});
    // Copied: a page dropped while sending leaves the list.
    const std::vector<QWebSocket*> pages = pages_;
    for (QWebSocket* ws : pages) SendTo(ws, message);
  }

 private:
  struct TConnection {
    QPointer<QTcpSocket> Socket;
    QObject* Context = nullptr;  // owns every connection of ours to the socket
    QTimer* Deadline = nullptr;
    THttpRequest Request;
    bool HaveHead = false;
    bool Busy = false;  // a set is with the GUI thread
    bool Closing = false;
  };
  using TConnectionPtr = std::shared_ptr<TConnection>;

  void Accept(qintptr descriptor) {
    if (shared_->Open.load() >= kMaxConnections) {
      // Refused at once, without a socket object: a flood costs a few
      // bytes and a close each.
      static const char kBusy[] =
          "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      ::send(static_cast<int>(descriptor), kBusy, sizeof kBusy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      ::close(static_cast<int>(descriptor));
      return;
    }
    auto* socket = new QTcpSocket(&anchor_);
    if (!socket->setSocketDescriptor(descriptor)) {
      ::close(static_cast<int>(descriptor));
      delete socket;
      return;
    }
    // Counted by a child, not a signal: QWebSocketServer cuts every
    // connection to a socket it is handed.
    new TOpenCount(socket, shared_);
    auto c = std::make_shared<TConnection>();
    c->Socket = socket;
    c->Context = new QObject(socket);
    c->Deadline = new QTimer(c->Context);
    c->Deadline->setSingleShot(true);
    c->Deadline->setInterval(kRequestSeconds * 1000);
    QObject::connect(c->Deadline, &QTimer::timeout, c->Context, [this, c] { TimedOut(c); });
    QObject::connect(socket, &QTcpSocket::readyRead, c->Context, [this, c] { Serve(c); });
    QObject::connect(socket, &QTcpSocket::bytesWritten, c->Context, [this, c] { Serve(c); });
    QObject::connect(socket, &QTcpSocket::disconnected, c->Context,
                     [socket] { socket->deleteLater(); });
    c->Deadline->start();
  }

  void Deliver() {
    uint64_t count = 0;
    if (::read(mailFd_, &count, sizeof count) < 0) return;
    std::vector<std::function<void()>> mail;
    {
      std::lock_guard lock(mailLock_);
      mail.swap(mail_);
    }
    for (auto& work : mail) work();
  }

  void TimedOut(const TConnectionPtr& c) {
    if (c->Busy || !c->Socket) return;
    // A request begun and not finished hears why; an idle one just ends.
    if (c->HaveHead || c->Socket->bytesAvailable() > 0)
      Send(c, 408, Text(408), "text/plain", "", true);
    else c->Socket->disconnectFromHost();
    c->Closing = true;
  }

  void Serve(const TConnectionPtr& c) {
    QTcpSocket* socket = c->Socket;
    while (socket && !c->Busy && !c->Closing) {
      // What the client has not read back yet holds its next answer.
      if (socket->bytesToWrite() > kMaxUnsent) return;
      if (!c->HaveHead) {
        if (socket->bytesAvailable() == 0) return;
        const QByteArray bytes = socket->peek(kMaxRequestHead + 1);
        switch (
            ReadHttpHead(std::string_view(bytes.constData(), size_t(bytes.size())), &c->Request)) {
          case THeadRead::Incomplete: return;
          case THeadRead::TooLarge: return Send(c, 431, Text(431), "text/plain", "", true);
          case THeadRead::Malformed: return Send(c, 400, Text(400), "text/plain", "", true);
          case THeadRead::ChunkedBody: return Send(c, 411, Text(411), "text/plain", "", true);
          case THeadRead::Complete: break;
        }
        if (IsUpgrade(c->Request)) return Upgrade(c);
        socket->read(qint64(c->Request.HeadSize));
        if (c->Request.ContentLength > kMaxRequestBody)
          return Send(c, 413, Text(413), "text/plain", "", true);
        c->HaveHead = true;
      }
      if (socket->bytesAvailable() < qint64(c->Request.ContentLength)) return;
      const QByteArray body = socket->read(qint64(c->Request.ContentLength));
      c->HaveHead = false;
      Handle(c, body);
    }
  }

  static bool IsUpgrade(const THttpRequest& r) {
    QByteArray upgrade = QByteArray::fromStdString(r.Header("upgrade")).toLower();
    return upgrade == "websocket";
  }

  // The token from the cookie, the address or the Authorization header.
  bool Authorized(const THttpRequest& r) const {
    bool ok = false;
    // All three are compared, whichever holds it: no early way out.
    ok |= SameToken(token_, CookieValue(r.Header("cookie"), kCookie));
    ok |= SameToken(token_, QueryValue(r.Query, "token"));
    ok |= SameToken(token_, BearerToken(r.Header("authorization")));
    return ok;
  }

  // A browser's request from a page of another site carries that site's
  // Origin; the page's own is this server as the browser addressed it.
  static bool OwnOrigin(const THttpRequest& r) {
    const std::string host = r.Header("host");
    return !host.empty() && r.Header("origin") == "http://" + host;
  }

  void Upgrade(const TConnectionPtr& c) {
    const THttpRequest& r = c->Request;
    if (r.Method != "GET" || r.Path != "/ws" || !Authorized(r) || !OwnOrigin(r) || !ready_)
      return Send(c, 403, Text(403), "text/plain", "", true);
    QTcpSocket* socket = c->Socket;
    // Ours no longer: every connection of ours to it goes with Context.
    delete c->Context;
    c->Context = nullptr;
    // QWebSocketServer cuts every connection to the socket; one whose
    // handshake it refuses is left to us, so it is looked at once the
    // handshake's time is up.
    QTimer::singleShot(kRequestSeconds * 1000 + 1000, &anchor_, [this, s = QPointer(socket)] {
      if (s && !Claimed(s)) s->deleteLater();
    });
    sockets_.handleConnection(socket);
  }

  bool Claimed(QTcpSocket* socket) {
    for (QWebSocket* ws : pages_)
      if (ws->peerPort() == socket->peerPort() && ws->peerAddress() == socket->peerAddress())
        return true;
    return false;
  }

  void Welcome(QWebSocket* ws) {
    ws->setMaxAllowedIncomingMessageSize(kMaxRequestBody);
    ws->setMaxAllowedIncomingFrameSize(kMaxRequestBody);
    ws->setOutgoingFrameSize(kMaxRequestBody);
    pages_.push_back(ws);
    QObject::connect(ws, &QWebSocket::disconnected, &anchor_, [this, ws] { Drop(ws); });
    QObject::connect(ws, &QWebSocket::textMessageReceived, &anchor_,
                     [this, ws](const QString& text) { Received(ws, text.toUtf8()); });
    QObject::connect(ws, &QWebSocket::binaryMessageReceived, &anchor_,
                     [this](const QByteArray&) { drops_.Say("a binary message"); });
    SendTo(ws, Controls());
  }

  void Drop(QWebSocket* ws) {
    for (auto it = pages_.begin(); it != pages_.end(); ++it)
      if (*it == ws) {
        pages_.erase(it);
        ws->deleteLater();
        return;
      }
  }

  void SendTo(QWebSocket* ws, const QByteArray& message) {
    // A page that stopped reading is dropped before it costs more memory.
    if (ws->bytesToWrite() > kMaxUnsent) {
      ws->abort();
      Drop(ws);
      return;
    }
    ws->sendTextMessage(QString::fromUtf8(message));
  }

  QByteArray Controls() const {
    QJsonObject message = controls_;
    message.insert(QStringLiteral("type"), QStringLiteral("controls"));
    message.insert(QStringLiteral("values"), values_);
    return Json(message);
  }

  void Received(QWebSocket* ws, const QByteArray& message) {
    std::string name, why;
    QJsonValue value;
    if (!ReadSocketMessage(message, &name, &value, &why)) return drops_.Say(why);
    QPointer<QWebSocket> page(ws);
    Apply(name, value, [this, page](TRemoteSetResult result) {
      if (!result.Error.empty()) drops_.Say(result.Error);
      // A change has been told to every page, the sender too (before
      // this, through the same queue). When nothing changed (a refusal, a
      // number brought to the value it had) the sender still hears the
      // value as it stands, so that its control shows the truth.
      if (page && !result.Name.isEmpty() && !result.Changed)
        SendTo(page, Json({{QStringLiteral("type"), QStringLiteral("value")},
                           {QStringLiteral("name"), result.Name},
                           {QStringLiteral("value"), result.Value}}));
    });
  }

  // `done` runs on this thread.
  void Apply(const std::string& name, const QJsonValue& value,
             std::function<void(TRemoteSetResult)> done) {
    std::weak_ptr<TShared> shared = shared_;
    apply_(name, value, [shared, done = std::move(done)](TRemoteSetResult result) {
      const auto s = shared.lock();
      if (!s) return;
      std::lock_guard lock(s->Lock);
      if (!s->Net) return;
      s->Net->Push([done, result = std::move(result)] { done(result); });
    });
  }

  void Handle(const TConnectionPtr& c, const QByteArray& body) {
    const THttpRequest& r = c->Request;
    const bool close = r.Header("connection") == "close";
    // Nothing is said to a client without the token: not even whether
    // what it asked for exists.
    if (!Authorized(r)) return Send(c, 403, Text(403), "text/plain", "", true);
    if (!ready_) return Send(c, 503, Text(503), "text/plain", "", close);
    const bool get = r.Method == "GET";
    if (r.Path == "/" || r.Path == "/index.html") {
      if (!get) return Send(c, 405, Text(405), "text/plain", "Allow: GET\r\n", close);
      QByteArray headers =
          "Content-Security-Policy: default-src 'none'; script-src 'self'; "
          "style-src 'unsafe-inline'; connect-src 'self'; img-src 'self' data:; "
          "base-uri 'none'; form-action 'none'; frame-ancestors 'none'\r\n";
      // The first load, with the token in the address, leaves it in a
      // cookie that no script reads and no other site's request carries.
      if (SameToken(token_, QueryValue(r.Query, "token")))
        headers += QByteArray("Set-Cookie: ") + kCookie + "=" + QByteArray::fromStdString(token_) +
                   "; Path=/; HttpOnly; SameSite=Strict\r\n";
      return Send(c, 200, page_, "text/html; charset=utf-8", headers, close);
    }
    if (r.Path == "/remote.js") {
      if (!get) return Send(c, 405, Text(405), "text/plain", "Allow: GET\r\n", close);
      return Send(c, 200, script_, "text/javascript; charset=utf-8", "", close);
    }
    if (r.Path == "/api/state") {
      if (!get) return Send(c, 405, Text(405), "text/plain", "Allow: GET\r\n", close);
      return Send(c, 200, Json(values_), "application/json", "", close);
    }
    if (r.Path.rfind("/api/", 0) == 0) {
      if (r.Method != "PUT") return Send(c, 405, Text(405), "text/plain", "Allow: PUT\r\n", close);
      // A browser's PUT from another site never carries the cookie
      // (SameSite); one that names another site as its origin is refused
      // all the same.
      if (!r.Header("origin").empty() && !OwnOrigin(r))
        return Send(c, 403, Text(403), "text/plain", "", true);
      QJsonValue value;
      std::string why;
      if (!ReadSetBody(body, &value, &why)) {
        drops_.Say(why);
        return Send(c, 400, ErrorJson(why), "application/json", "", close);
      }
      c->Busy = true;
      Apply(r.Path.substr(5), value, [this, c, close](TRemoteSetResult result) {
        c->Busy = false;
        if (!c->Socket) return;
        if (result.Status == 200)
          Send(c, 200,
               Json({{QStringLiteral("name"), result.Name},
                     {QStringLiteral("value"), result.Value}}),
               "application/json", "", close);
        else Send(c, result.Status, ErrorJson(result.Error), "application/json", "", close);
        Serve(c);
      });
      return;
    }
    Send(c, 404, Text(404), "text/plain", "", close);
  }

  void Send(const TConnectionPtr& c, int status, const QByteArray& body, const QByteArray& type,
            const QByteArray& headers, bool close) {
    if (!c->Socket) return;
    close = close || c->Request.Method.empty() || c->Request.Header("connection") == "close";
    c->Socket->write(Response(status, type, body, headers, close));
    if (close) {
      c->Closing = true;
      c->Socket->disconnectFromHost();
    } else if (c->Deadline) {
      c->Deadline->start();
    }
  }

  std::string token_;
  TRemoteApply apply_;
  std::shared_ptr<TShared> shared_;
  int mailFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  std::mutex mailLock_;
  std::vector<std::function<void()>> mail_;
  QObject anchor_;
  QSocketNotifier* mailbox_ = nullptr;
  TListener listener_;
  QWebSocketServer sockets_;
  std::vector<QWebSocket*> pages_;
  QByteArray page_, script_;
  QJsonObject controls_, values_;
  bool ready_ = false;
  TDropReport drops_;
};

// The server's thread: the server is made, listens, serves and is
// destroyed on it.
class TNetThread : public QThread {
 public:
  TNetThread(std::string token, TRemoteApply apply, std::shared_ptr<TRemoteServer::TShared> shared,
             QHostAddress address, uint16_t port)
      : token_(std::move(token)),
        apply_(std::move(apply)),
        shared_(std::move(shared)),
        address_(address),
        port_(port) {}

  struct TStarted {
    bool Ok = false;
    std::string Error;
    uint16_t Port = 0;
  };
  std::promise<TStarted> Started;

 protected:
  void run() override {
    TStarted started;
    {
      TRemoteServer::TNet net(token_, apply_, shared_);
      started.Ok = net.Listen(address_, port_, &started.Error, &started.Port);
      if (started.Ok) {
        std::lock_guard lock(shared_->Lock);
        shared_->Net = &net;
      }
      Started.set_value(started);
      if (started.Ok) exec();
      std::lock_guard lock(shared_->Lock);
      shared_->Net = nullptr;
    }
  }

 private:
  std::string token_;
  TRemoteApply apply_;
  std::shared_ptr<TRemoteServer::TShared> shared_;
  QHostAddress address_;
  uint16_t port_;
};

TRemoteServer::TRemoteServer(std::string token, TRemoteApply apply)
    : shared_(std::make_shared<TShared>()) {
  token_ = std::move(token);
  apply_ = std::move(apply);
}

TRemoteServer::~TRemoteServer() {
  if (thread_) {
    thread_->quit();
    thread_->wait();
  }
}

bool TRemoteServer::Listen(const std::string& address, uint16_t port, std::string* error) {
  QHostAddress host;
  if (!host.setAddress(QString::fromStdString(address))) {
    *error = "not an address: " + address;
    return false;
  }
  thread_ = std::make_unique<TNetThread>(token_, apply_, shared_, host, port);
  auto started = thread_->Started.get_future();
  thread_->start();
  const TNetThread::TStarted result = started.get();
  if (!result.Ok) {
    thread_->wait();
    thread_.reset();
    *error = result.Error;
    return false;
  }
  port_ = result.Port;
  return true;
}

void TRemoteServer::Post(std::function<void(TNet&)> work) const {
  std::lock_guard lock(shared_->Lock);
  if (TNet* net = shared_->Net) net->Push([net, work = std::move(work)] { work(*net); });
}

void TRemoteServer::SetControls(const QJsonObject& controls, const QJsonObject& values) {
  Post([controls, values](TNet& net) { net.SetControls(controls, values); });
}

void TRemoteServer::ValueChanged(const QString& name, const QJsonValue& value) {
  Post([name, value](TNet& net) { net.ValueChanged(name, value); });
}

int TRemoteServer::OpenConnections() const { return shared_->Open.load(); }
