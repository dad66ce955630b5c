// The remote page's server without a browser: the token, the requests and
// the bounds, the values set and told, with clients made of plain sockets
// and Qt's own WebSocket.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <poll.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "app/remote_http.h"
#include "app/remote_messages.h"
#include "app/remote_server.h"
#include "app/remote_token.h"
#include "fuzz/fuzz_remote.h"
#include "tests/remote/remote_fixture.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_support.h"

using namespace remote_test;

namespace {
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

QJsonObject Object(const std::string& body) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}
}  // namespace

TEST(RemoteToken, MadeFromTheSystemsRandomnessReadFromAFileComparedWhole) {
  const std::string a = MakeRemoteToken(), b = MakeRemoteToken();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
  EXPECT_NE(a, b);

  EXPECT_TRUE(SameToken(kToken, kToken));
  for (const std::string& wrong : {std::string(), kToken.substr(0, 31), kToken + "0",
                                   std::string(kToken).replace(31, 1, "e"), kToken + kToken})
    EXPECT_FALSE(SameToken(kToken, wrong)) << wrong;
  EXPECT_FALSE(SameToken("", ""));

  struct TCase {
    std::string Content;  // "<none>": no file
    std::string Token;    // "" = refused
    std::string Why;
  };
  const TCase cases[] = {
      {"<none>", "", "cannot read"},
      {"", "", "is empty"},
      {"\nsecond line is not read\n", "", "is empty"},
      {"short\n", "", "shorter than 16"},
      {"with a space in it\n", "", "holds a character"},
      {"kept-by-the-user-1234\r\nanother line\n", "kept-by-the-user-1234", ""},
      {"no-newline-at-the-end", "no-newline-at-the-end", ""},
  };
  for (const TCase& c : cases) {
    const std::string path = TempDir() + "token";
    std::remove(path.c_str());
    if (c.Content != "<none>") std::ofstream(path) << c.Content;
    std::string token, error;
    EXPECT_EQ(ReadRemoteTokenFile(path, &token, &error), !c.Token.empty()) << c.Content;
    EXPECT_EQ(token, c.Token);
    if (!c.Why.empty()) {
      EXPECT_NE(error.find(c.Why), std::string::npos) << error;
    }
  }
}

// The address as a QR code for a terminal: a square of modules with its
// quiet zone, two rows a line, the three finder patterns in its corners.
TEST(RemoteToken, TheAddressAsAQrCodeForATerminal) {
  const std::string code = TerminalQrCode("http://127.0.0.1:8080/?token=" + kToken);
  std::vector<std::string> lines;
  std::istringstream in(code);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_FALSE(lines.empty());
  // Every line is as wide as the code is tall (in modules).
  const QString first = QString::fromStdString(lines[0]);
  for (const std::string& line : lines)
    EXPECT_EQ(QString::fromStdString(line).size(), first.size());
  EXPECT_EQ(qsizetype(lines.size()), (first.size() + 1) / 2);
  // Version 3 or more for this length: at least 29 modules and the zone.
  EXPECT_GE(first.size(), 33);
  // The quiet zone is light all round the first line.
  EXPECT_EQ(first, QString(first.size(), QChar(0x2588)));
}

