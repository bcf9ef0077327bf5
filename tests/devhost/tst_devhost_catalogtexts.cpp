// What PostgreSQL's own catalog and the stand-in's catalog show a user of the
// texts of a library it may not use.
#include "DevhostTest.h"
#include "SuperuserSession.h"
#include <ombRuntime/OdbcCatalogCalls.h>

#include <QCoreApplication>

#include <functional>
#include <memory>

// No catalog a user reaches gives the text of a library it may not use: the
// stand-in's catalog views and tables show it none of the library's rows, and
// PostgreSQL's own catalog keeps its texts (routine bodies, view, trigger,
// check and index texts, comments) from every user. What the program
// and the ODBC driver read still works for both users.
TEST_F(DevhostTest, NoCatalogGivesTheTextOfALibraryTheUserMayNotUse)
{
    // The statements below use ITEM, its columns and the trigger function itemtrg, so they rely on
    // createObjects having made them in the library first.
    createObjects();
    // Each statement puts a marker beginning "SECRET-" into a different kind of text PostgreSQL
    // keeps: a check, a column default, comments, a view, a partial index, an argument default,
    // routine bodies, trigger conditions, row policies, a domain default, a generated column and a
    // publication row filter. The checks below look for that marker, so any statement added here
    // should carry one.
    const QStringList statements = {
        QStringLiteral("alter table %1.item add constraint itemcode check (code <> 'SECRET-CHECK')"),
        QStringLiteral("alter table %1.item alter column code set default 'SECRET-DEFAULT'"),
        QStringLiteral("comment on column %1.item.code is 'SECRET-COLUMN-COMMENT'"),
        QStringLiteral("create view %1.secretview as select item_no from %1.item where code <> 'SECRET-VIEW'"),
        QStringLiteral("create index itempart on %1.item (price) where code <> 'SECRET-INDEX'"),
        QStringLiteral("create function %1.argfunc(a text default 'SECRET-ARGDEFAULT') returns text language sql as "
                       "$$ select a || 'SECRET-FUNC' $$"),
        QStringLiteral("comment on function %1.argfunc(text) is 'SECRET-FUNC-COMMENT'"),
        QStringLiteral("CREATE PROCEDURE %1.SECRETPROC (IN N INTEGER) LANGUAGE SQL MODIFIES SQL DATA BEGIN "
                       "UPDATE %1.ITEM SET ITEM_NAME = 'SECRET-ROUTINE' WHERE ITEM_NO = N; END"),
        QStringLiteral("CREATE TRIGGER %1.SECRETTRG NO CASCADE BEFORE INSERT ON %1.ITEM REFERENCING NEW AS N "
                       "FOR EACH ROW WHEN (N.ITEM_NAME <> 'SECRET-WHEN') SET N.CODE = 'SECR'"),
        QStringLiteral("create trigger pgwhen before update on %1.item for each row when (new.item_name <> "
                       "'SECRET-PGWHEN') execute function %1.itemtrg()"),
        QStringLiteral("comment on trigger pgwhen on %1.item is 'SECRET-TRIGGER-COMMENT'"),
        QStringLiteral("alter table %1.item enable row level security"),
        QStringLiteral("create policy secretpolicy on %1.item using (code <> 'SECRET-POLICY') "
                       "with check (code <> 'SECRET-POLICY-CHECK')"),
        QStringLiteral("create domain %1.secretdomain as varchar(20) default 'SECRET-DOMAIN'"),
        QStringLiteral("alter table %1.item add column doubled numeric generated always as "
                       "(price * 2 + length('SECRET-GENERATED')) stored"),
        QStringLiteral("drop publication if exists %1pub"),
        // PostgreSQL's own operator: the user's path finds the stand-in's text
        // comparisons first (blank-padded, as the host's), which a publication's
        // row filter does not take.
        QStringLiteral("create publication %1pub for table %1.item where (code OPERATOR(pg_catalog.<>) "
                       "'SECRET-PUBFILTER')"),
    };
    // Each statement gets the library name for every %1 and must succeed. Otherwise the later
    // "nothing found" checks would pass on texts that were never made.
    for (const QString &statement : statements)
        ASSERT_TRUE(m_db->exec(statement.arg(m_lib)))
            << statement.arg(m_lib).toStdString() << ": " << m_db->lastError().toStdString();
    // A source file and member whose descriptions, and a line of source, carry the marker too, so
    // the source tables below have library rows for the owner to find.
    run(QStringLiteral("CRTSRCPF FILE(%1/SRC) RCDLEN(92) TEXT('SECRET-SRCPF')").arg(m_lib));
    run(QStringLiteral("ADDPFM FILE(%1/SRC) MBR(M) TEXT('SECRET-MEMBER')").arg(m_lib));
    ASSERT_TRUE(m_db->exec(QStringLiteral("insert into %1.src values (1, 0, 'SECRET-LINE')").arg(m_lib)))
        << m_db->lastError().toStdString();
    // The guest connection is the user that may not use the library. m_db is the owner's
    // connection, and the checks compare the two.
    std::unique_ptr<OdbcExec> guest = openGuest();
    ASSERT_TRUE(guest && guest->connected()) << (guest ? guest->lastError().toStdString() : "no guest");
    // A row that names the library or holds one of its texts.
    const QString theirs = QStringLiteral("(?i)(%1|SECRET-)").arg(m_lib);
    // Casts each whole row to its text form and counts the rows whose text matches theirs, so a
    // match in any column counts. For example, a row of qsys2.systables whose schema column holds
    // the library name counts once.
    auto rowsNaming = [&](OdbcExec &db, const QString &relation) {
        return db.scalar(
            QStringLiteral("select count(*) from (select x::text t from %1 x) s where t ~ '%2'").arg(relation, theirs));
    };

    // Every relation of the stand-in's a user may read, and whether it
    // describes a library's objects (the owner finds the library's rows there).
    const struct
    {
        // Name of a relation, schema included, as it is put into the query.
        const char *relation;
        // True when the owner must find at least one library row in the relation. False rows are
        // still checked for the guest.
        bool describes;
    } relations[] = {
        { "qsys2.systables", true },
        { "qsys2.syscolumns", true },
        { "qsys2.sysprocs", true },
        { "qsys2.sysfuncs", true },
        { "qsys2.sysparms", true },
        { "qsys2.sysroutines", true },
        { "qsys2.systriggers", true },
        { "qsys2.systrigupd", false },
        { "qsys2.sysschemas", true },
        { "qsys2.syscst", true },
        { "qsys2.sysindexes", true },
        { "qsys2.systablestat", true },
        { "syscat.routines", true },
        { "syscat.functions", true },
        { "qsys.qadbxlfi", true },
        { "qsys.qadbxfil", true },
        { "qsys.qadbxatr", true },
        { "qsys.qadbldep", true },
        { "qsys.qadbkatr", true },
        { "qsys.qadbiatr", true },
        { "qsys.qadbilfi", true },
        { "qsys.files", true },
        { "qsys.fields", true },
        { "qsys.keyfields", true },
        { "qsys.xlfi_set", true },
        { "qsys.ldep_set", true },
        { "qsys.katr_set", true },
        { "qsys.iatr_set", true },
        { "qsys.routines", true },
        { "qsys.sysroutine_rows", true },
        { "qsys.routine_parms", true },
        { "qsys.routine_src", true },
        { "qsys.sql_triggers", true },
        { "qsys.parm_decl", false },
        { "qsys.def_times", false },
        { "qsys.obj_times", false },
        { "qsys.dds_files", false },
        { "qsys.routine_attr", false },
        { "qsys.parm_attr", false },
        { "qsys.catalog_withdrawn", false },
        { "qsys.caller_path_routines", false },
        { "qsys.bound_routines", false },
        { "qsysjob.srcpf", true },
        { "qsysjob.members", true },
        { "qsysjob.srcdata", true },
        { "qsysjob.qrydfn", false },
        { "qsysjob.jobs", false },
        { "qsysjob.joblog", false },
        { "qsysjob.overrides", false },
        { "qsysjob.jobattr", false },
        { "qsysjob.qtemp_files", false },
        { "qsysjob.f_mbrlist", false },
        { "qsysjob.f_mbrinfo", false },
        { "qsysjob.f_phy", false },
        { "qsysjob.f_dbr", false },
        { "qsysjob.f_joblog", false },
        { "qsysjob.f_objd", false },
        { "qsysjob.f_qaqqini", false },
        { "qsys.cl_commands", false },
        { "qsys.cl_values", false },
        { "qsys.qaqqini", false },
        { "qsys.db2_builtin_names", false },
        { "qsys.object_callable", false },
        { "qsys.object_callable_named", false },
        { "qsys.catalog_places", false },
        { "qsys.reach_places", false },
        { "qsys.user_routines", false },
        { "qusrsys.qaugdbpmd2", false },
        { "sysibm.sysdummy1", false },
    };
    // Every relation checked here is collected so the readable relations found later can be
    // matched against this table.
    QStringList listed;
    for (const auto &r : relations) {
        const QString relation = QLatin1String(r.relation);
        listed << relation;
        // The guest's count must come back as the text "0". A refused or failing query gives no
        // count and so fails the check, as does a row naming the library.
        const QVariant guestRows = rowsNaming(*guest, relation);
        EXPECT_EQ(guestRows.toString(), "0") << relation.toStdString() << ": " << guest->lastError().toStdString();
        const QVariant ownerRows = rowsNaming(*m_db, relation);
        // The owner's query must run in every relation, or a relation the owner cannot read would
        // pass the guest check for the wrong reason.
        ASSERT_TRUE(ownerRows.isValid()) << relation.toStdString() << ": " << m_db->lastError().toStdString();
        // For describing relations a count of zero would mean the check saw nothing, so the
        // guest's zero would prove nothing.
        if (r.describes) {
            EXPECT_GT(ownerRows.toInt(), 0) << relation.toStdString();
        }
    }
    // The list is whole: any relation a user may read in the stand-in's
    // libraries is in it (QTEMP holds the "not found" stand-ins of job files).
    const auto readable = guest->query(QStringLiteral(
        "select n.nspname || '.' || c.relname from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = "
        "c.relnamespace where c.relkind in ('r', 'v', 'm', 'p', 'f') and n.nspname in ('qsys', 'qsys2', 'syscat', "
        "'sysibm', 'qsysjob', 'qusrsys', 'qiws', 'kestlib', 'public') and (has_table_privilege(c.oid, 'SELECT') or "
        "exists (select 1 from pg_catalog.pg_attribute a where a.attrelid = c.oid and a.attnum > 0 and "
        "has_column_privilege(c.oid, a.attnum, 'SELECT'))) order by 1"));
    // The guest's readable relations come from PostgreSQL's own rights, table or any single
    // column. Any one not in the table fails the test, so a new readable relation must be added
    // above with its "describes" flag.
    QStringList missing;
    for (const QString &relation : column(readable))
        if (!listed.contains(relation))
            missing << relation;
    EXPECT_EQ(missing, QStringList()) << "readable by the users and not in the table";

    // PostgreSQL's own catalog: the texts are refused to both users, or give
    // nothing of the library.
    const QString lib = m_lib.toLower();
    // Unquoted names are folded to lower case by PostgreSQL, so the namespace row is looked up by
    // the lowered library name. The subquery is pasted into the queries as the library's namespace
    // number.
    const QString inLib = QStringLiteral("(select oid from pg_catalog.pg_namespace where nspname = '%1')").arg(lib);
    // Two outcomes a catalog query may have.
    enum Expect {
        // The query fails for the guest and the owner alike, with SQLSTATE 42501 and the host's
        // SQL0551 in the message.
        Refused, // to both users, in the host's words
        // The query runs for both users, and only the owner's rows hold a marker.
        OwnerOnly, // the owner finds its library's texts, the guest nothing
    };
    const struct
    {
        // A query over PostgreSQL's catalog. It is wrapped below in a count of rows holding the
        // marker.
        QString query;
        // What both connections must see when they run it.
        Expect expect;
    } queries[] = {
        { QStringLiteral("select proname, prosrc from pg_catalog.pg_proc where pronamespace = %1").arg(inLib),
            Refused },
        { QStringLiteral("select prosrc from pg_catalog.pg_proc"), Refused },
        { QStringLiteral("select proargdefaults::text from pg_catalog.pg_proc"), Refused },
        { QStringLiteral("select pg_get_functiondef(oid) from pg_catalog.pg_proc where pronamespace = %1").arg(inLib),
            Refused },
        { QStringLiteral("select pg_get_function_arguments(oid) from pg_catalog.pg_proc where pronamespace = %1")
                .arg(inLib),
            Refused },
        { QStringLiteral("select pg_get_triggerdef(oid) from pg_catalog.pg_trigger"), Refused },
        { QStringLiteral("select tgqual::text from pg_catalog.pg_trigger"), Refused },
        { QStringLiteral("select tgargs from pg_catalog.pg_trigger"), Refused },
        { QStringLiteral("select definition from pg_catalog.pg_views where schemaname = '%1'").arg(lib), Refused },
        { QStringLiteral("select pg_get_viewdef(c.oid) from pg_catalog.pg_class c where c.relnamespace = %1")
                .arg(inLib),
            Refused },
        { QStringLiteral("select ev_action::text from pg_catalog.pg_rewrite"), Refused },
        { QStringLiteral("select pg_get_constraintdef(oid) from pg_catalog.pg_constraint"), Refused },
        { QStringLiteral("select conbin::text from pg_catalog.pg_constraint"), Refused },
        { QStringLiteral("select pg_get_indexdef(indexrelid) from pg_catalog.pg_index"), Refused },
        { QStringLiteral("select indpred::text from pg_catalog.pg_index"), Refused },
        { QStringLiteral("select indexdef from pg_catalog.pg_indexes where schemaname = '%1'").arg(lib), Refused },
        { QStringLiteral("select description from pg_catalog.pg_description"), Refused },
        { QStringLiteral("select obj_description(c.oid, 'pg_class') from pg_catalog.pg_class c"), Refused },
        { QStringLiteral("select view_definition from information_schema.views"), Refused },
        { QStringLiteral("select check_clause from information_schema.check_constraints"), Refused },
        { QStringLiteral("select action_condition from information_schema.triggers"), Refused },
        { QStringLiteral("select routine_definition from information_schema.routines"), Refused },
        { QStringLiteral("select column_default from information_schema.columns"), Refused },
        { QStringLiteral("select generation_expression from information_schema.columns"), Refused },
        { QStringLiteral("select qual, with_check from pg_catalog.pg_policies"), Refused },
        { QStringLiteral("select domain_default from information_schema.domains"), Refused },
        { QStringLiteral("select rowfilter from pg_catalog.pg_publication_tables"), Refused },
        { QStringLiteral("select qsys.view_text(c.oid) from pg_catalog.pg_class c where c.relnamespace = %1")
                .arg(inLib),
            OwnerOnly },
        { QStringLiteral("select qsys.trigger_text(t.oid) from pg_catalog.pg_trigger t"), OwnerOnly },
    };
    // The guest is tried first, then the owner. Refused queries must fail for the owner too, since
    // the texts are kept from every user.
    for (OdbcExec *db : { guest.get(), m_db.get() }) {
        const bool isGuest = db == guest.get();
        for (const auto &q : queries) {
            // The whole row is cast to text and matched against "SECRET-", so a query with several
            // columns counts a row if any column holds a marker.
            const auto rows
                = db->query(QStringLiteral("select count(*) from (%1) q where q::text ~ 'SECRET-'").arg(q.query));
            if (q.expect == Refused) {
                // A refused query must return no rows and leave the host's error, with SQLSTATE
                // 42501 and message SQL0551. A different error, such as a syntax error, fails the
                // check.
                EXPECT_TRUE(rows.isEmpty()) << q.query.toStdString();
                EXPECT_TRUE(db->lastError().startsWith(QLatin1String("[42501]"))
                    && db->lastError().contains(QLatin1String("SQL0551")))
                    << q.query.toStdString() << ": " << db->lastError().toStdString();
                continue;
            }
            // OwnerOnly queries must run for both users. An empty result here means the query
            // failed, and the error is shown.
            ASSERT_FALSE(rows.isEmpty()) << q.query.toStdString() << ": " << db->lastError().toStdString();
            if (isGuest) {
                // The guest's functions answer with nothing from the library, so no row carries a
                // marker.
                EXPECT_EQ(rows[0][0].toInt(), 0) << q.query.toStdString();
            } else {
                // The owner reads its library's view and trigger texts through the same functions.
                EXPECT_GT(rows[0][0].toInt(), 0) << q.query.toStdString();
            }
        }
    }
    // The catalog tables keyed by an object's number: the guest finds none of
    // the library's objects there, the owner each of them.
    const QString keyed[] = {
        QStringLiteral(
            "qsys.routine_src where procoid in (select oid from pg_catalog.pg_proc where pronamespace = %1)"),
        QStringLiteral("qsys.parm_decl where procoid in (select oid from pg_catalog.pg_proc where pronamespace = %1)"),
        QStringLiteral("qsys.def_times where objid in (select oid from pg_catalog.pg_proc where pronamespace = %1)"),
        QStringLiteral("qsys.sql_triggers where tgoid in (select t.oid from pg_catalog.pg_trigger t join "
                       "pg_catalog.pg_class c on c.oid = t.tgrelid where c.relnamespace = %1)"),
        QStringLiteral("qsys.obj_times where reloid in (select oid from pg_catalog.pg_class where relnamespace = %1)"),
    };
    // Each relation is counted only over rows whose object number belongs to the library, so rows
    // of other libraries do not hide a row the guest should not see.
    for (const QString &from : keyed) {
        const QString count = QStringLiteral("select count(*) from ") + from.arg(inLib);
        // As above, the count must come back as the text "0", so a refused query also fails for
        // the guest.
        EXPECT_EQ(guest->scalar(count).toString(), "0") << count.toStdString() << guest->lastError().toStdString();
        // The owner must find at least one row, which needs the procedure, function and trigger
        // made in this test.
        EXPECT_GT(m_db->scalar(count).toInt(), 0) << count.toStdString();
    }

    // The driver's catalog calls work for both users, in the host's names.
    const QByteArray libName = m_lib.toUtf8();
    // The guest's connection string is passed to catalogColumn, which runs each call for that
    // user.
    const QString guestString = guestConnectionString();
    // Each entry runs one ODBC catalog call and names the result column to read.
    const struct
    {
        // The call's name, used only in failure messages.
        const char *name;
        // Runs the call on a statement handle. The connection handle is passed for calls that need
        // it, and only the procedureColumns entry uses it.
        std::function<SQLRETURN(SQLHDBC, SQLHSTMT)> call;
        // One-based result column read from the call's result set, as the ODBC result layouts
        // number them.
        SQLUSMALLINT column;
        // A value that must be among the column's values for both users.
        const char *first;
    } calls[] = {
        { "SQLTables",
            [&](SQLHDBC, SQLHSTMT st) {
                // Column 3 of SQLTables is TABLE_NAME, so the library's ITEM table must be listed.
                return SQLTables(
                    st, nullptr, 0, (SQLCHAR *)libName.constData(), SQL_NTS, (SQLCHAR *)"ITEM", SQL_NTS, nullptr, 0);
            },
            3, "ITEM" },
        { "SQLColumns",
            [&](SQLHDBC, SQLHSTMT st) {
                // Column 4 of SQLColumns is COLUMN_NAME, so with "%" every column of ITEM is
                // listed, ITEM_NO among them.
                return SQLColumns(st, nullptr, 0, (SQLCHAR *)libName.constData(), SQL_NTS, (SQLCHAR *)"ITEM", SQL_NTS,
                    (SQLCHAR *)"%", SQL_NTS);
            },
            4, "ITEM_NO" },
        { "SQLPrimaryKeys",
            [&](SQLHDBC, SQLHSTMT st) {
                // Column 4 of SQLPrimaryKeys is COLUMN_NAME, ITEM_NO being ITEM's key.
                return SQLPrimaryKeys(
                    st, nullptr, 0, (SQLCHAR *)libName.constData(), SQL_NTS, (SQLCHAR *)"ITEM", SQL_NTS);
            },
            4, "ITEM_NO" },
        { "SQLForeignKeys",
            [&](SQLHDBC, SQLHSTMT st) {
                // With ITEM as the primary key table and no foreign key table, the call lists the
                // tables that refer to ITEM. Column 7, FKTABLE_NAME, must hold
                // ITEM_STOCK_BY_WAREHOUSE.
                return SQLForeignKeys(st, nullptr, 0, (SQLCHAR *)libName.constData(), SQL_NTS, (SQLCHAR *)"ITEM",
                    SQL_NTS, nullptr, 0, nullptr, 0, nullptr, 0);
            },
            7, "ITEM_STOCK_BY_WAREHOUSE" },
        { "SQLProcedures",
            [&](SQLHDBC, SQLHSTMT st) {
                // Column 3 of SQLProcedures is PROCEDURE_NAME, filtered to ITEMPROC.
                return SQLProcedures(
                    st, nullptr, 0, (SQLCHAR *)libName.constData(), SQL_NTS, (SQLCHAR *)"ITEMPROC", SQL_NTS);
            },
            3, "ITEMPROC" },
        { "SQLProcedureColumns",
            [&](SQLHDBC dbc, SQLHSTMT st) {
                // As the program makes it: psqlODBC's own call ends the process where the server refuses its query.
                return omb::procedureColumns(
                    dbc, st, nullptr, 0, (SQLCHAR *)libName.constData(), SQL_NTS, (SQLCHAR *)"%", SQL_NTS, nullptr, 0);
            },
            4, "A" },
        { "SQLStatistics",
            [&](SQLHDBC, SQLHSTMT st) {
                // Column 9 of SQLStatistics is COLUMN_NAME of each index column. SQL_INDEX_ALL
                // includes non-unique indexes.
                return SQLStatistics(st, nullptr, 0, (SQLCHAR *)libName.constData(), SQL_NTS, (SQLCHAR *)"ITEM",
                    SQL_NTS, SQL_INDEX_ALL, SQL_QUICK);
            },
            9, "ITEM_NO" },
    };
    // The owner first, then the guest. Both must get the library's names, which shows the refused
    // texts do not stop the driver's own catalog queries.
    for (const QString &user : { connectionString(), guestString }) {
        for (const auto &c : calls) {
            const CatalogResult r = catalogColumn(user, c.call, c.column);
            // The call must succeed for both users.
            EXPECT_TRUE(r.ok) << c.name;
            // The expected name must be among the column's values, which are joined in the message
            // when it is not.
            EXPECT_TRUE(r.values.contains(QLatin1String(c.first)))
                << c.name << ": " << r.values.join(',').toStdString();
        }
    }
    // A publication is the database's, not the library's.
    EXPECT_TRUE(m_db->exec(QStringLiteral("drop publication %1pub").arg(m_lib))) << m_db->lastError().toStdString();
}

