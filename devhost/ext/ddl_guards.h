/*
 * What the DDL guards' C parts (ddl_guards.c, owner_rights.c,
 * deferred_checks.c, job_state.c) share.
 */
#ifndef OMBRIX_DDL_GUARDS_H
#define OMBRIX_DDL_GUARDS_H

#include "utils/snapshot.h"

/*
 * Gives the routines a CREATE FUNCTION or CREATE PROCEDURE made their owner's
 * rights and the command's path when each is the owner-rights guard's
 * everyday case; false, having changed nothing, when any is not.
 */
extern bool owner_rights_everyday(const Oid *routines, int count);

/*
 * Whether a routine keeps its caller's rights, which makes it its owner's
 * alone to run: made with SET OPTION USRPRF = *USER, or a procedure that
 * ends its own unit of work (qsys.ends_transaction).
 */
extern bool routine_keeps_callers_rights(Oid routine);

/* Whether an index scan of a catalog by one oid key finds a row that passes (any row, test NULL). */
typedef bool (*RowTest)(HeapTuple tuple, TupleDesc desc, void *arg);
extern bool catalog_has(Oid catalog, Oid index, AttrNumber column, Oid key, RowTest test, void *arg);
/* The same scan under a snapshot of the caller's (SnapshotSelf: the rows its own command just made). */
extern bool catalog_has_as(Snapshot snapshot, Oid catalog, Oid index, AttrNumber column, Oid key, RowTest test,
                           void *arg);

/*
 * Fails the command when the object it made or changed (a file, a trigger, a
 * constraint) holds a deferrable constraint or trigger (deferred_checks.c).
 */
extern void refuse_deferrable(Oid classid, Oid objid);

#endif