TEST(RemoteHttp, HeadsAreReadWithinTheirBounds) {
  struct TCase {
    std::string Bytes;
    THeadRead Read;
  };
  const TCase cases[] = {
      {"GET / HTTP/1.1\r\nHost: a\r\n", THeadRead::Incomplete},
      {"GET /?token=x HTTP/1.1\r\nHost: a\r\n\r\n", THeadRead::Complete},
      {"GET / HTTP/1.0\r\n\r\n", THeadRead::Complete},
      {"GET / HTTP/2\r\n\r\n", THeadRead::Malformed},
      {"GET http://a/ HTTP/1.1\r\n\r\n", THeadRead::Malformed},
      {"GET / HTTP/1.1\r\nno colon\r\n\r\n", THeadRead::Malformed},
      {"GET / HTTP/1.1\r\nX: a\x01z\r\n\r\n", THeadRead::Malformed},
      {"G(T / HTTP/1.1\r\n\r\n", THeadRead::Malformed},
      {"PUT /api/x HTTP/1.1\r\nContent-Length: 12a\r\n\r\n", THeadRead::Malformed},
      {"PUT /api/x HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", THeadRead::Malformed},
      {"PUT /api/x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", THeadRead::ChunkedBody},
      {"GET / HTTP/1.1\r\nX: " + std::string(kMaxRequestHead, 'a'), THeadRead::TooLarge},
      {"GET / HTTP/1.1\r\nX: " + std::string(kMaxRequestHead, 'a') + "\r\n\r\n",
       THeadRead::TooLarge},
  };
  for (const TCase& c : cases) {
    THttpRequest request;
    EXPECT_EQ(ReadHttpHead(c.Bytes, &request), c.Read) << c.Bytes.substr(0, 60);
  }
  THttpRequest r;
  ASSERT_EQ(ReadHttpHead("PUT /api/glow?a=1&token=t#x HTTP/1.1\r\nCOOKIE: a=b; "
                         "flickerbox_token = c \r\nContent-Length: 5\r\nAuthorization: "
                         "bearer  zz\r\n\r\nhello",
                         &r),
            THeadRead::Complete);
  EXPECT_EQ(r.Path, "/api/glow");
  EXPECT_EQ(QueryValue(r.Query, "token"), "t");
  EXPECT_EQ(QueryValue(r.Query, "b"), "");
  EXPECT_EQ(CookieValue(r.Header("cookie"), "flickerbox_token"), "c");
  EXPECT_EQ(BearerToken(r.Header("authorization")), "zz");
  EXPECT_EQ(r.ContentLength, 5u);
}

TEST(RemoteMessages, ValuesAreReadAsTheirKindAndBroughtIntoRange) {
  struct TCase {
    const char* Name;
    QJsonValue Json;
    std::string Text;  // "!" = refused
  };
  const TNumberRange range{1, 1000};
  const TCase cases[] = {
      {"intensity", 5000, "1000"},
      {"intensity", -7, "1"},
      {"intensity", 2.5, "2"},  // half to even
      {"intensity", 3.5, "4"},
      {"intensity", -1e300, "1"},
      {"intensity", QStringLiteral("12"), "12"},
      {"intensity", QStringLiteral("0x20"), "32"},
      {"intensity", QStringLiteral("12abc"), "!"},
      {"intensity", true, "!"},
      {"glow", true, "true"},
      {"glow", 0, "false"},
      {"glow", QStringLiteral("On"), "On"},
      {"glow", 2, "!"},
      {"glow", QStringLiteral("maybe"), "!"},
      {"source", QStringLiteral("Picture"), "Picture"},
      {"source", 7, "camera"},
      {"source", -3, "picture"},
      {"source", QStringLiteral("tape"), "!"},
  };
  for (const TCase& c : cases) {
    std::string text, why;
    const bool taken = ValueText(*FindControlValue(c.Name), c.Json, range, &text, &why);
    EXPECT_EQ(taken ? text : "!", c.Text) << c.Name << " " << why;
    if (!taken) {
      EXPECT_NE(why.find(c.Name), std::string::npos) << why;
    }
  }

  std::string name, why;
  QJsonValue value;
  EXPECT_TRUE(ReadSocketMessage(R"({"name":"glow","value":true})", &name, &value, &why));
  EXPECT_EQ(name, "glow");
  for (const char* bad :
       {"", "{", "[1]", "{\"name\":1,\"value\":1}", "{\"name\":\"glow\"}",
        "{\"name\":\"glow\",\"value\":null}", "{\"name\":\"a\",\"value\":[1]}", "\xff\xfe"}) {
    EXPECT_FALSE(ReadSocketMessage(bad, &name, &value, &why)) << bad;
    EXPECT_FALSE(why.empty());
  }
  EXPECT_TRUE(ReadSetBody(R"({"value": 3})", &value, &why));
  EXPECT_FALSE(ReadSetBody(R"({"valu": 3})", &value, &why));
}

