/*
 * The library's one _PG_init, which the server calls as it loads the library
 * (shared_preload_libraries, devhost/start): each part that installs a hook
 * installs it here (library_init.h).
 */
#include "postgres.h"

#include "fmgr.h"

#include "library_init.h"

void _PG_init(void);

void _PG_init(void)
{
    cursor_rights_init();
    job_state_init();
    result_types_init();
    deferred_checks_init();
    not_kept_init();
}