namespace {

// How a statement fared that the server must refuse in the host's words:
// empty when it was, else what came back instead.
QString notRefused(OdbcExec &db, const QString &sql)
{
    // A statement that runs is not refused, and is reported as such.
    if (db.exec(sql))
        return QStringLiteral("it ran");
    const QString error = db.lastError();
    // Only an error with SQLSTATE 42501 and SQL0551 counts as refused. Any other error is
    // returned, so a check that compares the result with an empty string shows it.
    return error.startsWith(QLatin1String("[42501]")) && error.contains(QLatin1String("SQL0551")) ? QString() : error;
}

} // namespace

// Each column of PostgreSQL's catalog that holds a text or an expression tree
// is refused to both users, one column a row, and the table is the stand-in's
// own list of what it withdraws.
TEST_F(DevhostTest, EveryWithdrawnCatalogColumnIsRefusedToEveryUser)
{
    // PostgreSQL catalog tables with the one column each whose text or expression tree is
    // withdrawn.
    const struct
    {
        const char *catalog;
        const char *column;
    } withdrawn[] = {
        { "pg_proc", "prosrc" },
        { "pg_proc", "probin" },
        { "pg_proc", "prosqlbody" },
        { "pg_proc", "proargdefaults" },
        { "pg_constraint", "conbin" },
        { "pg_trigger", "tgqual" },
        { "pg_trigger", "tgargs" },
        { "pg_index", "indexprs" },
        { "pg_index", "indpred" },
        { "pg_rewrite", "ev_action" },
        { "pg_rewrite", "ev_qual" },
        { "pg_description", "description" },
        { "pg_type", "typdefault" },
        { "pg_type", "typdefaultbin" },
        { "pg_class", "relpartbound" },
        { "pg_partitioned_table", "partexprs" },
        { "pg_statistic_ext", "stxexprs" },
        { "pg_policy", "polqual" },
        { "pg_policy", "polwithcheck" },
        { "pg_publication_rel", "prqual" },
    };
    // The guest is opened once and used for every column.
    std::unique_ptr<OdbcExec> guest = openGuest();
    ASSERT_TRUE(guest && guest->connected()) << (guest ? guest->lastError().toStdString() : "no guest");
    QStringList listed;
    for (const auto &w : withdrawn) {
        // Entries are recorded as "catalog.column", the form the recorded list below is built in.
        listed << QStringLiteral("%1.%2").arg(QLatin1String(w.catalog), QLatin1String(w.column));
        // Selecting only the withdrawn column means a refusal comes from that column's own rights,
        // not from another column of the table.
        const QString sql
            = QStringLiteral("select %1 from pg_catalog.%2").arg(QLatin1String(w.column), QLatin1String(w.catalog));
        // Both users must be refused, the owner of a library included.
        for (OdbcExec *db : { guest.get(), m_db.get() })
            EXPECT_EQ(notRefused(*db, sql), QString()) << sql.toStdString();
    }
    // Sorted so the comparison ignores the order of the table above.
    listed.sort();
    // Rows of qsys.catalog_withdrawn with a column name are withdrawn columns. Rows without one
    // are whole views and belong to the next test. Any entry missing on either side fails the
    // test.
    const QStringList recorded = column(m_db->query(
        QStringLiteral("select rel::text || '.' || col from qsys.catalog_withdrawn where col is not null order by 1")));
    EXPECT_EQ(listed, recorded);
}

