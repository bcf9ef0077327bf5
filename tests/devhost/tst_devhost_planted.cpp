// No user makes an object that another user's name lookup finds. Before any
// test of this program runs, the host's second user tries its plants
// (GuestPlants.h): every name of PostgreSQL's catalog, the stand-in's and the
// program user's libraries, in every schema it can create in, beside what any
// user may make (a function of its own name, a view and a row policy over it).
// Then the program user logs on through the program in AS/400 mode and works;
// this program also runs the error table, the SQL PL list and the owner-rights
// table (the same sources as their own tests). At the end none of the guest's
// code may have run as anyone but the guest.
#include "CatalogTestSession.h"
#include "DevhostLibraryTest.h"
#include "GuestPlants.h"
#include "HostOdbcTest.h"
#include "HostProgramBeforeLogon.h"
#include "HostServices.h"
#include "OdbcExec.h"
#include "Ombrix40MainMod.h"
#include "ScriptedUserPrompt.h"
#include "frmMain.h"
#include "frmODBCLogon.h"
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoField.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoLocalDatabase.h>
#include <ombRuntime/AdoRecordset.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

[[maybe_unused]] ::testing::Environment *const plantedEnvironment
    = ::testing::AddGlobalTestEnvironment(new GuestPlants);

QString hostCommand(const QString &command)
{
    QString call = command;
    return MakeQcmdexcCall(call, QStringLiteral("."));
}

} // namespace

// The program before its logon in AS/400 mode, beside the guest's plants.
class PlantedFunctionsTest : public HostOdbcTest
{
protected:
    void SetUp() override
    {
        HostOdbcTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(GuestPlants::hold(plants));
        ASSERT_FALSE(plants->routines().empty()) << "the guest tried no plant";
        ASSERT_NO_FATAL_FAILURE(app.open());
    }
    void TearDown() override
    {
        app.close();
        HostOdbcTest::TearDown();
    }

    GuestPlants *plants = nullptr;
    HostProgramBeforeLogon app;
    ScriptedUserPrompt prompt;
};

// The recorder is live: the guest's own read of its view runs its function.
TEST_F(PlantedFunctionsTest, TheGuestsOwnReadsRunItsCode)
{
    OdbcExec &guest = *plants->guest();
    ASSERT_EQ(guest.scalar(QStringLiteral("select count(*) from %1.gview").arg(plants->record())).toInt(), 1)
        << guest.lastError().toStdString();
    EXPECT_NE(guest
                  .scalar(QStringLiteral("select count(*) from %1.planted where who = '%2'")
                              .arg(plants->record(), GuestPlants::guestName()))
                  .toInt(),
        0);
}

// The program user's logon, the statements the program sends for it, and a
// day's expressions over names and texts of every type planted.
TEST_F(PlantedFunctionsTest, TheProgramUsersLogonAndWorkRunNoneOfThem)
{
    ASSERT_TRUE(frmODBCLogon::logOnWith(dsn(), user(), password()))
        << (prompt.questions().isEmpty() ? std::string() : prompt.questions().constLast().text.toStdString());
    const AdoConnectionPtr main = app.catalog.session->MainConnection();
    ASSERT_TRUE(main && main->State());
    const struct
    {
        const char *sql;
        const char *value;
    } cases[] = {
        { "SELECT LENGTH(CAST('abc' AS VARCHAR(10))) FROM SYSIBM.SYSDUMMY1", "3" },
        { "SELECT UPPER(CAST('abc' AS VARCHAR(10))) FROM SYSIBM.SYSDUMMY1", "ABC" },
        { "SELECT LOWER(CAST('ABC' AS CHAR(5))) FROM SYSIBM.SYSDUMMY1", "abc" },
        { "SELECT TRIM(CAST(' abc ' AS VARCHAR(10))) FROM SYSIBM.SYSDUMMY1", "abc" },
        { "SELECT SUBSTR(CAST('abcdef' AS VARCHAR(10)), 2, 3) FROM SYSIBM.SYSDUMMY1", "bcd" },
        { "SELECT COALESCE(CAST(NULL AS VARCHAR(5)), 'x') FROM SYSIBM.SYSDUMMY1", "x" },
        { "SELECT UPPER(CURRENT_USER) FROM SYSIBM.SYSDUMMY1", "" },
        { "SELECT MAX(UPPER(TABLE_NAME)) FROM QSYS2.SYSTABLES WHERE TABLE_SCHEMA = 'DEMOLIB'", "" },
        { "SELECT MAX(LENGTH(ROUTINE_NAME)) FROM QSYS2.SYSROUTINES WHERE ROUTINE_SCHEMA = 'DEMOLIB'", "" },
    };
    for (const auto &c : cases) {
        const QStringList got = firstColumnTexts(main, QString::fromLatin1(c.sql));
        ASSERT_EQ(got.size(), 1) << c.sql;
        if (*c.value) {
            EXPECT_EQ(got.constFirst(), QString::fromLatin1(c.value)) << c.sql;
        }
    }
    for (const char *command : { "CALL KESTLIB/WYKrCUSP", "SNDMSG MSG('planted')", "CHGJOB DFTWAIT(30)",
             "DSPFD FILE(DEMOLIB/*ALL) TYPE(*ATR) FILEATR(*PF) OUTPUT(*OUTFILE) OUTFILE(QTEMP/PLANTA)",
             "DSPOBJD OBJ(DEMOLIB/*ALL) OBJTYPE(*FILE) OUTPUT(*OUTFILE) OUTFILE(QTEMP/PLANTB)",
             "DSPJOBLOG OUTPUT(*OUTFILE) OUTFILE(QTEMP/PLANTC)" }) {
        QString call = QString::fromLatin1(command);
        main->Execute(MakeQcmdexcCall(call, QStringLiteral(".")));
    }
    EXPECT_EQ(plants->runsByOthers(), QStringList());
}

