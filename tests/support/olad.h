// A real Art-Net receiver for the tests: Debian's olad (package ola), on loopback, with its
// Art-Net input port 0 patched to one OLA universe (1 unless told: it then hears Art-Net
// port address 0:0:1), every other plugin off. The levels it received are read from its
// web server's /get_dmx.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/bytes.h"

namespace zn::test {

class Olad {
 public:
  Olad() = default;
  Olad(const Olad&) = delete;
  Olad& operator=(const Olad&) = delete;
  ~Olad() { Stop(); }

  // Starts olad with its configuration in `folder` (made here) and its web server on
  // `httpPort` (its RPC port is the next one), its Art-Net input patched to `universe`;
  // true once the patch is in place.
  // False with the reason in `why` (not installed, ended at start, never ready): the
  // caller skips with it. olad refuses to run as root: it then runs as nobody, and the
  // folders down to `folder` are opened to it.
  bool Start(const std::string& folder, u16 httpPort, std::string& why, int universe = 1);
  void Stop();
  bool Running() const { return pid_ > 0; }

  // The levels of OLA universe `universe` as olad holds them now (512 once it has
  // received a frame), empty when its web server does not answer.
  std::vector<int> Levels(int universe) const;

 private:
  pid_t pid_ = 0;
  u16 httpPort_ = 0;
};

// A plain HTTP/1.0 GET to 127.0.0.1:port; the whole answer, or "" when nothing answers
// within two seconds.
std::string HttpGetLoopback(u16 port, const std::string& path);
// The levels of an olad /get_dmx answer: "dmx": [a, b, ...].
std::vector<int> OladDmxLevels(const std::string& answer);

}  // namespace zn::test