// What fuzzing keeps (fuzz/corpus/fuzz_remote/) read again by every run.
TEST(RemoteMessages, TheFuzzersCorpusIsReadWithItsPromisesKept) {
  int files = 0;
  std::error_code ec;
  for (const auto& entry :
       std::filesystem::directory_iterator(SourceDir() + "/fuzz/corpus/fuzz_remote", ec)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FuzzRemoteInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++files;
  }
  EXPECT_GT(files, 0);
}

TEST_F(RemoteTest, WithoutTheTokenEveryRequestIsRefusedAndToldNothing) {
  const std::string wrong = "Authorization: Bearer " + std::string(32, '0') + "\r\n";
  const std::string refused[] = {
      Get("/", ""),
      Get("/?token=" + std::string(32, '0'), ""),
      Get("/api/state", ""),
      Get("/api/state", wrong),
      Get("/api/state", "Cookie: flickerbox_token=" + kToken.substr(1) + "\r\n"),
      Get("/../../etc/passwd", ""),
      Get("/no-such-page", ""),
      Put("glow", R"({"value": true})", ""),
      Put("glow", R"({"value": true})", wrong),
      Get("/ws", "Upgrade: websocket\r\nConnection: Upgrade\r\n"),
  };
  for (const std::string& request : refused) {
    const THttpAnswer a = Ask(request);
    EXPECT_EQ(a.Status, 403) << request;
    EXPECT_EQ(a.Body, "Forbidden\n") << request;
  }
  EXPECT_EQ(Read("glow"), "false");

  // With it: the page, the state, and no path that reaches a file.
  for (const std::string& extra : {"Authorization: Bearer " + kToken + "\r\n",
                                   "Cookie: a=b; flickerbox_token=" + kToken + "\r\n"}) {
    EXPECT_EQ(Ask(Get("/", extra)).Status, 200);
    EXPECT_EQ(Ask(Get("/../../etc/passwd", extra)).Status, 404);
    EXPECT_EQ(Ask(Get("/remote.js/../../etc/passwd", extra)).Status, 404);
  }
  const THttpAnswer page = Ask(Get("/?token=" + kToken, ""));
  EXPECT_EQ(page.Status, 200);
  EXPECT_NE(page.Head.find("Set-Cookie: flickerbox_token=" + kToken +
                           "; Path=/; HttpOnly; SameSite=Strict"),
            std::string::npos)
      << page.Head;
  EXPECT_NE(page.Body.find("<html"), std::string::npos);

  const THttpAnswer state = Ask(Get("/api/state"));
  ASSERT_EQ(state.Status, 200);
  const QJsonObject values = Object(state.Body);
  for (const TControlValue& v : ControlValues())
    EXPECT_EQ(values.value(v.Name), ValueJson(v, ReadControlValue(Scheme(), v))) << v.Name;
}

TEST_F(RemoteTest, PutSetsAValueAsAPersonWouldAndSaysWhatItKept) {
  struct TCase {
    std::string Name, Body;
    int Status;
    std::string Window;  // the window's value after
  };
  const TCase cases[] = {
      {"intensity", R"({"value": 5000})", 200, "1000"},
      {"INTENSITY", R"({"value": 37})", 200, "37"},
      {"glow", R"({"value": true})", 200, "true"},
      {"source", R"({"value": "picture"})", 200, "picture"},
      {"glow", R"({"value": "maybe"})", 400, "true"},
      {"glow", R"({"value": tru)", 400, "true"},
      {"burst_count", R"({"value": 5})", 400, "0"},
      {"nothing", R"({"value": 5})", 404, ""},
  };
  for (const TCase& c : cases) {
    const THttpAnswer a = Ask(Put(c.Name, c.Body));
    EXPECT_EQ(a.Status, c.Status) << c.Name << " " << c.Body << " " << a.Body;
    if (const TControlValue* v = FindControlValue(c.Name)) {
      EXPECT_EQ(Read(v->Name), c.Window) << c.Name;
      if (c.Status == 200) {
        EXPECT_EQ(Object(a.Body).value("value"), ValueJson(*v, c.Window));
      }
    }
  }
  // A browser's request from another site is refused whatever it carries.
  const THttpAnswer foreign =
      Ask(Put("glow", R"({"value": false})",
              "Authorization: Bearer " + kToken + "\r\nOrigin: http://evil.example\r\n"));
  EXPECT_EQ(foreign.Status, 403);
  EXPECT_EQ(Read("glow"), "true");
}

