// LD_PRELOAD library for the fault tests: makes one allocation of the process fail.
//
//   TRELLION_FAIL_ALLOC=N     the Nth counted allocation fails (returns null, errno ENOMEM), once
//   TRELLION_FAIL_MIN=BYTES   only allocations of at least BYTES count (default 1)
//   TRELLION_ALLOC_COUNT=PATH at exit, the number of counted allocations is written there
//
// Counted: malloc, calloc, realloc (to a new size), posix_memalign, aligned_alloc, memalign,
// valloc, and anonymous mmap (the program's large buffers). Counting starts when main() does:
// what static constructors allocate cannot fail gracefully in any program.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);

static atomic_long counted;
static atomic_int started;
static long failAt = -2; // -2: not read yet; -1: never
static size_t smallest = 1;

static void readSettings(void) {
  if (failAt != -2)
    return;
  const char* n = getenv("TRELLION_FAIL_ALLOC");
  const char* min = getenv("TRELLION_FAIL_MIN");
  if (min)
    smallest = (size_t)strtoull(min, NULL, 10);
  failAt = n ? strtol(n, NULL, 10) : -1;
}

// True when this allocation is the one to fail.
static int failsNow(size_t size) {
  if (!atomic_load_explicit(&started, memory_order_relaxed))
    return 0;
  readSettings();
  if (size < smallest)
    return 0;
  long n = atomic_fetch_add(&counted, 1) + 1;
  return n == failAt;
}

void* malloc(size_t size) {
  if (failsNow(size)) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_malloc(size);
}

void* calloc(size_t n, size_t size) {
  if (failsNow(n * size)) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_calloc(n, size);
}

void* realloc(void* p, size_t size) {
  if (size > 0 && failsNow(size)) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_realloc(p, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
  if (failsNow(size))
    return ENOMEM;
  void* p = __libc_memalign(alignment, size);
  if (!p)
    return ENOMEM;
  *out = p;
  return 0;
}

void* aligned_alloc(size_t alignment, size_t size) {
  if (failsNow(size)) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_memalign(alignment, size);
}

void* memalign(size_t alignment, size_t size) {
  return aligned_alloc(alignment, size);
}

void* valloc(size_t size) {
  return aligned_alloc((size_t)sysconf(_SC_PAGESIZE), size);
}

void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
  if ((flags & MAP_ANONYMOUS) && failsNow(length)) {
    errno = ENOMEM;
    return MAP_FAILED;
  }
  long r = syscall(SYS_mmap, addr, length, prot, flags, fd, offset); // -1 and errno on failure
  return r == -1 ? MAP_FAILED : (void*)r;
}

void* mmap64(void* addr, size_t length, int prot, int flags, int fd, off_t offset)
    __attribute__((alias("mmap")));

typedef int (*MainFunction)(int, char**, char**);
static MainFunction realMain;

static int countedMain(int argc, char** argv, char** env) {
  readSettings();
  atomic_store(&started, 1);
  return realMain(argc, argv, env);
}

// Wraps main(), so that counting starts there.
int __libc_start_main(MainFunction main, int argc, char** argv, void (*init)(void), void (*fini)(void),
                      void (*rtldFini)(void), void* stackEnd) {
  typedef int (*Start)(MainFunction, int, char**, void (*)(void), void (*)(void), void (*)(void), void*);
  Start next = (Start)dlsym(RTLD_NEXT, "__libc_start_main");
  realMain = main;
  return next(countedMain, argc, argv, init, fini, rtldFini, stackEnd);
}

__attribute__((destructor)) static void writeCount(void) {
  const char* path = getenv("TRELLION_ALLOC_COUNT");
  if (!path)
    return;
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return;
  char text[32];
  int n = snprintf(text, sizeof text, "%ld\n", atomic_load(&counted));
  if (n > 0)
    (void)!write(fd, text, (size_t)n);
  close(fd);
}
