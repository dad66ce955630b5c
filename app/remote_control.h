#pragma once
// The remote page for the running control window (`--remote`): every value
// of the control registry (schemes/control_values.h) served by
// TRemoteServer, each change of the window told to every page, and what a
// page or an API client sets applied as a person would set it.
//
// Threads: GUI thread only. Values are read and set here, on the GUI
// thread; the server's thread only hands requests over.

#include <cstdint>
#include <memory>
#include <string>

class QObject;
class TClassMainForm_1FF8B90;
class TRemoteServer;
struct TRemoteSetResult;
class QJsonValue;

class TRemoteControl {
 public:
  explicit TRemoteControl(std::string token);
  ~TRemoteControl();
  TRemoteControl(const TRemoteControl&) = delete;
  TRemoteControl& operator=(const TRemoteControl&) = delete;

  // Listens on `address` and `port` (0: a free one). False with one line
  // in `error`.
  bool Listen(const std::string& address, uint16_t port, std::string* error);
  uint16_t Port() const;
  // "http://127.0.0.1:8080/?token=...": the page's address for a person
  // (for an address of every interface, the first of this machine's own).
  std::string PageAddress() const;

  // Serves `scheme`'s values until its control window goes, Stop, or this
  // is destroyed.
  void Attach(TClassMainForm_1FF8B90& scheme);
  // Ends the server and its thread; every connection closes.
  void Stop();
  // Connections open now, pages among them.
  int OpenConnections() const;

 private:
  TRemoteSetResult Apply(const std::string& name, const QJsonValue& value);

  std::string token_;
  std::string address_;
  std::unique_ptr<QObject> gui_;  // the watches' context
  std::shared_ptr<char> alive_;   // expires with this
  TClassMainForm_1FF8B90* scheme_ = nullptr;
  uint16_t port_ = 0;
  std::unique_ptr<TRemoteServer> server_;
};

// `text` as a QR code for a terminal, in half blocks (two rows a line);
// "" when it cannot be made.
std::string TerminalQrCode(const std::string& text);
