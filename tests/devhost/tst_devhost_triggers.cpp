// The AS/400 host stand-in's SQL triggers and routine parameters, and what its
// catalog shows each user, seen through ODBC.
#include "DevhostCommandsTest.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <memory>

// REFERENCING names that hold the words OLD or NEW (NEWROW, OLDNEW, N_NEW,
// NEWTAB) are names, not the words, and the words given to the other row
// (OLD AS NEW NEW AS OLD) name the row they are given to: the trigger
// compiles, fires with them and the catalog gives it back as written.
TEST_F(DevhostCommandsTest, TriggerRowNamesHoldingOldOrNewAreNames)
{
    ASSERT_TRUE(m_db->execAll({
        QStringLiteral("create table %1.stock (id integer, qty integer, note varchar(40))").arg(m_lib),
        QStringLiteral("create table %1.stocklog (id integer, what varchar(10))").arg(m_lib),
        QStringLiteral("create table %1.swap (id integer, qty integer, note varchar(40))").arg(m_lib),
    })) << m_db->lastError().toStdString();
    const struct
    {
        const char *name;
        QString statement;
        QStringList catalog; // old row, new row, old table, new table, condition, action
    } triggers[] = {
        { "STKIN",
            QStringLiteral("CREATE TRIGGER %1.STKIN NO CASCADE BEFORE INSERT ON %1/STOCK REFERENCING NEW AS NEWROW "
                           "FOR EACH ROW MODE DB2ROW WHEN (NEWROW.QTY > 0) BEGIN ATOMIC "
                           "SET NEWROW.NOTE = 'in ' || NEWROW.QTY; END"),
            { "-", "NEWROW", "-", "-", "(NEWROW.QTY > 0)",
                "BEGIN ATOMIC SET NEWROW.NOTE = 'in ' || NEWROW.QTY; END" } },
        { "STKUPD",
            QStringLiteral("CREATE TRIGGER %1.STKUPD BEFORE UPDATE ON %1.STOCK REFERENCING OLD AS OLDNEW NEW AS "
                           "NEWOLD FOR EACH ROW BEGIN ATOMIC SET NEWOLD.NOTE = OLDNEW.NOTE || '>' || NEWOLD.QTY; END"),
            { "OLDNEW", "NEWOLD", "-", "-", "-",
                "BEGIN ATOMIC SET NEWOLD.NOTE = OLDNEW.NOTE || '>' || NEWOLD.QTY; END" } },
        { "STKADD",
            QStringLiteral("CREATE TRIGGER %1.STKADD AFTER INSERT ON %1.STOCK REFERENCING NEW ROW AS N_NEW "
                           "FOR EACH ROW WHEN (N_NEW.ID > 1) BEGIN ATOMIC INSERT INTO %1.STOCKLOG VALUES (N_NEW.ID, "
                           "'added'); END"),
            { "-", "N_NEW", "-", "-", "(N_NEW.ID > 1)",
                QStringLiteral("BEGIN ATOMIC INSERT INTO %1.STOCKLOG VALUES (N_NEW.ID, 'added'); END").arg(m_lib) } },
        { "STKDEL",
            QStringLiteral("CREATE TRIGGER %1.STKDEL AFTER DELETE ON %1.STOCK REFERENCING OLD ROW AS O_OLD "
                           "FOR EACH ROW BEGIN ATOMIC INSERT INTO %1.STOCKLOG VALUES (O_OLD.ID, 'deleted'); END"),
            { "O_OLD", "-", "-", "-", "-",
                QStringLiteral("BEGIN ATOMIC INSERT INTO %1.STOCKLOG VALUES (O_OLD.ID, 'deleted'); END").arg(m_lib) } },
        { "STKSTMT",
            QStringLiteral("CREATE TRIGGER %1.STKSTMT AFTER UPDATE ON %1.STOCK REFERENCING NEW_TABLE AS NEWTAB "
                           "OLD TABLE AS OLDTAB FOR EACH STATEMENT BEGIN ATOMIC INSERT INTO %1.STOCKLOG "
                           "SELECT ID, 'changed' FROM NEWTAB; END"),
            { "-", "-", "OLDTAB", "NEWTAB", "-",
                QStringLiteral("BEGIN ATOMIC INSERT INTO %1.STOCKLOG SELECT ID, 'changed' FROM NEWTAB; END")
                    .arg(m_lib) } },
        { "SWAPUPD",
            QStringLiteral("CREATE TRIGGER %1.SWAPUPD BEFORE UPDATE ON %1.SWAP REFERENCING OLD AS NEW NEW AS OLD "
                           "FOR EACH ROW WHEN (OLD.QTY > NEW.QTY) BEGIN ATOMIC "
                           "SET OLD.NOTE = NEW.QTY || '>' || OLD.QTY; END"),
            { "NEW", "OLD", "-", "-", "(OLD.QTY > NEW.QTY)",
                "BEGIN ATOMIC SET OLD.NOTE = NEW.QTY || '>' || OLD.QTY; END" } },
    };
    for (const auto &t : triggers)
        ASSERT_TRUE(m_db->exec(t.statement.arg(m_lib)))
            << t.statement.toStdString() << ": " << m_db->lastError().toStdString();

    // They fire with their names for the rows.
    ASSERT_TRUE(m_db->execAll({
        QStringLiteral("insert into %1.stock (id, qty) values (1, 5), (2, -1)").arg(m_lib),
        QStringLiteral("update %1.stock set qty = qty + 10").arg(m_lib),
        QStringLiteral("delete from %1.stock where id = 2").arg(m_lib),
    })) << m_db->lastError().toStdString();
    const auto stock
        = m_db->query(QStringLiteral("select id, qty, coalesce(note, '-') from %1.stock order by id").arg(m_lib));
    ASSERT_EQ(stock.size(), 1) << m_db->lastError().toStdString();
    EXPECT_EQ(stock[0][1].toInt(), 15);
    EXPECT_EQ(stock[0][2].toString(), "in 5>15") << "the insert's WHEN held for id 1, and the update saw both rows";
    const auto log
        = m_db->query(QStringLiteral("select id || ' ' || what from %1.stocklog order by what, id").arg(m_lib));
    QStringList logged;
    for (const auto &row : log)
        logged << row.value(0).toString();
    EXPECT_EQ(logged, QStringList({ "2 added", "1 changed", "2 changed", "2 deleted" }));
    // OLD names the new row and NEW the old one: the rise from 5 to 8 is noted
    // and kept, the fall to 2 is not noted.
    ASSERT_TRUE(m_db->execAll({
        QStringLiteral("insert into %1.swap values (1, 5, null)").arg(m_lib),
        QStringLiteral("update %1.swap set qty = 8").arg(m_lib),
        QStringLiteral("update %1.swap set qty = 2").arg(m_lib),
    })) << m_db->lastError().toStdString();
    const auto swapped = m_db->query(QStringLiteral("select qty, coalesce(note, '-') from %1.swap").arg(m_lib));
    ASSERT_EQ(swapped.size(), 1) << m_db->lastError().toStdString();
    EXPECT_EQ(swapped[0][0].toInt(), 2);
    EXPECT_EQ(swapped[0][1].toString(), "5>8");

    // The catalog gives each back as written.
    for (const auto &t : triggers) {
        const auto rows = m_db->query(
            QStringLiteral("select coalesce(action_reference_old_row, '-'), coalesce(action_reference_new_row, '-'), "
                           "coalesce(action_reference_old_table, '-'), coalesce(action_reference_new_table, '-'), "
                           "coalesce(action_condition, '-'), action_statement from qsys2.systriggers "
                           "where trigger_schema = '%1' and trigger_name = '%2'")
                .arg(m_lib, QLatin1String(t.name)));
        ASSERT_EQ(rows.size(), 1) << t.name << ": " << m_db->lastError().toStdString();
        QStringList got;
        for (const QVariant &v : rows[0])
            got << v.toString().trimmed();
        EXPECT_EQ(got, t.catalog) << t.name;
    }
}

