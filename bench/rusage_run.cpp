// Runs a program and prints the CPU time it used (user + system, in
// microseconds), its peak resident memory (KiB) and the wall-clock time it
// took (microseconds) as "cpu_us maxrss_kib wall_us", the first two from the
// kernel's own accounting of the child. Exits with the program's status.
// The child starts from this small program, so that the peak it is charged
// with before its own program is loaded is this one's, not the caller's.
//
//   xbt_rusage_run [-c CPU] [-o STDOUT_FILE] PROGRAM [ARGUMENT...]
//     -c  pins the program to that CPU
//     -o  the program's standard output goes to that file (replaced)
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  int cpu = -1;
  const char* output = nullptr;
  int first = 1;
  while (first + 1 < argc && std::strlen(argv[first]) == 2 && argv[first][0] == '-') {
    if (argv[first][1] == 'c')
      cpu = std::atoi(argv[first + 1]);
    else if (argv[first][1] == 'o')
      output = argv[first + 1];
    else
      break;
    first += 2;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: xbt_rusage_run [-c CPU] [-o STDOUT_FILE] PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) return 2;
  if (child == 0) {
    if (cpu >= 0) {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(cpu, &set);
      if (::sched_setaffinity(0, sizeof set, &set) != 0) std::perror("sched_setaffinity");
    }
    if (output != nullptr) {
      const int fd = ::open(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd < 0 || ::dup2(fd, 1) < 0) {
        std::perror(output);
        ::_exit(127);
      }
    }
    ::execvp(argv[first], argv + first);
    std::perror(argv[first]);
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(child, &status, 0, &usage) != child) return 2;
  const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  const long long used =
      (static_cast<long long>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000LL +
      usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
  std::printf("%lld %ld %lld\n", used, usage.ru_maxrss, static_cast<long long>(wall.count()));
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
