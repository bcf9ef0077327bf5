/*
 * A table of the job's own, keyed by an oid (a function's, a relation's, a
 * sequence's): what the job has decided or noted of each object, made on
 * first need in TopMemoryContext and kept while the job lives (job_oid_table.c).
 */
#ifndef OMBRIX_JOB_OID_TABLE_H
#define OMBRIX_JOB_OID_TABLE_H

#include "postgres.h"

#include "utils/hsearch.h"

/*
 * The entry of `oid` in *table (entries of entry_size bytes, the oid first),
 * the table made as `name` for about `size` entries when it is first entered.
 * With enter, a missing entry is made (*found false: the caller fills it);
 * without, NULL when there is none.
 */
extern void *job_oid_entry(HTAB **table, const char *name, long size, Size entry_size, Oid oid, bool enter,
                           bool *found);

#endif