TEST_F(RemoteTest, ABodyOverTheLimitIsRefusedUnreadAndOneAtTheLimitTaken) {
  // Only the head is sent: the refusal must not wait for the body.
  const std::string head = "PUT /api/intensity HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                           kToken + "\r\nContent-Length: " + std::to_string(kMaxRequestBody + 1) +
                           "\r\n\r\n";
  EXPECT_EQ(Ask(head).Status, 413);
  EXPECT_EQ(Ask(Put("intensity", std::string(R"({"value": 5000})") + "\r\n\r\n", "")).Status, 403);
  // Padding to exactly the limit.
  std::string body = R"({"value": 44})";
  body.resize(kMaxRequestBody, ' ');
  EXPECT_EQ(Ask(Put("intensity", body)).Status, 200);
  EXPECT_EQ(Read("intensity"), "44");
  // A huge head: refused, not kept.
  EXPECT_EQ(Ask("GET / HTTP/1.1\r\nX: " + std::string(100000, 'a') + "\r\n\r\n").Status, 431);
  EXPECT_EQ(Ask(Put("intensity", "x",
                    "Authorization: Bearer " + kToken + "\r\nTransfer-Encoding: chunked\r\n"))
                .Status,
            411);
}

TEST_F(RemoteTest, MalformedMessagesAreDroppedWithAtMostOneLineASecond) {
  StderrCapture err;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Ask(Put("glow", "{\"value\":")).Status, 400);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const size_t lines = Count(err.Text(), "flickerbox: remote: dropped a message: not JSON");
  EXPECT_GE(lines, 1u) << err.Text();
  EXPECT_LE(lines, 1u + size_t(seconds)) << err.Text();
  EXPECT_EQ(Read("glow"), "false");
}

