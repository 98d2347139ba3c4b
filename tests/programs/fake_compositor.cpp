// A Wayland display that only listens: it makes a Unix socket at PATH, writes "listening" once it
// takes connections, then one line "connection" for each client that connects, and never answers
// (a client that waits for the compositor waits for ever). Runs until it is ended; it then removes
// its socket.
//   fake_compositor PATH

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

volatile sig_atomic_t ending = 0;

void OnEnd(int) { ending = 1; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fake_compositor PATH\n");
    return 2;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (std::strlen(argv[1]) >= sizeof(address.sun_path)) {
    std::fprintf(stderr, "fake_compositor: the path is too long for a socket: %s\n", argv[1]);
    return 2;
  }
  std::strcpy(address.sun_path, argv[1]);
  struct sigaction action {};
  action.sa_handler = OnEnd;  // no SA_RESTART: accept() returns when the test ends us
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listener, 16) != 0) {
    std::perror("fake_compositor");
    return 1;
  }
  std::printf("listening\n");
  std::fflush(stdout);
  std::vector<int> clients;  // held open, never answered
  while (!ending) {
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    clients.push_back(client);
    std::printf("connection\n");
    std::fflush(stdout);
  }
  for (const int client : clients) ::close(client);
  ::close(listener);
  ::unlink(address.sun_path);
  return 0;
}
