/* Loaded into the compilers (LD_PRELOAD, set by the build's
 * launchers): asks the kernel for transparent huge pages on every large
 * private anonymous mapping the process makes. GCC's garbage-collected heap
 * and Clang's large allocations are such mappings; on a machine whose
 * kernel gives huge pages only where they are asked for ("madvise"), each
 * 4 KB page of a unit's 500 MB or more is otherwise a page fault of its own,
 * a large share of a compile under a virtual machine. What the compiler
 * writes is the same either way. Thread stacks and shared or read-only
 * mappings are left as they are. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <sys/mman.h>
#include <sys/types.h>

typedef void *(*omb_mmap_fn)(void *, size_t, int, int, int, off_t);

enum { OMB_HUGE_PAGE = 2 << 20 };

static void *omb_advise(void *p, size_t len, int prot, int flags)
{
    if (p != MAP_FAILED && len >= OMB_HUGE_PAGE && (flags & MAP_ANONYMOUS) && (flags & MAP_PRIVATE)
        && !(flags & MAP_STACK) && (prot & PROT_WRITE))
        madvise(p, len, MADV_HUGEPAGE);
    return p;
}

void *mmap(void *addr, size_t len, int prot, int flags, int fd, off_t off)
{
    static omb_mmap_fn next;
    if (!next)
        next = (omb_mmap_fn)dlsym(RTLD_NEXT, "mmap");
    return omb_advise(next(addr, len, prot, flags, fd, off), len, prot, flags);
}

void *mmap64(void *addr, size_t len, int prot, int flags, int fd, off_t off)
{
    static omb_mmap_fn next;
    if (!next)
        next = (omb_mmap_fn)dlsym(RTLD_NEXT, "mmap64");
    return omb_advise(next(addr, len, prot, flags, fd, off), len, prot, flags);
}
