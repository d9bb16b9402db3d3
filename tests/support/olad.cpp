#include "support/olad.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/net_link.h"

namespace zn::test {

namespace {

constexpr u32 kLoopback = 0x7F000001u;

// Everything in the folder, and the folder, handed to the user olad runs as.
bool HandOver(const std::string& folder, uid_t uid, gid_t gid) {
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return false;
  bool ok = true;
  while (const dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const std::string file = folder + "/" + e->d_name;
    ok = ok && chown(file.c_str(), uid, gid) == 0;
  }
  closedir(d);
  return ok && chown(folder.c_str(), uid, gid) == 0;
}

void WriteConfig(const std::string& folder, u8 universe) {
  std::ofstream(folder + "/ola-artnet.conf")
      << "enabled = true\nip = 127.0.0.1\nnet = 0\nsubnet = 0\noutput_ports = 1\n"
         "use_limited_broadcast = false\nuse_loopback = true\nalways_broadcast = false\n";
  // olad's universe of the same number: its Art-Net input takes that port address.
  std::ofstream(folder + "/ola-port.conf") << "2-1-I-0 = " << int{universe} << "\n";
  for (const char* plugin :
       {"dummy",   "e131",    "espnet",  "kinet",  "opendmx",   "osc",        "pathport",
        "sandnet", "shownet", "spi",     "usbdmx", "usbserial", "stageprofi", "uartdmx",
        "gpio",    "karate",  "milinst", "renard", "ftdidmx",   "dmx4linux",  "openpixelcontrol",
        "nanoleaf"}) {
    std::ofstream(folder + "/ola-" + plugin + ".conf") << "enabled = false\n";
  }
}

}  // namespace

std::string HttpGet(u16 port, const std::string& path) {
  const int fd = ConnectTcpBounded(kLoopback, kLoopback, port, 500);
  if (fd < 0) return {};
  const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  SendStream(fd, reinterpret_cast<const u8*>(request.data()), request.size());
  std::string answer;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  u8 buffer[4096];
  while (std::chrono::steady_clock::now() < end) {
    const long n = ReceiveStream(fd, buffer, sizeof buffer);
    if (n == 0 || n == -2) break;
    if (n > 0) answer.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    if (n == -1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  CloseDescriptor(fd);
  return answer;
}

std::vector<int> DmxLevels(const std::string& answer) {
  std::vector<int> levels;
  const std::size_t at = answer.find("\"dmx\"");
  if (at == std::string::npos) return levels;
  std::size_t i = answer.find('[', at);
  const std::size_t end = answer.find(']', at);
  if (i == std::string::npos || end == std::string::npos) return levels;
  for (++i; i < end;) {
    while (i < end && (answer[i] < '0' || answer[i] > '9')) ++i;
    if (i >= end) break;
    int v = 0;
    while (i < end && answer[i] >= '0' && answer[i] <= '9') v = v * 10 + (answer[i++] - '0');
    levels.push_back(v);
  }
  return levels;
}

// olad refuses to run as root: it then runs as nobody.
bool Olad::Start(const std::string& folder, u16 httpPort, u16 rpcPort, u8 universe,
                 std::string& why) {
  if (access("/usr/bin/olad", X_OK) != 0) {
    why = "olad is not installed (Debian package ola)";
    return false;
  }
  mkdir(folder.c_str(), 0777);
  WriteConfig(folder, universe);
  uid_t uid = getuid();
  gid_t gid = getgid();
  if (uid == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
      why = "running as root and no user nobody to run olad as";
      return false;
    }
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    const std::string parent = folder.substr(0, folder.find_last_of('/'));
    for (const std::string& path : {parent, folder}) {
      if (chmod(path.c_str(), 0777) != 0) {
        why = "cannot open the config folder to nobody";
        return false;
      }
    }
    if (!HandOver(folder, uid, gid)) {
      why = "cannot hand the config files to nobody";
      return false;
    }
  }
  httpPort_ = httpPort;
  universe_ = universe;
  pid_ = fork();
  if (pid_ == 0) {
    if (getuid() == 0 && (setgid(gid) != 0 || setuid(uid) != 0)) _exit(126);
    const std::string http = std::to_string(httpPort);
    const std::string rpc = std::to_string(rpcPort);
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, 1);
      dup2(quiet, 2);
    }
    execl("/usr/bin/olad", "olad", "-c", folder.c_str(), "-p", http.c_str(), "-r", rpc.c_str(),
          "-l", "1", "--no-register-with-dns-sd", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid_ < 0) {
    pid_ = 0;
    why = "fork failed";
    return false;
  }
  // Ready once its web server answers for the universe with the Art-Net input patched.
  const std::string info = "/json/universe_info?id=" + std::to_string(universe);
  for (int i = 0; i < 300; ++i) {
    if (HttpGet(httpPort_, info).find("ArtNet") != std::string::npos) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = 0;
      why = "olad ended at start (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  why = "olad did not patch its Art-Net input within 15 s";
  return false;
}

void Olad::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (waitpid(pid_, &status, WNOHANG) == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  pid_ = 0;
}

std::vector<int> Olad::Levels() const {
  return DmxLevels(HttpGet(httpPort_, "/get_dmx?u=" + std::to_string(universe_)));
}

}  // namespace zn::test
