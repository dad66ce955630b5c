#pragma once
// A JACK server of the test's own on the dummy driver (no sound card),
// named after the test's process so that tests running side by side never
// share one; JACK_DEFAULT_SERVER points this process, and the programs it
// starts, at it. Started in the constructor, ended by its process id in
// the destructor.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

class TJackServer {
 public:
  // `period` frames at 48 kHz: MIDI goes through once a period.
  explicit TJackServer(int period = 64) {
    name_ = "fb-midi-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    if (access("/usr/bin/jackd", X_OK) != 0 || access("/usr/bin/jack_lsp", X_OK) != 0) {
      why_ = "jackd or jack_lsp is missing (Debian: jackd2)";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      // A test that crashes or is killed at its timeout takes the server
      // with it.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const std::string p = std::to_string(period);
      // Synchronous, with a long client timeout: on a loaded machine a late
      // client is waited for, not skipped with the cycle's MIDI lost.
      execl("/usr/bin/jackd", "jackd", "--no-realtime", "--sync", "-t", "10000", "-n",
            name_.c_str(), "-d", "dummy", "-r", "48000", "-p", p.c_str(), "-C", "0", "-P", "0",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // Ready once a client can connect; a loaded machine may take seconds.
    const auto ceiling = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < ceiling) {
      if (std::system("jack_lsp >/dev/null 2>&1") == 0) return;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        why_ = "jackd -d dummy did not start";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why_ = "jackd -d dummy did not answer within 30 s";
  }
  ~TJackServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  TJackServer(const TJackServer&) = delete;
  TJackServer& operator=(const TJackServer&) = delete;

  // "" when the server runs; else why not (the test skips).
  const std::string& Why() const { return why_; }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  std::string why_;
  pid_t pid_ = -1;
};
