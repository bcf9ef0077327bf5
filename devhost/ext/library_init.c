/*
 * The library's one _PG_init, which the server calls as it loads the library
 * (shared_preload_libraries, devhost/start): each part that installs a hook
 * installs it here (library_init.h), and the server's processes, which the
 * postmaster that loads it forks, keep their heap (below).
 */
#include "postgres.h"

#include <malloc.h>

#include "fmgr.h"

#include "library_init.h"

void _PG_init(void);

/*
 * Every process of the server keeps its heap as glibc keeps it once a process
 * has freed a large mapped block: a block of less than 32 MB comes from the
 * heap, and the heap's free top goes back to the kernel only past 64 MB.
 * Under glibc's first thresholds (128 kB each, raised only when a mapped
 * block is freed) a job whose heap top lay just so grew the heap at every
 * CREATE INDEX and ALTER TABLE ... ADD PRIMARY KEY for an index scan's 27 kB
 * and gave it back when the scan ended: three brk calls and the page faults
 * of 144 kB a statement (338 brk calls in 100 CREATE INDEX, where a job whose
 * heap lay otherwise made 17), system time that no count of instructions
 * shows, 1.1 to 2.5 times the job's processor time of the same statements.
 */
static void keep_heap(void)
{
    (void)mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    (void)mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

void _PG_init(void)
{
    keep_heap();
    cursor_rights_init();
    job_state_init();
    result_types_init();
    deferred_checks_init();
    not_kept_init();
}