TEST_F(RemoteTest, ASlowClientHoldsNeitherTheGuiThreadNorTheOthers) {
  // A byte a second of a request head, on a thread of its own.
  std::atomic<bool> stop{false};
  std::promise<THttpAnswer> slowAnswer;
  std::thread slow([&, port = Port()] {
    const int fd = Connect(port, 60);
    const std::string request = Get("/api/state");
    THttpAnswer answer;
    for (size_t i = 0; i < request.size() && !stop; ++i) {
      if (!SendAll(fd, request.substr(i, 1))) break;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 1000) > 0) break;  // answered (or closed) early
    }
    answer = ReadAnswer(fd);
    ::close(fd);
    slowAnswer.set_value(answer);
  });
  auto answered = slowAnswer.get_future();
  // Meanwhile the GUI thread's timers run and other clients are served.
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(10);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Ask(Put("step", "{\"value\": " + std::to_string(11 + i) + "}")).Status, 200);
    EXPECT_EQ(Read("step"), std::to_string(11 + i));
  }
  EXPECT_TRUE(ServeUntil([&] { return ticks >= 50; }));
  // And the slow client is sent away once its time is up.
  EXPECT_TRUE(ServeUntil(
      [&] { return answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  stop = true;
  slow.join();
  EXPECT_EQ(answered.get().Status, 408);
}

TEST_F(RemoteTest, TwoHundredConnectionsAtOnceAreRefusedBeyondTheBoundAndTheShowGoesOn) {
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(10);
  std::vector<int> fds;
  for (int i = 0; i < 200; ++i) fds.push_back(Connect(Port(), 5));
  EXPECT_TRUE(ServeUntil([&] { return Remote().OpenConnections() == kMaxConnections; }));
  // Those beyond the bound hear 503 and are closed; the others wait,
  // served (or timed out) in their turn.
  EXPECT_EQ(Remote().OpenConnections(), kMaxConnections);
  auto answered = [&] {
    std::vector<pollfd> p;
    for (int fd : fds) p.push_back({fd, POLLIN, 0});
    ::poll(p.data(), p.size(), 0);
    std::vector<int> ready;
    for (const pollfd& q : p)
      if (q.revents) ready.push_back(q.fd);
    return ready;
  };
  EXPECT_TRUE(ServeUntil([&] { return answered().size() >= size_t(200 - kMaxConnections); }));
  int busy = 0;
  for (int fd : answered()) busy += ReadAnswer(fd).Status == 503;
  EXPECT_EQ(busy, 200 - kMaxConnections);
  const int before = ticks;
  EXPECT_TRUE(ServeUntil([&] { return ticks >= before + 20; }));
  for (int fd : fds) ::close(fd);
  EXPECT_TRUE(ServeUntil([&] { return Remote().OpenConnections() == 0; }));
  EXPECT_EQ(Ask(Put("step", "{\"value\": 7}")).Status, 200);
  EXPECT_EQ(Read("step"), "7");
}

TEST_F(RemoteTest, TheWebSocketNeedsTheTokenAndThePagesOwnOrigin) {
  struct TCase {
    std::string Origin, Cookie;
    bool Opens;
  };
  const std::string own = "http://127.0.0.1:" + std::to_string(Port());
  const TCase cases[] = {
      {own, "", false},
      {own, std::string(32, '0'), false},
      {"http://evil.example", kToken, false},
      {"", kToken, false},
      {own, kToken, true},
  };
  for (const TCase& c : cases) {
    QWebSocket ws(QString::fromStdString(c.Origin));
    QNetworkRequest request(
        QUrl(QString::fromStdString("ws://127.0.0.1:" + std::to_string(Port()) + "/ws")));
    if (!c.Cookie.empty())
      request.setRawHeader("Cookie", QByteArray::fromStdString("flickerbox_token=" + c.Cookie));
    std::vector<QJsonObject> got;
    bool ended = false;
    QObject::connect(&ws, &QWebSocket::textMessageReceived, [&](const QString& m) {
      got.push_back(QJsonDocument::fromJson(m.toUtf8()).object());
    });
    QObject::connect(&ws, &QWebSocket::disconnected, [&] { ended = true; });
    QObject::connect(&ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                     [&](QAbstractSocket::SocketError) { ended = true; });
    ws.open(request);
    ASSERT_TRUE(ServeUntil([&] { return ended || !got.empty(); }));
    EXPECT_EQ(!got.empty(), c.Opens) << c.Origin << " " << c.Cookie;
    if (!c.Opens) continue;

    EXPECT_EQ(got[0].value("type"), "controls");
    EXPECT_EQ(got[0].value("controls").toArray().size(), qsizetype(ControlValues().size()));
    // The page sets a value; the window changes; the page hears it back.
    ws.sendTextMessage(R"({"name":"negative","value":true})");
    EXPECT_TRUE(ServeUntil([&] { return Read("negative") == "true"; }));
    // The window changes; the page hears it.
    Set("division", "9");
    EXPECT_TRUE(ServeUntil([&] {
      return !got.empty() && got.back().value("name") == "division" &&
             got.back().value("value") == 9;
    }));
    // Rubbish is dropped with a line, and the page stays connected.
    StderrCapture err;
    ws.sendTextMessage("{\"name\":");
    ws.sendBinaryMessage("abc");
    ws.sendTextMessage(R"({"name":"rotation","value":false})");
    EXPECT_TRUE(ServeUntil([&] { return Read("rotation") == "false"; }));
    EXPECT_NE(err.Text().find("flickerbox: remote: dropped a message"), std::string::npos);
    EXPECT_FALSE(ended);
    ws.close();
    EXPECT_TRUE(ServeUntil([&] { return Remote().OpenConnections() == 0; }));
  }
}
