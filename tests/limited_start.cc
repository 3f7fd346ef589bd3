// limited_start: starts a program under limits of the system, for the
// end-to-end tests (program_run.h), since posix_spawn() cannot set them.
//
//   limited_start RESOURCE VALUE [RESOURCE VALUE]... -- PATH WORD...
//
// sets each limit RESOURCE (a number, as RLIMIT_AS is) to VALUE, soft and
// hard alike (or to the hard limit, should that be lower already), and then
// replaces itself by the program at PATH with the argument vector WORD...
// (its own name first). Exits with status 127 after a message on standard
// error when it cannot.
//
// A limit of processes (RLIMIT_NPROC) binds no process of root, so when
// asked for one as root it first becomes a user that no other process
// runs as, for whom the limit counts: an unnamed user numbered after its
// own process ID, so that launchers that run side by side never share one,
// in the group nogroup. Should that user be unable to run PATH (a checkout
// that only root may read), it exits with status 126 instead, for the test
// to skip.
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

[[noreturn]] void failWith(const char* what) {
  std::fprintf(stderr, "limited_start: %s: %s\n", what, std::strerror(errno));
  std::exit(127);
}

constexpr int kUserCannotRun = 126;

constexpr uid_t kFirstUnusedUser = 1'000'000;
constexpr gid_t kNoGroup = 65534;

void becomeAUserOfItsOwn() {
  if (::setgroups(0, nullptr) != 0) failWith("setgroups");
  if (::setgid(kNoGroup) != 0) failWith("setgid");
  if (::setuid(kFirstUnusedUser + static_cast<uid_t>(::getpid())) != 0) {
    failWith("setuid");
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool limitsProcesses = false;
  int at = 1;
  for (; at + 1 < argc && std::string_view(argv[at]) != "--"; at += 2) {
    int resource = std::atoi(argv[at]);
    limitsProcesses |= resource == RLIMIT_NPROC;
    rlim_t value = std::strtoull(argv[at + 1], nullptr, 10);
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0) failWith("getrlimit");
    // A hard limit can only be lowered here; one already below `value`
    // stays, and the soft limit goes no higher than it.
    limit.rlim_max = std::min(limit.rlim_max, value);
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(resource, &limit) != 0) failWith("setrlimit");
  }
  if (at + 2 >= argc || std::string_view(argv[at]) != "--") {
    errno = EINVAL;
    failWith("usage: RESOURCE VALUE... -- PATH WORD...");
  }
  const bool asOtherUser = limitsProcesses && ::geteuid() == 0;
  if (asOtherUser) becomeAUserOfItsOwn();
  ::execv(argv[at + 1], argv + at + 2);
  if (asOtherUser && errno == EACCES) {
    std::fprintf(stderr,
                 "limited_start: a user other than root may not run %s\n",
                 argv[at + 1]);
    std::exit(kUserCannotRun);
  }
  failWith(argv[at + 1]);
}
