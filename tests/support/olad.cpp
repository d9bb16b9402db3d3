/*
 * Runs olad as a child process and reads back over HTTP the levels it received. Start writes the
 * configuration, gives it to the user nobody when the tests run as root, forks, and then asks the
 * web server until the Art-Net input shows up in the universe. Levels fetches the current frame
 * and OladDmxLevels picks the numbers out of the answer. A pid_ above 0 means there is a child
 * still to be collected; Stop ends it and sets pid_ back to 0, and the destructor calls Stop as
 * well.
 */
#include "support/olad.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace zn::test {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as "wait for ever".
int MsLeft(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Gives the folder and everything in it to `uid`, and lets others through the folders
// above it, so that a process running as nobody reaches its configuration.
bool HandOver(const std::string& folder, uid_t uid, gid_t gid, std::string& why) {
  namespace fs = std::filesystem;
  std::error_code error;
  // For /tmp/a/cfg this opens /tmp/a and then /tmp, stopping short of the root. The execute bit
  // for others lets them pass through a folder without listing it.
  for (fs::path p = fs::path(folder).parent_path(); !p.empty() && p != p.root_path();
       p = p.parent_path()) {
    const fs::perms perms = fs::status(p, error).permissions();
    if (error) break;
    fs::permissions(p, perms | fs::perms::others_exec, error);
  }
  if (chown(folder.c_str(), uid, gid) != 0) {
    why = "cannot hand the olad config folder to nobody";
    return false;
  }
  // One level is enough, as Start puts its files directly into the folder.
  for (const fs::directory_entry& e : fs::directory_iterator(folder, error)) {
    if (chown(e.path().c_str(), uid, gid) != 0) {
      why = "cannot hand the olad config files to nobody";
      return false;
    }
  }
  return true;
}

}  // namespace

std::string HttpGetLoopback(u16 port, const std::string& path) {
  // One deadline covers the connect and all the reads, so a server that sends slowly cannot
  // stretch the call beyond it.
  const auto end = Clock::now() + std::chrono::seconds(2);
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  // On a non-blocking socket EINPROGRESS means the connect is still under way. The socket turns
  // writable when it is settled either way, and SO_ERROR then tells success from refusal.
  if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    if (errno != EINPROGRESS || poll(&p, 1, MsLeft(end)) != 1 ||
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
      close(fd);
      return {};
    }
  }
  // With HTTP/1.0 the server closes the connection after its answer, so the end of the stream
  // marks the end of the answer and no length has to be parsed.
  const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size())) {
    close(fd);
    return {};
  }
  char buffer[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // A timeout ends the reading but keeps what has arrived so far.
    if (poll(&p, 1, MsLeft(end)) != 1) break;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return answer;
}

std::vector<int> OladDmxLevels(const std::string& answer) {
  std::vector<int> levels;
  const std::size_t at = answer.find("\"dmx\"");
  if (at == std::string::npos) return levels;
  // Both brackets are looked for from the "dmx" key onwards, so an earlier list in the answer is
  // not taken for the levels.
  std::size_t i = answer.find('[', at);
  const std::size_t end = answer.find(']', at);
  if (i == std::string::npos || end == std::string::npos) return levels;
  // Skips to the next digit, then gathers the number: "[0, 255]" gives 0 and 255, the latter
  // through 2 and 25. An empty list gives no levels.
  for (++i; i < end;) {
    while (i < end && (answer[i] < '0' || answer[i] > '9')) ++i;
    if (i >= end) break;
    int v = 0;
    while (i < end && answer[i] >= '0' && answer[i] <= '9') v = v * 10 + (answer[i++] - '0');
    levels.push_back(v);
  }
  return levels;
}

bool Olad::Start(const std::string& folder, u16 httpPort, std::string& why, int universe) {
  // A second Start first ends the child of the first, whose pid would otherwise be overwritten and
  // lost.
  Stop();
  if (access("/usr/bin/olad", X_OK) != 0) {
    why = "olad is not installed (Debian package ola)";
    return false;
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::ofstream(folder + "/ola-artnet.conf")
      << "enabled = true\nip = 127.0.0.1\nnet = 0\nsubnet = 0\noutput_ports = 1\n"
         "use_limited_broadcast = false\nuse_loopback = true\nalways_broadcast = false\n";
  std::ofstream(folder + "/ola-port.conf") << "2-1-I-0 = " << universe << "\n";
  for (const char* plugin :
       {"dummy",   "e131",    "espnet",  "kinet",  "opendmx",   "osc",        "pathport",
        "sandnet", "shownet", "spi",     "usbdmx", "usbserial", "stageprofi", "uartdmx",
        "gpio",    "karate",  "milinst", "renard", "ftdidmx",   "dmx4linux",  "openpixelcontrol",
        "nanoleaf"}) {
    std::ofstream(folder + "/ola-" + plugin + ".conf") << "enabled = false\n";
  }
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
    // Runs after all the configuration files are written, so that they change owner together with
    // the folder.
    if (!HandOver(folder, uid, gid, why)) return false;
  }
  httpPort_ = httpPort;
  pid_ = fork();
  if (pid_ == 0) {
    // The group goes first: once the user id is given up, the process has no right left to change
    // its group.
    if (getuid() == 0 && (setgid(gid) != 0 || setuid(uid) != 0)) _exit(126);
    const std::string http = std::to_string(httpPort);
    const std::string rpc = std::to_string(httpPort + 1);
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, 1);
      dup2(quiet, 2);
    }
    execl("/usr/bin/olad", "olad", "-c", folder.c_str(), "-p", http.c_str(), "-r", rpc.c_str(),
          "-l", "1", "--no-register-with-dns-sd", static_cast<char*>(nullptr));
    // Reached when execl fails. _exit skips the exit handlers and output buffers the child copied
    // from the test process. The 127, like the 126 above, shows up as the exit status in `why`.
    _exit(127);
  }
  if (pid_ < 0) {
    pid_ = 0;
    why = "fork failed";
    return false;
  }
  // Ready once its web server answers for a universe with the Art-Net input patched.
  for (int i = 0; i < 300; ++i) {
    if (HttpGetLoopback(httpPort_, "/json/universe_info?id=" + std::to_string(universe))
            .find("ArtNet") !=
        std::string::npos) {
      return true;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child has been collected, so its pid is forgotten: the system may give the number to
      // another process, which Stop must not signal.
      pid_ = 0;
      why = "olad ended at start (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  why = "olad did not patch its Art-Net input within 15 s";
  Stop();
  return false;
}

void Olad::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // Allows 200 waits of 10 ms, about 2 s, for an orderly end.
  for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // If the loop collected the child, this call returns -1 and not 0, so the kill is left out.
  if (waitpid(pid_, &status, WNOHANG) == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  pid_ = 0;
}

std::vector<int> Olad::Levels(int universe) const {
  return OladDmxLevels(HttpGetLoopback(httpPort_, "/get_dmx?u=" + std::to_string(universe)));
}

}  // namespace zn::test
