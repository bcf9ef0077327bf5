/*
 * The job's oid-keyed tables (job_oid_table.h): one way to make them, so that
 * each lives in the job's top context, with the same key, whoever keeps one.
 */
#include "postgres.h"

#include "utils/memutils.h"

#include "job_oid_table.h"

void *job_oid_entry(HTAB **table, const char *name, long size, Size entry_size, Oid oid, bool enter, bool *found)
{
    bool had;

    if (*table == NULL) {
        HASHCTL ctl;

        if (!enter) {
            if (found != NULL)
                *found = false;
            return NULL;
        }
        memset(&ctl, 0, sizeof ctl);
        ctl.keysize = sizeof(Oid);
        ctl.entrysize = entry_size;
        ctl.hcxt = TopMemoryContext;
        *table = hash_create(name, size, &ctl, HASH_ELEM | HASH_BLOBS | HASH_CONTEXT);
    }
    return hash_search(*table, &oid, enter ? HASH_ENTER : HASH_FIND, found != NULL ? found : &had);
}