// A REFERENCING name equal to the trigger's own name, to its table's or to
// another of its names sees the row or table it names: every trigger is made
// and every change of the table goes on firing them.
TEST_F(DevhostCommandsTest, TriggerNamesEqualToTheTriggersOrTheTablesSeeTheirRows)
{
    ASSERT_TRUE(m_db->execAll({
        QStringLiteral("create table %1.t (a integer, b integer)").arg(m_lib),
        QStringLiteral("create table %1.log (what varchar(10), a integer, b integer)").arg(m_lib),
    })) << m_db->lastError().toStdString();
    const char *const triggers[] = {
        // A new row named as its trigger.
        "CREATE TRIGGER %1.S10 AFTER INSERT ON %1.T REFERENCING NEW AS S10 FOR EACH ROW "
        "INSERT INTO %1.LOG VALUES ('s10', S10.A, S10.B)",
        // A new row named as its table, changed before it is written.
        "CREATE TRIGGER %1.S11 NO CASCADE BEFORE INSERT ON %1/T REFERENCING NEW AS T FOR EACH ROW MODE DB2ROW "
        "SET T.B = T.A * 10",
        // The old row named as the trigger, the new one as the table, both in WHEN.
        "CREATE TRIGGER %1.S12 AFTER UPDATE ON %1.T REFERENCING OLD AS S12 NEW AS T FOR EACH ROW "
        "WHEN (S12.A <> T.A) INSERT INTO %1.LOG VALUES ('s12', S12.A, T.A)",
        // A new table named as the trigger.
        "CREATE TRIGGER %1.S13 AFTER INSERT ON %1.T REFERENCING NEW TABLE AS S13 FOR EACH STATEMENT "
        "INSERT INTO %1.LOG SELECT 's13', count(*), sum(A) FROM S13",
        // An old table named as its table.
        "CREATE TRIGGER %1.S14 AFTER DELETE ON %1.T REFERENCING OLD TABLE AS T FOR EACH STATEMENT "
        "INSERT INTO %1.LOG SELECT 's14', count(*), sum(A) FROM T",
        // An old row named as the trigger, in a compound statement.
        "CREATE TRIGGER %1.S15 AFTER DELETE ON %1.T REFERENCING OLD ROW AS S15 FOR EACH ROW "
        "BEGIN ATOMIC INSERT INTO %1.LOG VALUES ('s15', S15.A, S15.B); END",
        // Both tables: one named as the trigger, the other as the table.
        "CREATE TRIGGER %1.S16 AFTER UPDATE ON %1.T REFERENCING OLD TABLE AS S16 NEW_TABLE AS T FOR EACH STATEMENT "
        "INSERT INTO %1.LOG SELECT 's16', (SELECT sum(A) FROM S16), (SELECT sum(A) FROM T) FROM SYSIBM.SYSDUMMY1",
        // A trigger named as its table, its new row named as both, its old row
        // as another trigger.
        "CREATE TRIGGER %1.T AFTER UPDATE ON %1.T REFERENCING NEW AS T OLD AS S10 FOR EACH ROW "
        "INSERT INTO %1.LOG VALUES ('t', S10.B, T.B)",
    };
    for (const char *t : triggers) {
        const QString statement = QString::fromLatin1(t).arg(m_lib);
        ASSERT_TRUE(m_db->exec(statement)) << statement.toStdString() << ": " << m_db->lastError().toStdString();
    }
    ASSERT_TRUE(m_db->execAll({
        QStringLiteral("insert into %1.t (a) values (1), (2)").arg(m_lib),
        QStringLiteral("update %1.t set a = a + 5, b = b + 1 where a = 1").arg(m_lib),
        QStringLiteral("delete from %1.t").arg(m_lib),
        QStringLiteral("insert into %1.t (a) values (3)").arg(m_lib),
    })) << m_db->lastError().toStdString();
    QStringList logged;
    for (const auto &row :
        m_db->query(QStringLiteral("select what || ' ' || a || ' ' || b from %1.log order by what, a, b").arg(m_lib)))
        logged << row.value(0).toString();
    EXPECT_EQ(logged,
        QStringList({ "s10 1 10", "s10 2 20", "s10 3 30", "s12 1 6", "s13 1 3", "s13 2 3", "s14 2 8", "s15 2 20",
            "s15 6 11", "s16 1 6", "t 10 11" }));
}

