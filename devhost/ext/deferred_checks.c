/*
 * Nothing runs at COMMIT that the host runs at the statement. Db2 for i has
 * no deferrable constraints or triggers: a constraint is checked, and a
 * trigger runs, as the statement that writes the row runs, and a failure
 * fails that statement alone. PostgreSQL runs a deferred constraint or
 * trigger at COMMIT, where its failure rolls back the whole unit of work of
 * whoever wrote the row: another user's file with a deferred check let its
 * owner take every change of the job's unit of work with it, a COMMIT later.
 *
 * So no constraint or trigger is deferrable, however it came to be (CREATE
 * TABLE, ALTER TABLE ... ADD or ALTER CONSTRAINT, CREATE CONSTRAINT TRIGGER,
 * INITIALLY DEFERRED alone, which PostgreSQL takes as DEFERRABLE too, a
 * partition's or a LIKE's copy of one): judged on the catalog at the end of
 * each command (ddl_guards.c), for every user, the superuser too; and SET
 * CONSTRAINTS ... DEFERRED is refused before it runs, wherever it comes from
 * (a job's statement, a routine's). Both fail the statement with the host's
 * SQL0104, the parser's word for a clause its grammar does not have.
 */
#include "postgres.h"

#include "access/htup_details.h"
#include "catalog/indexing.h"
#include "catalog/pg_class.h"
#include "catalog/pg_constraint.h"
#include "catalog/pg_trigger.h"
#include "fmgr.h"
#include "nodes/parsenodes.h"
#include "tcop/utility.h"
#include "utils/lsyscache.h"

#include "ddl_guards.h"
#include "library_init.h"

static ProcessUtility_hook_type next_utility_hook = NULL;

/* A name as the host gives it: one all in one case in the other case (qsys.host_name). */
static char *host_name(const char *name)
{
    char *out = pstrdup(name != NULL ? name : "*N");
    bool lower = true;
    bool upper = true;

    for (const char *c = out; *c != '\0'; c++) {
        lower = lower && strchr("abcdefghijklmnopqrstuvwxyz0123456789_$#@", *c) != NULL;
        upper = upper && strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$#@", *c) != NULL;
    }
    if (out[0] == '\0' || (out[0] >= '0' && out[0] <= '9'))
        return out;
    for (char *c = out; *c != '\0'; c++)
        *c = lower ? pg_ascii_toupper((unsigned char)*c) : upper ? pg_ascii_tolower((unsigned char)*c) : *c;
    return out;
}

static void refuse(const char *token, const char *what, Oid rel)
{
    ereport(ERROR,
        (errcode(ERRCODE_SYNTAX_ERROR),
            errmsg("SQL0104 Token %s was not valid. %s of file %s in %s: the host checks a constraint and runs a "
                   "trigger as the statement that writes the row runs, never at COMMIT.",
                token, what, host_name(get_rel_name(rel)), host_name(get_namespace_name(get_rel_namespace(rel))))));
}

static void refuse_constraint(Form_pg_constraint con)
{
    const char *kind = con->contype == CONSTRAINT_TRIGGER ? "Trigger" : "Constraint";

    refuse("DEFERRABLE", psprintf("%s %s", kind, host_name(NameStr(con->conname))), con->conrelid);
}

static bool deferrable_constraint(HeapTuple tuple, TupleDesc desc, void *arg)
{
    if (((Form_pg_constraint)GETSTRUCT(tuple))->condeferrable)
        refuse_constraint((Form_pg_constraint)GETSTRUCT(tuple));
    return false;
}

static bool deferrable_trigger(HeapTuple tuple, TupleDesc desc, void *arg)
{
    Form_pg_trigger tg = (Form_pg_trigger)GETSTRUCT(tuple);

    if (tg->tgdeferrable)
        refuse("DEFERRABLE", psprintf("Trigger %s", host_name(NameStr(tg->tgname))), tg->tgrelid);
    return false;
}

void refuse_deferrable(Oid classid, Oid objid)
{
    /* A file's constraints, a constraint trigger's included; a trigger made alone; a constraint. */
    if (classid == RelationRelationId)
        (void)catalog_has(ConstraintRelationId, ConstraintRelidTypidNameIndexId, Anum_pg_constraint_conrelid, objid,
            deferrable_constraint, NULL);
    else if (classid == TriggerRelationId)
        (void)catalog_has(TriggerRelationId, TriggerOidIndexId, Anum_pg_trigger_oid, objid, deferrable_trigger, NULL);
    else if (classid == ConstraintRelationId)
        (void)catalog_has(
            ConstraintRelationId, ConstraintOidIndexId, Anum_pg_constraint_oid, objid, deferrable_constraint, NULL);
}

static void no_deferred_utility(PlannedStmt *pstmt, const char *queryString, bool readOnlyTree,
    ProcessUtilityContext context, ParamListInfo params, QueryEnvironment *queryEnv, DestReceiver *dest,
    QueryCompletion *qc)
{
    if (IsA(pstmt->utilityStmt, ConstraintsSetStmt) && ((ConstraintsSetStmt *)pstmt->utilityStmt)->deferred)
        ereport(ERROR,
            (errcode(ERRCODE_SYNTAX_ERROR),
                errmsg("SQL0104 Token DEFERRED was not valid. SET CONSTRAINTS: the host checks a constraint and "
                       "runs a trigger as the statement that writes the row runs, never at COMMIT.")));
    if (next_utility_hook)
        next_utility_hook(pstmt, queryString, readOnlyTree, context, params, queryEnv, dest, qc);
    else
        standard_ProcessUtility(pstmt, queryString, readOnlyTree, context, params, queryEnv, dest, qc);
}

void deferred_checks_init(void)
{
    next_utility_hook = ProcessUtility_hook;
    ProcessUtility_hook = no_deferred_utility;
}
