// A real Art-Net receiver for the tests: Debian's olad on loopback, its Art-Net input
// port patched to one universe, the levels it received read back from its web server.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/bytes.h"

namespace zn::test {

// A GET to a web server on loopback: the whole answer, "" when none came within 2 s.
std::string HttpGet(u16 port, const std::string& path);
// The first levels of olad's answer to /get_dmx: "dmx": [a, b, ...].
std::vector<int> DmxLevels(const std::string& answer);

class Olad {
 public:
  Olad() = default;
  Olad(const Olad&) = delete;
  Olad& operator=(const Olad&) = delete;
  ~Olad() { Stop(); }

  // Starts olad with its configuration in `folder` (made here; it and its parent are opened
  // to the user olad runs as, nobody when the tests run as root), its web server at
  // `httpPort` and RPC at `rpcPort`, Art-Net universe `universe` (net 0, subnet 0) patched
  // to its input. Waits until the input is patched; false with the reason otherwise.
  bool Start(const std::string& folder, u16 httpPort, u16 rpcPort, u8 universe, std::string& why);
  void Stop();
  // The 512 levels olad holds for the universe; fewer (none) while it does not answer.
  std::vector<int> Levels() const;

 private:
  pid_t pid_ = 0;
  u16 httpPort_ = 0;
  u8 universe_ = 0;
};

}  // namespace zn::test
