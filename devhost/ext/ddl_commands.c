/*
 * What a GRANT or REVOKE named, for the owner-rights guard
 * (sql/10-base.sql): pg_event_trigger_ddl_commands() gives a GRANT's kind of
 * object but no object, and without them the guard would have to judge every
 * routine of the database after every GRANT, a GRANT on a table included.
 * The command's own list (ON ALL FUNCTIONS IN SCHEMA already expanded by the
 * server) is read here. Built into the same library as the other C functions
 * (devhost/start), which carries the module's magic block.
 */
#include "postgres.h"

#include "catalog/pg_type.h"
#include "fmgr.h"
#include "nodes/parsenodes.h"
#include "nodes/pg_list.h"
#include "tcop/deparse_utility.h"
#include "utils/aclchk_internal.h"
#include "utils/array.h"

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