// PostgreSQL keeps a routine's parameter types without their lengths; the
// catalog gives what the routine's CREATE declared, anew after a replace, and
// forgets it with the routine. Only the routine's owner records it.
TEST_F(DevhostCommandsTest, RoutineParametersKeepTheirDeclaredSizes)
{
    // ordinal, mode, type, length, precision, scale, row type ("-" none)
    const auto parms = [this](const char *routine) {
        QStringList got;
        const auto rows = m_db->query(
            QStringLiteral("select ordinal_position, parameter_mode, data_type, "
                           "coalesce(character_maximum_length::varchar(10), '-'), "
                           "coalesce(numeric_precision::varchar(10), '-'), coalesce(numeric_scale::varchar(10), '-'), "
                           "row_type from qsys2.sysparms where specific_schema = '%1' and specific_name = '%2' "
                           "order by ordinal_position")
                .arg(m_lib, QLatin1String(routine)));
        for (const auto &row : rows) {
            QStringList fields;
            for (const QVariant &v : row)
                fields << v.toString().trimmed();
            got << fields.join(QLatin1Char(' '));
        }
        return got;
    };
    const QString sizes = QStringLiteral(
        "CREATE %2PROCEDURE %1.SIZES (IN P_CHAR CHAR(%3), INOUT P_VAR VARCHAR(%4), OUT P_DEC DECIMAL(%5), "
        "P_INT INTEGER) LANGUAGE SQL BEGIN SET P_VAR = P_CHAR; SET P_DEC = P_INT; END");
    ASSERT_TRUE(
        m_db->exec(sizes.arg(m_lib, QString(), QStringLiteral("500"), QStringLiteral("300"), QStringLiteral("9, 2"))))
        << m_db->lastError().toStdString();
    EXPECT_EQ(parms("SIZES"),
        QStringList(
            { "1 IN CHAR 500 - - P", "2 INOUT VARCHAR 300 - - P", "3 OUT DECIMAL - 9 2 P", "4 IN INTEGER - 10 0 P" }));
    ASSERT_TRUE(m_db->exec(QStringLiteral("CREATE FUNCTION %1.SHOWN (A NUMERIC(7, 1), B CHARACTER) RETURNS "
                                          "VARCHAR(20) LANGUAGE SQL DETERMINISTIC RETURN CHAR(A) || B")
                               .arg(m_lib)))
        << m_db->lastError().toStdString();
    EXPECT_EQ(parms("SHOWN"), QStringList({ "1 IN NUMERIC - 7 1 P", "2 IN CHAR 1 - - P", "3 OUT VARCHAR 20 - - R" }));

    // A replace declares other sizes: the catalog gives the new ones.
    ASSERT_TRUE(m_db->exec(sizes.arg(
        m_lib, QStringLiteral("OR REPLACE "), QStringLiteral("40"), QStringLiteral("30"), QStringLiteral("11, 4"))))
        << m_db->lastError().toStdString();
    const QStringList replaced { "1 IN CHAR 40 - - P", "2 INOUT VARCHAR 30 - - P", "3 OUT DECIMAL - 11 4 P",
        "4 IN INTEGER - 10 0 P" };
    EXPECT_EQ(parms("SIZES"), replaced);

    // The guest can neither record sizes for the owner's routine nor write the
    // catalog's rows nor replace the routine.
    const QString guestUid = OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID"));
    ASSERT_FALSE(guestUid.isEmpty()) << "devhost/start names no second user in "
                                     << OdbcTestEnv::hostEnvFile().toStdString();
    OdbcExec guest(guestConnectionString());
    ASSERT_TRUE(guest.connected()) << guest.lastError().toStdString();
    const QString routine = m_db->scalar(QStringLiteral("select p.oid from pg_proc p join pg_namespace n on "
                                                        "n.oid = p.pronamespace where n.nspname = lower('%1') "
                                                        "and p.proname = 'sizes'")
                                             .arg(m_lib))
                                .toString();
    ASSERT_FALSE(routine.isEmpty()) << m_db->lastError().toStdString();
    EXPECT_FALSE(guest.exec(QStringLiteral("select qsys.record_routine_parms(%1, array['CHAR'], array[5], "
                                           "array[null]::integer[])")
                                .arg(routine)));
    EXPECT_TRUE(guest.lastError().contains(
        QStringLiteral("SQL0551 Not authorized to object SIZES in %1 type *PGM.").arg(m_lib)))
        << guest.lastError().toStdString();
    for (const QString &write : {
             QStringLiteral("insert into qsys.parm_decl values (%1, 1, 'CHAR', 5, null)").arg(routine),
             QStringLiteral("update qsys.parm_decl set length = 5"),
             QStringLiteral("delete from qsys.parm_decl"),
             sizes.arg(m_lib, QStringLiteral("OR REPLACE "), QStringLiteral("5"), QStringLiteral("5"),
                 QStringLiteral("5, 1")),
         })
        EXPECT_FALSE(guest.exec(write)) << write.toStdString();
    EXPECT_EQ(parms("SIZES"), replaced);

    // Dropped and made again without a DB2 declaration, the routine has the
    // stand-in's default sizes, not those of the one dropped.
    ASSERT_TRUE(m_db->execAll({
        QStringLiteral("DROP PROCEDURE %1.SIZES").arg(m_lib),
        QStringLiteral("create procedure %1.sizes(p_char char(40), inout p_var varchar(30), out p_dec "
                       "decimal(11, 4), p_int integer) language plpgsql as $$ begin end $$")
            .arg(m_lib),
    })) << m_db->lastError().toStdString();
    EXPECT_EQ(parms("SIZES"),
        QStringList(
            { "1 IN CHAR 256 - - P", "2 INOUT VARCHAR 256 - - P", "3 OUT DECIMAL - 15 5 P", "4 IN INTEGER - 10 0 P" }));
}