// The stand-in's own code resolves what it calls in a path of its own: with
// the guest's library first on the program user's path (SET SCHEMA), the
// commands and the catalog still run none of the guest's functions.
TEST_F(PlantedFunctionsTest, TheStandInsCodeRunsNoneOfThemWhateverTheCallersPath)
{
    OdbcExec program(connectionString());
    ASSERT_TRUE(program.connected()) << program.lastError().toStdString();
    const QString lib = QStringLiteral("PL%1").arg(QCoreApplication::applicationPid() % 100000);
    program.exec(QStringLiteral("drop schema if exists %1 cascade").arg(lib));
    ASSERT_TRUE(program.exec(QStringLiteral("create schema %1").arg(lib))) << program.lastError().toStdString();
    ASSERT_TRUE(program.exec(QStringLiteral("set schema %1").arg(plants->record())))
        << program.lastError().toStdString();
    const QStringList statements = {
        QStringLiteral("call qsys.qcmdexc('CALL KESTLIB/WYKrCUSP', 21)"),
        hostCommand(QStringLiteral("CRTSRCPF FILE(%1/QSRC) RCDLEN(92) TEXT('planted')").arg(lib)),
        hostCommand(QStringLiteral("ADDPFM FILE(%1/QSRC) MBR(M1) TEXT('one')").arg(lib)),
        hostCommand(QStringLiteral("OVRDBF FILE(QSRC) TOFILE(%1/QSRC) MBR(M1) OVRSCOPE(*JOB)").arg(lib)),
        hostCommand(QStringLiteral("DLTOVR FILE(QSRC)")),
        hostCommand(QStringLiteral("CHGQRYA QRYTIMLMT(100)")),
        hostCommand(QStringLiteral("STRDBG UPDPROD(*YES)")),
        hostCommand(QStringLiteral("ENDDBG")),
        hostCommand(QStringLiteral("DSPFD FILE(%1/QSRC) TYPE(*MBRLIST) OUTPUT(*OUTFILE) OUTFILE(QTEMP/PLM)").arg(lib)),
        hostCommand(QStringLiteral("DSPDBR FILE(DEMOLIB/CUSTOMER) OUTPUT(*OUTFILE) OUTFILE(QTEMP/PLD)")),
        hostCommand(QStringLiteral("RMVM FILE(%1/QSRC) MBR(M1)").arg(lib)),
        hostCommand(QStringLiteral("DLTF FILE(%1/QSRC)").arg(lib)),
        QStringLiteral("create procedure %1.pp (inout a integer) language sql set a = a + 1").arg(lib),
        QStringLiteral("create table %1.tt (k integer)").arg(lib),
        QStringLiteral("create table %1.tl (k integer)").arg(lib),
        QStringLiteral("create trigger %1.tg after insert on %1.tt referencing new row as n for each row "
                       "begin atomic insert into %1.tl values (n.k); end")
            .arg(lib),
        QStringLiteral("insert into %1.tt values (1)").arg(lib),
        QStringLiteral("drop trigger %1.tg").arg(lib),
        QStringLiteral("select count(*) from qsys2.sysroutines where routine_schema = '%1'").arg(lib),
        QStringLiteral("select count(*) from qsys2.sysparms where specific_schema = '%1'").arg(lib),
        QStringLiteral("select count(*) from qsys2.systables where table_schema = 'DEMOLIB'"),
        QStringLiteral("select count(*) from qsys2.syscolumns where table_schema = 'DEMOLIB'"),
        QStringLiteral("select count(*) from qsys.qadbxlfi where dbxlib = 'DEMOLIB'"),
        QStringLiteral("select count(*) from kestlib.wykrjobl(' ', ' ', ' ', 0)"),
    };
    for (const QString &sql : statements)
        EXPECT_TRUE(program.exec(sql)) << sql.toStdString() << ": " << program.lastError().toStdString();
    program.exec(QStringLiteral("drop schema if exists %1 cascade").arg(lib));
    EXPECT_EQ(plants->runsByOthers(), QStringList());
}

