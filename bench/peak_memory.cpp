// Runs a program and tells its peak resident size as the kernel counts it, on a last line of
// standard error: "peak_kib N". The count a process ends with includes the size of the one it
// was forked from, whatever exec dropped since: a measuring program that has grown would be
// counted in. This one stays small, so the figure is the program's own.
//
//     veltora-peak-memory PROGRAM [ARGUMENT...]
//
// Exits with the program's status (127 if it could not be started, 128 + N on signal N).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 127;
  }
  if (child == 0) {
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("wait4");
    return 127;
  }
  std::fprintf(stderr, "peak_kib %ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
