/*
 * PREVIOUS VALUE FOR a sequence as the host gives it (IBM's Db2 for i SQL
 * reference, "Sequence reference"): the value NEXT VALUE FOR it generated for
 * a previous statement of the job, so that in VALUES (NEXT VALUE FOR S,
 * PREVIOUS VALUE FOR S) the second is the value before the statement, where
 * PostgreSQL's currval gives the value the first just drew.
 *
 * A statement is known by the portal that runs it (a query's own, or the
 * cursor's a FETCH reads it through: every row of it is one statement) and,
 * inside an SQL routine, by a mark the routine's body sets before a statement
 * that names both (sysibm.db2_statement_mark, written by the SQL PL
 * translator). The first NEXT VALUE FOR a sequence in a statement notes the
 * sequence's value before it (sysibm.db2_next_value, sql/13-identity.sql);
 * PREVIOUS VALUE in that statement gives the value noted, in any other the
 * sequence's current value. devhost/start compiles this file with the others
 * in ext/.
 */
#include "postgres.h"

#include "access/xact.h"
#include "fmgr.h"
#include "tcop/pquery.h"
#include "utils/fmgrprotos.h"
#include "utils/hsearch.h"
#include "utils/lsyscache.h"
#include "utils/memutils.h"
#include "utils/portal.h"
#include "utils/timestamp.h"

#include "job_oid_table.h"

PG_FUNCTION_INFO_V1(db2_sequence_first);
PG_FUNCTION_INFO_V1(db2_sequence_before);
PG_FUNCTION_INFO_V1(db2_previous_value);
PG_FUNCTION_INFO_V1(db2_statement_mark);

/* A statement as the job runs it. */
typedef struct
{
    Portal portal;
    TimestampTz made; /* the portal's, which a later portal at the same place has not */
    uint64 mark;
} StatementKey;

/* A sequence's value before the statement that last drew from it. */
typedef struct
{
    Oid sequence;
    StatementKey drawn_in;
    bool had; /* the job had drawn from it before that statement */
    int64 before;
} SequenceNote;

static HTAB *notes = NULL;
static uint64 marks = 0;

static StatementKey current_statement(void)
{
    StatementKey key;

    memset(&key, 0, sizeof key);
    key.portal = ActivePortal;
    key.made = ActivePortal ? ActivePortal->creation_time : GetCurrentStatementStartTimestamp();
    key.mark = marks;
    return key;
}

static bool same_statement(const StatementKey *a, const StatementKey *b)
{
    return a->portal == b->portal && a->made == b->made && a->mark == b->mark;
}

static SequenceNote *note_of(Oid sequence, bool make)
{
    bool found;
    SequenceNote *note;

    note = (SequenceNote *) job_oid_entry(&notes, "sequence values before a statement", 16, sizeof(SequenceNote),
                                          sequence, make, &found);
    if (note != NULL && !found)
        note->had = false;
    return note;
}

/* Whether this is the statement's first NEXT VALUE FOR the sequence (the value before it is then noted). */
Datum db2_sequence_first(PG_FUNCTION_ARGS)
{
    SequenceNote *note = note_of(PG_GETARG_OID(0), false);
    StatementKey now = current_statement();

    PG_RETURN_BOOL(note == NULL || !same_statement(&note->drawn_in, &now));
}

/* The sequence's value before this statement (NULL: the job had drawn none). */
Datum db2_sequence_before(PG_FUNCTION_ARGS)
{
    SequenceNote *note = note_of(PG_GETARG_OID(0), true);

    note->drawn_in = current_statement();
    note->had = !PG_ARGISNULL(1);
    note->before = note->had ? PG_GETARG_INT64(1) : 0;
    PG_RETURN_VOID();
}

Datum db2_previous_value(PG_FUNCTION_ARGS)
{
    Oid sequence = PG_GETARG_OID(0);
    SequenceNote *note = note_of(sequence, false);
    StatementKey now = current_statement();

    if (note == NULL || !same_statement(&note->drawn_in, &now))
        return currval_oid(fcinfo);
    if (!note->had)
        ereport(ERROR, (errcode(ERRCODE_OBJECT_NOT_IN_PREREQUISITE_STATE),
                        errmsg("currval of sequence \"%s\" is not yet defined in this session",
                               get_rel_name(sequence))));
    PG_RETURN_INT64(note->before);
}

/* A statement of an SQL routine starts: the statements before it are previous ones. */
Datum db2_statement_mark(PG_FUNCTION_ARGS)
{
    marks++;
    PG_RETURN_VOID();
}
