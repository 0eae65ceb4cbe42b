/* Preloaded (LD_PRELOAD) into a program under test: one allocation of a
 * worker thread fails, as when memory runs out. MORWICK_FAIL_WORKER_MALLOC
 * is "SIZE:N": the N-th allocation (from 1) of at least SIZE bytes made on a
 * thread other than the main one is refused; every other allocation is
 * served by the C library as usual. Unset: nothing fails. */
#define _GNU_SOURCE
#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void *__libc_memalign(size_t alignment, size_t size);

static size_t threshold;
static long refusedOne;
static long seen;

__attribute__((constructor)) static void ReadSetting(void)
{
  const char *value = getenv("MORWICK_FAIL_WORKER_MALLOC");
  unsigned long long size = 0;
  long n = 0;
  if (value && sscanf(value, "%llu:%ld", &size, &n) == 2 && size > 0 && n > 0)
  {
    threshold = (size_t)size;
    refusedOne = n;
  }
}

static int Refused(size_t size)
{
  if (threshold == 0 || size < threshold || gettid() == getpid()) return 0;
  if (__atomic_add_fetch(&seen, 1, __ATOMIC_RELAXED) != refusedOne) return 0;
  errno = ENOMEM;
  return 1;
}

void *malloc(size_t size) { return Refused(size) ? NULL : __libc_malloc(size); }

void *calloc(size_t count, size_t size)
{
  size_t bytes = size != 0 && count > SIZE_MAX / size ? SIZE_MAX : count * size;
  return Refused(bytes) ? NULL : __libc_calloc(count, size);
}

void *realloc(void *block, size_t size) { return Refused(size) ? NULL : __libc_realloc(block, size); }

void *memalign(size_t alignment, size_t size) { return Refused(size) ? NULL : __libc_memalign(alignment, size); }

void *aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void **block, size_t alignment, size_t size)
{
  if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void *made = memalign(alignment, size);
  if (!made) return ENOMEM;
  *block = made;
  return 0;
}
