/*
 * Runs a piece of work and reports its time, its memory growth and the complaint it returns.
 * Outside Windows the work runs in a forked child that caps its address space, resets its peak and
 * sends the growth, then the complaint, through a pipe; the parent polls for its end, kills it
 * past the deadline and takes processor time from wait4. On Windows the work runs in the calling
 * process, without cap, deadline or memory figure.
 */
#include "MeasuredRun.h"

#include <chrono>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Being weak, the symbol has a null address when no sanitizer runtime provides it, which
// StartMeasuring tests before the call.
extern "C" void __sanitizer_purge_allocator() __attribute__((weak));
#else
#include <windows.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define DVD_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DVD_UNDER_ASAN 1
#endif
#endif

namespace {

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

#ifndef _WIN32
// A status line such as "VmHWM:  1234 kB", in bytes; -1 when missing.
long long StatusBytes(const char *key) {
  FILE *f = std::fopen("/proc/self/status", "r");
  if (!f)
    return -1;
  char line[256];
  long long kib = -1;
  const size_t n = std::strlen(key);
  // The colon check keeps a key from matching a longer name that begins with it.
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, key, n) == 0 && line[n] == ':')
      kib = std::atoll(line + n + 1);
  std::fclose(f);
  return kib < 0 ? -1 : kib * 1024;
}

// Hands the heap the parent left free back to the system, so that the
// work has to fault in what it uses, and restarts the high-water mark.
void StartMeasuring() {
  if (__sanitizer_purge_allocator)
    __sanitizer_purge_allocator();
#ifdef __GLIBC__
  malloc_trim(0);
#endif
  if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

long long PeakResidentBytes() {
  const long long hwm = StatusBytes("VmHWM");
  if (hwm >= 0)
    return hwm;
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return (long long)u.ru_maxrss * 1024;
}

void CapAddressSpace(long long capBytes) {
#ifndef DVD_UNDER_ASAN
  // The child starts with the parent's mappings, so the cap is added to what is already mapped:
  // 300 MiB in use and a cap of 100 MiB give a limit of 400 MiB.
  const rlim_t limit = (rlim_t)(StatusBytes("VmSize") + capBytes);
  rlimit r = {limit, limit};
  setrlimit(RLIMIT_AS, &r);
#else
  (void)capBytes;
#endif
}

void WriteAll(int fd, const void *data, size_t size) {
  const char *p = static_cast<const char *>(data);
  while (size > 0) {
    // A pipe may take only part of the data, so the rest is offered again.
    const ssize_t n = write(fd, p, size);
    if (n <= 0)
      return;
    p += n;
    size -= (size_t)n;
  }
}

std::string ReadAll(int fd) {
  std::string all;
  char chunk[4096];
  ssize_t n;
  while ((n = read(fd, chunk, sizeof chunk)) > 0)
    all.append(chunk, (size_t)n);
  return all;
}

[[noreturn]] void RunChild(const std::function<std::string()> &work, long long capBytes, int out) {
  CapAddressSpace(capBytes);
  StartMeasuring();
  // The baseline is read after the reset and before the work, so memory still resident from the
  // parent is not counted as growth.
  const long long before = StatusBytes("VmRSS") >= 0 ? StatusBytes("VmRSS") : PeakResidentBytes();
  // Short enough for the pipe: the parent reads only after the exit.
  const std::string complaint = work().substr(0, 4096);
  const long long growth = PeakResidentBytes() - before;
  WriteAll(out, &growth, sizeof growth);
  WriteAll(out, complaint.data(), complaint.size());
  // Leaves without running the exit handlers or flushing the stdio buffers inherited from the
  // parent.
  _exit(0);
}
#endif

}  // namespace

double ProcessorSeconds() {
#ifdef _WIN32
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
    return 0;
  // In units of 100 ns.
  const auto seconds = [](const FILETIME &t) {
    return (double)((unsigned long long)t.dwHighDateTime << 32 | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
#else
  rusage u;
  if (getrusage(RUSAGE_SELF, &u) != 0)
    return 0;
  return (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
#endif
}

bool MeasuredUnderSanitizer() {
#ifdef DVD_UNDER_ASAN
  return true;
#else
  return false;
#endif
}

MeasuredRun RunMeasured(const std::function<std::string()> &work, long long memoryCapBytes, double timeoutSeconds) {
  MeasuredRun r;
  const auto start = std::chrono::steady_clock::now();
#ifdef _WIN32
  (void)memoryCapBytes;
  (void)timeoutSeconds;
  const double processorStart = ProcessorSeconds();
  r.complaint = work();
  r.finished = true;
  r.wallSeconds = Since(start);
  r.seconds = ProcessorSeconds() - processorStart;
#else
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    r.failure = "pipe failed";
    return r;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    RunChild(work, memoryCapBytes, pipeEnds[1]);
  }
  // ReadAll sees the end of the pipe only when no write end is left open, this copy included.
  close(pipeEnds[1]);
  int status = 0;
  bool timedOut = false;
  rusage used = {};
  while (wait4(child, &status, WNOHANG, &used) == 0) {
    if (Since(start) > timeoutSeconds) {
      kill(child, SIGKILL);
      // Waits for the killed child to be reaped, which also fills in its resource use.
      wait4(child, &status, 0, &used);
      timedOut = true;
      break;
    }
    usleep(2000);
  }
  r.wallSeconds = Since(start);
  r.seconds = (double)(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
              (double)(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
  const std::string report = timedOut ? std::string() : ReadAll(pipeEnds[0]);
  close(pipeEnds[0]);
  long long growth = 0;
  // The child sends the growth first, so fewer bytes than that mean it ended before reporting.
  const bool reported = report.size() >= sizeof growth;
  if (reported) {
    std::memcpy(&growth, report.data(), sizeof growth);
    r.complaint = report.substr(sizeof growth);
  }
  // The timeout is tested first because the SIGKILL sent above would otherwise show up as death by
  // signal.
  if (timedOut)
    r.failure = "still running after " + std::to_string(timeoutSeconds) + " s";
  else if (WIFSIGNALED(status))
    r.failure = std::string("killed by signal ") + strsignal(WTERMSIG(status));
  else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !reported)
    r.failure = "exited with status " + std::to_string(WEXITSTATUS(status));
  r.finished = r.failure.empty();
  r.memoryMeasured = r.finished;
  r.peakGrowthBytes = growth;
#endif
  return r;
}