// The catalog shows a user the objects of the libraries it may use (USAGE on
// the schema, as PostgreSQL's information_schema): every catalog view and
// cross-reference file, and the library list. A library or file the user may
// not use is refused in the host's words.
TEST_F(DevhostCommandsTest, TheCatalogShowsAUserTheLibrariesItMayUseOnly)
{
    ASSERT_TRUE(m_db->execAll({
        QStringLiteral("create table %1.part (id integer primary key, qty integer, note varchar(20))").arg(m_lib),
        QStringLiteral("create index partbyqty on %1.part (qty)").arg(m_lib),
        QStringLiteral("create view %1.partview as select id from %1.part").arg(m_lib),
        QStringLiteral("create procedure %1.partproc(in a integer) language plpgsql as $$ begin end $$").arg(m_lib),
        QStringLiteral("create function %1.partfunc(a integer) returns integer language sql as $$ select a $$")
            .arg(m_lib),
        QStringLiteral("CREATE TRIGGER %1.PARTUPD BEFORE UPDATE OF QTY ON %1.PART FOR EACH ROW BEGIN ATOMIC "
                       "SET NEW.NOTE = 'the owner''s rule'; END")
            .arg(m_lib),
    })) << m_db->lastError().toStdString();
    const QString guestUid = OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID"));
    ASSERT_FALSE(guestUid.isEmpty()) << "devhost/start names no second user in "
                                     << OdbcTestEnv::hostEnvFile().toStdString();
    const QString catalogs[] = {
        QStringLiteral("qsys2.systables where table_schema"),
        QStringLiteral("qsys2.syscolumns where table_schema"),
        QStringLiteral("qsys2.sysprocs where specific_schema"),
        QStringLiteral("qsys2.sysfuncs where specific_schema"),
        QStringLiteral("qsys2.sysparms where specific_schema"),
        QStringLiteral("qsys2.sysroutines where routine_schema"),
        QStringLiteral("qsys2.systriggers where trigger_schema"),
        QStringLiteral("qsys2.systrigupd where trigger_schema"),
        QStringLiteral("qsys.qadbxlfi where dbxlib"),
        QStringLiteral("qsys.qadbxfil where dbxlib"),
        QStringLiteral("qsys.qadbxatr where dbxlib"),
        QStringLiteral("qsys.qadbldep where dbflib"),
        QStringLiteral("qsys.qadbkatr where dbklib"),
        QStringLiteral("qsys.qadbiatr where dbilib"),
        QStringLiteral("qsys.qadbilfi where dbilib"),
        QStringLiteral("syscat.routines where routineschema"),
        QStringLiteral("syscat.functions where funcschema"),
    };
    // What each catalog file holds of the library, as one digest.
    auto seen = [&](OdbcExec &db) {
        QStringList out;
        for (const QString &from : catalogs)
            out << db.scalar(QStringLiteral("select count(*) || ':' || coalesce(md5(string_agg(x::text, '|' order by "
                                            "x::text)), '') from (select * from %1 = '%2') x")
                                 .arg(from, m_lib))
                       .toString();
        return out;
    };
    const QStringList owners = seen(*m_db);
    for (qsizetype i = 0; i < owners.size(); ++i)
        EXPECT_FALSE(owners[i].startsWith(QLatin1String("0:")))
            << catalogs[i].toStdString() << ": " << owners[i].toStdString();
    EXPECT_TRUE(libraryList(connectionString()).contains(m_lib));

    OdbcExec guest(guestConnectionString());
    ASSERT_TRUE(guest.connected()) << guest.lastError().toStdString();
    const QStringList none = seen(guest);
    for (qsizetype i = 0; i < none.size(); ++i)
        EXPECT_EQ(none[i], QLatin1String("0:")) << catalogs[i].toStdString() << " " << guest.lastError().toStdString();
    EXPECT_FALSE(libraryList(guestConnectionString()).contains(m_lib));
    EXPECT_TRUE(libraryList(guestConnectionString()).contains(QLatin1String("QSYS2")));
    // A refusal in the host's words, with the SQLSTATE of a refusal.
    const QString select = QStringLiteral("select note from %1.part").arg(m_lib);
    EXPECT_FALSE(guest.exec(select));
    EXPECT_TRUE(
        guest.lastError().contains(QStringLiteral("SQL0551 Not authorized to object %1 in QSYS type *LIB.").arg(m_lib)))
        << guest.lastError().toStdString();
    EXPECT_TRUE(guest.lastError().startsWith(QLatin1String("[42501]"))) << guest.lastError().toStdString();
    EXPECT_FALSE(guest.lastError().contains(QLatin1String("permission denied"))) << guest.lastError().toStdString();

    // Given the library, the guest sees in the catalog what its owner sees, and
    // a file it may not read is refused as the host refuses it.
    ASSERT_TRUE(m_db->exec(QStringLiteral("grant usage on schema %1 to \"%2\"").arg(m_lib, guestUid)))
        << m_db->lastError().toStdString();
    EXPECT_EQ(seen(guest), owners);
    EXPECT_TRUE(libraryList(guestConnectionString()).contains(m_lib));
    EXPECT_FALSE(guest.exec(select));
    EXPECT_TRUE(guest.lastError().contains(
        QStringLiteral("SQL0551 Not authorized to object PART in %1 type *FILE.").arg(m_lib)))
        << guest.lastError().toStdString();
    EXPECT_FALSE(guest.exec(QStringLiteral("update %1.part set qty = 1").arg(m_lib)));
    EXPECT_TRUE(guest.lastError().contains(
        QStringLiteral("SQL0551 Not authorized to object PART in %1 type *FILE.").arg(m_lib)))
        << guest.lastError().toStdString();
}
