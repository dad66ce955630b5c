#include "app/remote_control.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QObject>
#include <QWidget>

#include <qrencode.h>

#include <algorithm>

#include "app/remote_messages.h"
#include "app/remote_server.h"
#include "elements/controls/edit.h"
#include "engine/win/main_form.h"
#include "platform/desktop/ui_text.h"
#include "platform/process/gui_thread.h"
#include "schemes/control_values.h"
#include "schemes/control_window_scheme.h"

namespace {
constexpr int32_t kUnbounded[] = {INT32_MIN, INT32_MAX};

const char* KindName(TValueKind kind) {
  switch (kind) {
    case TValueKind::Number: return "number";
    case TValueKind::Switch: return "switch";
    case TValueKind::Choice: return "choice";
    case TValueKind::Text: return "text";
    case TValueKind::Action: return "action";
  }
  return "action";
}

QString Ui(const char* russian) { return UiText(russian); }

// What a number takes: the registry's range within the box's own.
TNumberRange RangeOf(TClassMainForm_1FF8B90& scheme, const TControlValue& value) {
  TNumberRange range{value.Min, value.Max};
  if (value.Kind == TValueKind::Number && value.Control(scheme)) {
    const auto* box = static_cast<const TQVEdit*>(value.Control(scheme));
    range.Min = std::max<int64_t>(range.Min, box->MinValue);
    range.Max = std::min<int64_t>(range.Max, box->MaxValue);
  }
  return range;
}

QJsonValue Bound(int64_t end) {
  // An end the registry leaves open is no end a slider could show.
  return end == kUnbounded[0] || end == kUnbounded[1] ? QJsonValue() : QJsonValue(qint64(end));
}

QJsonObject Describe(TClassMainForm_1FF8B90& scheme, QJsonObject* values) {
  QJsonArray controls;
  for (const TControlValue& value : ControlValues()) {
    const TNumberRange range = RangeOf(scheme, value);
    QJsonObject control{{QStringLiteral("name"), value.Name},
                        {QStringLiteral("kind"), KindName(value.Kind)},
                        {QStringLiteral("label"), Ui(value.Label)},
                        {QStringLiteral("hint"), Ui(value.Hint)},
                        {QStringLiteral("settable"), value.Settable},
                        {QStringLiteral("min"), Bound(range.Min)},
                        {QStringLiteral("max"), Bound(range.Max)}};
    QJsonArray choices;
    for (const TValueChoice& choice : value.Choices)
      choices.append(QJsonObject{{QStringLiteral("name"), choice.Name},
                                 {QStringLiteral("label"), Ui(choice.Label)},
                                 {QStringLiteral("hint"), Ui(choice.Hint)}});
    if (!choices.isEmpty()) control.insert(QStringLiteral("choices"), choices);
    controls.append(control);
    values->insert(value.Name, ValueJson(value, ReadControlValue(scheme, value)));
  }
  const char* lost = "Нет связи с программой, соединяюсь снова…";
  return {{QStringLiteral("lang"), Ui(lost) == QString::fromUtf8(lost) ? "ru" : "en"},
          {QStringLiteral("title"), Ui("Пульт Flickerbox")},
          {QStringLiteral("lost"), Ui(lost)},
          {QStringLiteral("controls"), controls}};
}
}  // namespace

TRemoteControl::TRemoteControl(std::string token)
    : token_(std::move(token)),
      gui_(std::make_unique<QObject>()),
      alive_(std::make_shared<char>()) {}

TRemoteControl::~TRemoteControl() {
  // The server's thread ends first: nothing is handed to gui_ after.
  server_.reset();
}

bool TRemoteControl::Listen(const std::string& address, uint16_t port, std::string* error) {
  // Through the GUI thread's own queue (platform/process/gui_thread.h);
  // a call that comes after this is gone finds `alive` expired.
  std::weak_ptr<char> alive = alive_;
  server_ = std::make_unique<TRemoteServer>(
      token_, [this, alive](const std::string& name, const QJsonValue& value,
                            std::function<void(TRemoteSetResult)> done) {
        PostToGuiThread([this, alive, name, value, done] {
          if (!alive.expired()) done(Apply(name, value));
        });
      });
  address_ = address;
  if (server_->Listen(address, port, error)) {
    port_ = server_->Port();
    return true;
  }
  *error = "--remote: cannot listen on " + address + ":" + std::to_string(port) + ": " + *error;
  server_.reset();
  return false;
}

void TRemoteControl::Stop() { server_.reset(); }

int TRemoteControl::OpenConnections() const { return server_ ? server_->OpenConnections() : 0; }

uint16_t TRemoteControl::Port() const { return port_; }

std::string TRemoteControl::PageAddress() const {
  QHostAddress host(QString::fromStdString(address_));
  if (host == QHostAddress::AnyIPv4 || host == QHostAddress::AnyIPv6 || host == QHostAddress::Any) {
    host = QHostAddress::LocalHost;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
      if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
        host = a;
        break;
      }
  }
  QString shown = host.toString();
  if (host.protocol() == QAbstractSocket::IPv6Protocol) shown = "[" + shown + "]";
  return "http://" + shown.toStdString() + ":" + std::to_string(Port()) + "/?token=" + token_;
}

void TRemoteControl::Attach(TClassMainForm_1FF8B90& scheme) {
  scheme_ = &scheme;
  QObject::connect(scheme.ControlForm->Control(), &QObject::destroyed, gui_.get(),
                   [this] { scheme_ = nullptr; });
  for (const TControlValue& value : ControlValues())
    WatchControlValue(scheme, value, gui_.get(), [this, &value] {
      if (scheme_ && server_)
        server_->ValueChanged(value.Name, ValueJson(value, ReadControlValue(*scheme_, value)));
    });
  QJsonObject values;
  const QJsonObject controls = Describe(scheme, &values);
  server_->SetControls(controls, values);
}

TRemoteSetResult TRemoteControl::Apply(const std::string& name, const QJsonValue& json) {
  TRemoteSetResult result;
  if (!scheme_) return {503, "the control window is gone", {}, {}};
  const TControlValue* value = FindControlValue(name);
  if (!value) return {404, "no value named '" + ShownText(name) + "'", {}, {}};
  result.Name = value->Name;
  const std::string before = ReadControlValue(*scheme_, *value);
  std::string text, why;
  if (!value->Settable) why = std::string(value->Name) + " is only shown, never set";
  else if (ValueText(*value, json, RangeOf(*scheme_, *value), &text, &why))
    why = SetControlValue(*scheme_, *value, text);
  if (!why.empty()) {
    result.Status = 400;
    result.Error = why.rfind(value->Name, 0) == 0 ? why : std::string(value->Name) + ": " + why;
  }
  const std::string now = ReadControlValue(*scheme_, *value);
  result.Changed = now != before;
  result.Value = ValueJson(*value, now);
  return result;
}

std::string TerminalQrCode(const std::string& text) {
  QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
  if (!code) return "";
  const int w = code->width;
  auto dark = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < w && y < w && (code->data[y * w + x] & 1);
  };
  // Light on the terminal's dark: a dark module is a blank, with a quiet
  // zone of two modules round it.
  std::string out;
  for (int y = -2; y < w + 2; y += 2) {
    for (int x = -2; x < w + 2; ++x) {
      const bool top = !dark(x, y), bottom = !dark(x, y + 1);
      out += top && bottom ? "█" : top ? "▀" : bottom ? "▄" : " ";
    }
    out += "\n";
  }
  QRcode_free(code);
  return out;
}
