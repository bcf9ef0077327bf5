/*
 * What the DDL guards and bookkeeping need of the server that SQL does not
 * reach: what a GRANT or REVOKE named, and a job's claim on a file's system
 * name. Built into the same library as the other C functions (devhost/start),
 * which carries the module's magic block.
 */
#include "postgres.h"

#include "catalog/pg_type.h"
#include "common/hashfn.h"
#include "fmgr.h"
#include "miscadmin.h"
#include "nodes/parsenodes.h"
#include "nodes/pg_list.h"
#include "storage/lock.h"
#include "tcop/deparse_utility.h"
#include "utils/aclchk_internal.h"
#include "utils/array.h"
#include "utils/builtins.h"

/*
 * For the owner-rights guard (sql/10-base.sql): pg_event_trigger_ddl_commands()
 * gives a GRANT's kind of object but no object, and without them the guard
 * would have to judge every routine of the database after every GRANT, a
 * GRANT on a table included. The command's own list (ON ALL FUNCTIONS IN
 * SCHEMA already expanded by the server) is read here.
 */

PG_FUNCTION_INFO_V1(ddl_command_routines);

/*
 * The routines a collected GRANT or REVOKE names (an empty array for any
 * other command, and for a GRANT on anything but routines).
 */
Datum ddl_command_routines(PG_FUNCTION_ARGS)
{
    CollectedCommand *cmd = (CollectedCommand *) PG_GETARG_POINTER(0);
    Datum *oids = NULL;
    int n = 0;

    if (cmd->type == SCT_Grant && cmd->d.grant.istmt != NULL) {
        InternalGrant *grant = cmd->d.grant.istmt;

        if (grant->objtype == OBJECT_FUNCTION || grant->objtype == OBJECT_PROCEDURE ||
            grant->objtype == OBJECT_ROUTINE) {
            ListCell *cell;

            oids = palloc(sizeof(Datum) * (list_length(grant->objects) + 1));
            foreach (cell, grant->objects)
                oids[n++] = ObjectIdGetDatum(lfirst_oid(cell));
        }
    }
    PG_RETURN_ARRAYTYPE_P(construct_array(oids, n, OIDOID, sizeof(Oid), true, TYPALIGN_INT));
}

/*
 * The last field of the lock tag of a claim on a system name. PostgreSQL's
 * advisory lock functions put 1 there (a bigint key) or 2 (two integer keys):
 * no statement of a user names a lock of this kind, so no user can hold one
 * and steer another job's names by it.
 */
#define SYSNAME_CLAIM 3

PG_FUNCTION_INFO_V1(claim_sysname);

/*
 * qsys.claim_sysname(lib, name): this job's claim on the system name in the
 * library until its unit of work ends, taken at once or not at all (another
 * job making a file claims it). qsys.assign_sysname (sql/20-catalog.sql)
 * passes over a name it cannot claim, and never waits for another job's DDL.
 */
Datum claim_sysname(PG_FUNCTION_ARGS)
{
    Oid lib = PG_GETARG_OID(0);
    text *name = PG_GETARG_TEXT_PP(1);
    uint32 key = DatumGetUInt32(hash_any((const unsigned char *) VARDATA_ANY(name), VARSIZE_ANY_EXHDR(name)));
    LOCKTAG tag;

    SET_LOCKTAG_ADVISORY(tag, MyDatabaseId, lib, key, SYSNAME_CLAIM);
    PG_RETURN_BOOL(LockAcquire(&tag, ExclusiveLock, false, true) != LOCKACQUIRE_NOT_AVAIL);
}