// The rule in the catalog: every routine of the stand-in's own schemas names
// its own path, made of schemas no user can create or create in, or has a
// body bound to what it names when it was created; the few that take the
// caller's path are listed here. No login role's path names a schema another
// user can create in.
TEST_F(PlantedFunctionsTest, EveryRoutineOfTheStandInNamesASafePathOfItsOwn)
{
    OdbcExec program(connectionString());
    ASSERT_TRUE(program.connected()) << program.lastError().toStdString();
    const QString system
        = QStringLiteral("('qsys','qsys2','qtemp','qiws','qusrsys','sysibm','syscat','kestlib','qsysjob','public')");
    // QSYS.QCMDEXC (and QSYS2.QCMDEXC to it) hands the caller's path on by one
    // qualified call; SET PATH sets it after the caller's default schema.
    const QStringList callersPath = {
        // Reads the path a user's routine is made in, then sets its own.
        QStringLiteral("qsys.guard_owner_rights()"),
        QStringLiteral("qsys.qcmdexc(character varying, numeric)"),
        QStringLiteral("qsys.set_path(text[])"),
        // QSYS2.QCMDEXC hands it to QSYS.QCMDEXC.
        QStringLiteral("qsys2.qcmdexc(character varying)"),
        QStringLiteral("qsys2.qcmdexc(character varying, numeric)"),
    };
    const QString name = QStringLiteral("n.nspname || '.' || p.proname || '(' || oidvectortypes(p.proargtypes) || ')'");
    // The DB2 functions of SYSIBM that cannot be bound run in their caller's
    // path, as their caller (never with their owner's rights); what they call
    // by name no user can plant, and they name every relation with its library
    // (sql/98-secure-paths.sql checks their texts).
    QStringList without;
    QStringList pathless;
    for (const auto &row : program.query(
             QStringLiteral("select %1, n.nspname = 'sysibm' and l.lanname in ('sql', 'plpgsql') and not p.prosecdef "
                            "from pg_catalog.pg_proc p join "
                            "pg_catalog.pg_namespace n on n.oid = p.pronamespace join pg_catalog.pg_language l on "
                            "l.oid = p.prolang where n.nspname in %2 and l.lanname not in ('internal', 'c') and not "
                            "exists (select 1 from unnest(p.proconfig) c where c like 'search_path=%') and not exists "
                            "(select 1 from qsys.bound_routines b where b.routine = p.oid) order by 1")
                 .arg(name, system))) {
        (row.value(1).toString() == QLatin1String("1") || row.value(1).toBool() ? pathless : without)
            << row.value(0).toString();
    }
    EXPECT_EQ(without, callersPath) << program.lastError().toStdString();
    // Every routine a user holds runs with its owner's rights and the path it
    // was made in, or, keeping its caller's, is its owner's alone to run.
    EXPECT_EQ(program
                  .scalar(QStringLiteral(
                      "select count(*) || ': ' || coalesce(string_agg(p.oid::regprocedure::text, ' '), '') from "
                      "pg_catalog.pg_proc p join pg_catalog.pg_roles r on r.oid = p.proowner join "
                      "pg_catalog.pg_language l on l.oid = p.prolang join pg_catalog.pg_namespace n on n.oid = "
                      "p.pronamespace where not r.rolsuper and l.lanname in ('sql', 'plpgsql') and n.nspname !~ "
                      "'^pg_temp_' and not (p.prosecdef and exists (select 1 from unnest(p.proconfig) c where c like "
                      "'search_path=%')) and exists (select 1 from aclexplode(coalesce(p.proacl, "
                      "acldefault('f', p.proowner))) a where a.grantee <> p.proowner and a.privilege_type = "
                      "'EXECUTE')"))
                  .toString(),
        QStringLiteral("0: "));
    for (const char *inlined : { "sysibm.ifnull(anycompatible, anycompatible)",
             "sysibm.value(anycompatible, anycompatible)", "sysibm.db2_decimal_error(numeric, integer, integer)" })
        EXPECT_TRUE(pathless.contains(QString::fromLatin1(inlined)))
            << inlined << ": " << pathless.join(' ').toStdString();
    // The front end's entries hand the caller's path on from bodies bound when created.
    QStringList bound;
    for (const auto &row : program.query(QStringLiteral("select %1 from qsys.bound_routines b join pg_catalog.pg_proc "
                                                        "p on p.oid = b.routine join pg_catalog.pg_namespace n on "
                                                        "n.oid = p.pronamespace order by 1")
                                             .arg(name)))
        bound << row.value(0).toString();
    for (const char *entry : { "qsys.create_sql_routine(text, text[], integer[], integer[], text)",
             "qsys.create_sql_trigger(text, text, text, text, text, text, text[], text, text)",
             "qsys.drop_trigger(text, text)", "qsys.file_size(oid)", "sysibm.ucase(text)", "sysibm.db2_current_path()",
             "sysibm.db2_decimal(numeric, integer, integer)" }) {
        EXPECT_TRUE(bound.contains(QString::fromLatin1(entry))) << entry << ": " << program.lastError().toStdString();
    }
    // QSYS.QCMDEXC calls only qualified names.
    const QString body = program
                             .scalar(QStringLiteral("select routine_definition from qsys2.sysroutines where "
                                                    "routine_schema = 'QSYS' and routine_name = 'QCMDEXC'"))
                             .toString();
    ASSERT_TRUE(body.contains(QLatin1String("qsys.qcmdexc_in("))) << body.toStdString();
    EXPECT_FALSE(body.contains(QRegularExpression(QStringLiteral(R"((?<![\w.])(?!qsys\.|pg_catalog\.)\w+\s*\()"))))
        << body.toStdString();
    // SET PATH runs in the caller's path: every operator it uses is
    // PostgreSQL's by name, every function qualified (ARRAY, ANY and COALESCE
    // are syntax).
    QString setPath = program
                          .scalar(QStringLiteral("select routine_definition from qsys2.sysroutines where "
                                                 "routine_schema = 'QSYS' and routine_name = 'SET_PATH'"))
                          .toString();
    ASSERT_TRUE(setPath.contains(QLatin1String("set_config"))) << setPath.toStdString();
    setPath.remove(QRegularExpression(QStringLiteral(R"('(?:[^']|'')*')")));
    setPath.remove(QRegularExpression(QStringLiteral(R"(OPERATOR\(pg_catalog\.[^)\s]+\)|:=|::\w+(\[\])?)")));
    EXPECT_FALSE(setPath.contains(QRegularExpression(QStringLiteral(R"([-+*/<>=~!@#%^&|`?])"))))
        << "an operator by its bare name: " << setPath.toStdString();
    EXPECT_FALSE(setPath.contains(QRegularExpression(
        QStringLiteral(R"((?i)(?<![\w.])(?!pg_catalog\.|qsys\.|array\b|any\b|coalesce\b|in\b)\w+\s*\()"))))
        << "a function without its library: " << setPath.toStdString();
    // Every schema a routine's own path or a login role's path names: the
    // superuser's, no CREATE for anyone else; a login role's own library (its
    // profile's name in lower case, first in its own path) only that role may
    // own and create in.
    const auto unsafe = program.query(QStringLiteral(
        "with paths as (select unnest(p.proconfig) c, 0::oid r from pg_catalog.pg_proc p "
        "  join pg_catalog.pg_namespace n on n.oid = p.pronamespace where n.nspname in %1 "
        "  union all select unnest(s.setconfig), s.setrole from pg_catalog.pg_db_role_setting s), "
        "named as (select distinct trim(both ' \"' from x) s, r from paths, "
        "  regexp_split_to_table(substr(c, length('search_path=') + 1), ',') x where c like 'search_path=%'), "
        "owned as (select named.*, n.oid nsp, n.nspowner, coalesce(n.nspowner = named.r and named.s = "
        "  (select lower(rolname) from pg_catalog.pg_roles where oid = named.r), false) own "
        "  from named left join pg_catalog.pg_namespace n on n.nspname = named.s) "
        "select s from owned "
        "where s not in ('$user', 'pg_temp', 'pg_catalog') and (nsp is null "
        "  or (not own and not (select rolsuper from pg_catalog.pg_roles where oid = nspowner)) "
        "  or exists (select 1 from pg_catalog.pg_roles r where not r.rolsuper and (not own or r.oid <> nspowner) "
        "             and has_schema_privilege(r.oid, nsp, 'CREATE'))) order by 1")
                                          .arg(system));
    EXPECT_TRUE(program.lastError().isEmpty()) << program.lastError().toStdString();
    EXPECT_TRUE(unsafe.isEmpty()) << unsafe.size() << " unsafe, first "
                                  << unsafe.value(0).value(0).toString().toStdString();
    // The paths read are there: the roles' and the stand-in's own.
    EXPECT_EQ(program
                  .scalar(QStringLiteral("select count(*) from pg_catalog.pg_db_role_setting s, "
                                         "unnest(s.setconfig) c where c like 'search_path=%'"))
                  .toInt(),
        2)
        << program.lastError().toStdString();
}