// PostgreSQL's views that read a withdrawn column (with their owner's rights,
// whatever the caller may read) are withdrawn as well. The list is computed
// here again, by PostgreSQL's own rights check: a view is one when its query,
// run as the guest with every other relation of the catalog granted, is
// refused, and runs once the withdrawn columns and views are granted back too
// (the grants undone at once).
TEST_F(DevhostTest, EveryViewReadingAWithdrawnColumnIsRefusedToEveryUser)
{
    // The guest's role name is taken from the host environment and placed into the probe's SET
    // ROLE.
    const QString guestUid = OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID"));
    ASSERT_FALSE(guestUid.isEmpty());
    // The probe runs as the superuser. Each catalog view's definition is prefixed with EXPLAIN, so
    // the query is planned and its rights checked without its rows being read. Each pass grants
    // SELECT to PUBLIC, in pass 1 on every catalog relation but the withdrawn ones, in pass 2 on
    // all. It then runs every view as the guest and raises P0001, which is caught at once so the
    // grants are rolled back. The ok array is a PL/pgSQL variable and so keeps its values. A
    // refused query's rollback also undoes SET LOCAL ROLE. The probe returns the views that run in
    // pass 2 but not in pass 1.
    const QString probe = QStringLiteral(R"(
CREATE TEMP TABLE probe (v regclass, withdrawn_ok boolean, granted_ok boolean);
DO $$
DECLARE
  views oid[];
  queries text[];
  ok boolean[][];
  r record;
  pass integer;
  i integer;
BEGIN
  SELECT array_agg(c.oid ORDER BY c.oid), array_agg('EXPLAIN ' || pg_catalog.pg_get_viewdef(c.oid) ORDER BY c.oid)
    INTO views, queries
  FROM pg_catalog.pg_class c
  WHERE c.relnamespace IN ('pg_catalog'::regnamespace, 'information_schema'::regnamespace) AND c.relkind IN ('v', 'm');
  ok := array_fill(false, ARRAY[2, cardinality(views)]);
  FOR pass IN 1 .. 2 LOOP
    BEGIN
      FOR r IN SELECT c.oid FROM pg_catalog.pg_class c
               WHERE c.relnamespace IN ('pg_catalog'::regnamespace, 'information_schema'::regnamespace)
                 AND c.relkind IN ('r', 'v', 'm')
                 AND (pass = 2 OR c.oid NOT IN (SELECT x.rel FROM qsys.catalog_withdrawn x)) LOOP
        EXECUTE format('GRANT SELECT ON %s TO PUBLIC', r.oid::regclass);
      END LOOP;
      FOR i IN 1 .. cardinality(views) LOOP
        BEGIN
          EXECUTE 'SET LOCAL ROLE "%1"';
          EXECUTE queries[i];
          EXECUTE 'RESET ROLE';
          ok[pass][i] := true;
        EXCEPTION WHEN insufficient_privilege THEN
          NULL;
        END;
      END LOOP;
      RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'granted back';
    EXCEPTION WHEN raise_exception THEN
      NULL;
    END;
  END LOOP;
  INSERT INTO probe SELECT views[g], ok[1][g], ok[2][g] FROM generate_series(1, cardinality(views)) g;
END $$;
SELECT v::text FROM probe WHERE granted_ok AND NOT withdrawn_ok ORDER BY 1;
)")
                              .arg(guestUid);
    // asSuperuser returns the probe's output, one view name a line, or text beginning "failed: ".
    const QString answer = asSuperuser(probe);
    ASSERT_FALSE(answer.startsWith(QLatin1String("failed: "))) << answer.toStdString();
    // Empty lines are dropped so a trailing newline adds no empty view name.
    QStringList computed = answer.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Sorted, as the recorded list is ordered, so the two can be compared whole.
    computed.sort();
    // The views through which the guest read a row policy, a domain's default
    // and more, before they were withdrawn.
    for (const char *view : { "pg_policies", "information_schema.domains", "information_schema.columns" })
        EXPECT_TRUE(computed.contains(QLatin1String(view))) << view << ": " << computed.join(',').toStdString();
    // Rows without a column name are whole views that are withdrawn. The computed list must match
    // them exactly, so a view that newly reads a withdrawn column fails here until it is recorded.
    const QStringList recorded = column(
        m_db->query(QStringLiteral("select rel::text from qsys.catalog_withdrawn where col is null order by 1")));
    EXPECT_EQ(computed, recorded);

    std::unique_ptr<OdbcExec> guest = openGuest();
    ASSERT_TRUE(guest && guest->connected()) << (guest ? guest->lastError().toStdString() : "no guest");
    // Every view in either list is tried, so a recorded view the probe missed is still checked for
    // both users.
    QStringList views = computed + recorded;
    views.removeDuplicates();
    for (const QString &view : std::as_const(views)) {
        // Selecting every column of the view makes the refusal come from the view itself.
        const QString sql = QStringLiteral("select * from %1").arg(view);
        for (OdbcExec *db : { guest.get(), m_db.get() })
            EXPECT_EQ(notRefused(*db, sql), QString()) << sql.toStdString();
    }
}

// Each row policy of the stand-in's tables keeps from the guest rows that are
// there (the program user reads them): one row of the table per policy, and
// the table holds every policy of PostgreSQL's catalog.
TEST_F(DevhostTest, EveryRowPolicyKeepsAnotherUsersRowsFromTheGuest)
{
    // The procedure and trigger give the library rows in the routine, trigger and time tables
    // whose policies are checked below.
    createObjects();
    const QStringList statements = {
        QStringLiteral("CREATE PROCEDURE %1.POLPROC (IN N INTEGER) LANGUAGE SQL MODIFIES SQL DATA BEGIN "
                       "UPDATE %1.ITEM SET CODE = 'X' WHERE ITEM_NO = N; END"),
        QStringLiteral("CREATE TRIGGER %1.POLTRG NO CASCADE BEFORE INSERT ON %1.ITEM REFERENCING NEW AS N "
                       "FOR EACH ROW SET N.CODE = 'Y'"),
    };
    // Each statement must succeed, or the owner's counts below would find nothing.
    for (const QString &statement : statements)
        ASSERT_TRUE(m_db->exec(statement.arg(m_lib))) << m_db->lastError().toStdString();
    // The program user's job: a log, an override, an attribute, a QTEMP file and a monitor.
    run(QStringLiteral("SNDMSG MSG('mine')"));
    // The remaining commands give the owner's job an override, a job attribute and a QTEMP source
    // file with one line. The job log, override, attribute and QTEMP tables each need a row for
    // this job.
    run(QStringLiteral("OVRDBF FILE(QSQLSRC) TOFILE(DEMOLIB/QSQLSRC) MBR(CUSTLIST)"));
    run(QStringLiteral("CHGJOB INQMSGRPY(*RQD)"));
    run(QStringLiteral("CRTSRCPF FILE(QTEMP/OWNSRC)"));
    run(QStringLiteral("ADDPFM FILE(QTEMP/OWNSRC) MBR(A)"));
    ASSERT_TRUE(m_db->exec(QStringLiteral("insert into qtemp.ownsrc values (1, 0, 'line')")))
        << m_db->lastError().toStdString();
    // A per-process value: "3", the process id modulo 100000000 zero-padded to eight digits, and a
    // space. For example, pid 123456 gives "300123456 ". It is passed to the call and looked for
    // again in qaugdbpmd2.
    const QString date
        = QStringLiteral("3%1 ").arg(QCoreApplication::applicationPid() % 100000000, 8, 10, QLatin1Char('0'));
    // The call must answer with exactly one row. The row it leaves is the monitor row that the
    // guest must not see.
    ASSERT_EQ(m_db->query(QStringLiteral("{Call QIWS.QZDGDBPM ('07','POLICY','','0000000000000000010','0','QUSRSYS',"
                                         "'1','','*LRU','%1','101010 ','         ','       ')}")
                              .arg(date))
                  .size(),
        1)
        << m_db->lastError().toStdString();
    // The owner's server process id identifies the owner's job in the job tables.
    const QString job = m_db->scalar(QStringLiteral("select pg_backend_pid()")).toString();
    // The library's namespace, for policies whose rows are keyed by an object number.
    const QString inLib
        = QStringLiteral("(select oid from pg_catalog.pg_namespace where nspname = '%1')").arg(m_lib.toLower());

    // Each row names a table, one of its row policies, and a condition that picks rows the owner
    // has made or may read.
    const struct
    {
        // Table under the policy, schema included.
        const char *table;
        // The policy's name as PostgreSQL records it.
        const char *policy;
        // Condition for the count. The owner must find at least one such row and the guest none.
        QString rows; // rows that are there and not the guest's
    } policies[] = {
        { "qsysjob.srcdata", "readable", QStringLiteral("job = 0 and lib = 'DEMOLIB'") },
        { "qsysjob.members", "readable", QStringLiteral("job = %1").arg(job) },
        { "qsysjob.joblog", "own_jobs", QStringLiteral("job = %1").arg(job) },
        { "qsysjob.qrydfn", "readable", QStringLiteral("lib = 'DEMOLIB'") },
        { "qsysjob.overrides", "own_jobs", QStringLiteral("job = %1").arg(job) },
        { "qsysjob.jobattr", "own_jobs", QStringLiteral("job = %1").arg(job) },
        { "qsysjob.qtemp_files", "own_jobs", QStringLiteral("job = %1").arg(job) },
        { "qsysjob.srcpf", "own_jobs", QStringLiteral("job = 0 and lib = 'DEMOLIB'") },
        { "qusrsys.qaugdbpmd2", "own_monitors", QStringLiteral("date_00001 = '%1'").arg(date) },
        { "qsys.dds_files", "usable", QStringLiteral("lib = 'DEMOLIB'") },
        { "qsys.routine_attr", "usable", QStringLiteral("lib = 'DEMOLIB'") },
        { "qsys.parm_attr", "usable", QStringLiteral("lib = 'DEMOLIB'") },
        { "qsys.parm_decl", "usable",
            QStringLiteral("procoid in (select oid from pg_catalog.pg_proc where pronamespace = %1)").arg(inLib) },
        { "qsys.routine_src", "usable",
            QStringLiteral("procoid in (select oid from pg_catalog.pg_proc where pronamespace = %1)").arg(inLib) },
        { "qsys.sql_triggers", "usable",
            QStringLiteral("tgoid in (select t.oid from pg_catalog.pg_trigger t join pg_catalog.pg_class c on c.oid = "
                           "t.tgrelid where c.relnamespace = %1)")
                .arg(inLib) },
        { "qsys.obj_times", "usable",
            QStringLiteral("reloid in (select oid from pg_catalog.pg_class where relnamespace = %1)").arg(inLib) },
        { "qsys.def_times", "usable",
            QStringLiteral("objid in (select oid from pg_catalog.pg_proc where pronamespace = %1)").arg(inLib) },
    };
    std::unique_ptr<OdbcExec> guest = openGuest();
    ASSERT_TRUE(guest && guest->connected()) << (guest ? guest->lastError().toStdString() : "no guest");
    QStringList listed;
    // Each policy is checked on its own rows, so a table with two policies would need two entries.
    for (const auto &p : policies) {
        listed << QStringLiteral("%1 %2").arg(QLatin1String(p.table), QLatin1String(p.policy));
        // The same count is run as both users, and only the policy's filter makes the results
        // differ.
        const QString count = QStringLiteral("select count(*) from %1 where %2").arg(QLatin1String(p.table), p.rows);
        // A zero here would mean the rows were never made, and the guest's zero would prove
        // nothing.
        EXPECT_GT(m_db->scalar(count).toInt(), 0) << count.toStdString() << ": " << m_db->lastError().toStdString();
        // The guest must see none of the rows. A refused query does not give the text "0" and so
        // also fails.
        EXPECT_EQ(guest->scalar(count).toString(), "0")
            << count.toStdString() << ": " << guest->lastError().toStdString();
    }
    listed.sort();
    // Every row policy in the database, listed as "table policy". Any policy without an entry
    // above, or any entry without a policy, makes the lists differ.
    const QStringList recorded = column(m_db->query(QStringLiteral(
        "select p.polrelid::regclass::text || ' ' || p.polname from pg_catalog.pg_policy p order by 1")));
    EXPECT_EQ(listed, recorded);
}
