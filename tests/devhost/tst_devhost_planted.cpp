// No user makes an object that another user's name lookup finds. Before any
// test of this program runs, the host's second user plants functions named
// like PostgreSQL's own (upper, lower, length, btrim, substr, coalesce) with
// exact argument types (name, varchar, char, text) in every schema it can
// create or write: one named after the program user, public, qtemp, the
// libraries' and its own. Each records who ran it. Then the program user logs
// on through the program in AS/400 mode and works; this program also runs
// the error table, the SQL PL list and the owner-rights table (the same
// sources as their own tests). At the end none of the planted functions may
// have run as anyone but the guest.
#include "CatalogTestSession.h"
#include "DevhostLibraryTest.h"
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

QString guestName()
{
    return OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID"));
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// The guest's plants and where it put them; one for the whole program.
class PlantedFunctions : public ::testing::Environment
{
public:
    static PlantedFunctions *instance;

    // The guest's library: the record of runs and the counter of runs by
    // others, which a rolled-back statement does not undo.
    QString record() const { return m_record; }
    bool planted() const { return m_planted > 0; }
    QStringList schemas() const { return m_schemas; }

    // The planted functions' runs by anyone but the guest, as "user: function".
    QStringList runsByOthers() const
    {
        QStringList out;
        if (!m_guest)
            return out;
        const auto rows
            = m_guest->query(QStringLiteral("select who || ': ' || what from %1.planted where who <> '%2' order by 1")
                                 .arg(m_record, guestName()));
        for (const auto &row : rows)
            out << row.value(0).toString();
        const QVariant others = m_guest->scalar(QStringLiteral("select last_value from %1.by_others").arg(m_record));
        const QVariant called = m_guest->scalar(QStringLiteral("select is_called from %1.by_others").arg(m_record));
        if (called.toString() == QLatin1String("1") || called.toBool())
            out << QStringLiteral("%1 run(s) counted in a statement that did not commit").arg(others.toString());
        return out;
    }

    void SetUp() override
    {
        instance = this;
        if (!OdbcTestEnv::hostAvailable() || guestName().isEmpty())
            return;
        m_guest = std::make_unique<OdbcExec>(QStringLiteral("DSN=%1;UID=%2;PWD=%3")
                                                 .arg(OdbcTestEnv::hostDsn(), guestName(),
                                                     OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_PWD"))));
        if (!m_guest->connected()) {
            ADD_FAILURE() << "the guest cannot log on: " << m_guest->lastError().toStdString();
            return;
        }
        m_record = QStringLiteral("GP%1").arg(QCoreApplication::applicationPid() % 100000);
        m_guest->exec(QStringLiteral("drop schema if exists %1 cascade").arg(m_record));
        if (!m_guest->execAll({ QStringLiteral("create schema %1").arg(m_record),
                QStringLiteral("create table %1.planted (who name, what text)").arg(m_record),
                QStringLiteral("create sequence %1.by_others").arg(m_record),
                QStringLiteral("grant usage on schema %1 to public").arg(m_record),
                QStringLiteral("grant insert on %1.planted to public").arg(m_record),
                QStringLiteral("grant usage on sequence %1.by_others to public").arg(m_record) })) {
            ADD_FAILURE() << m_guest->lastError().toStdString();
            return;
        }
        // Schemas another user's path names or may name: each user's own name
        // ("$user"), PostgreSQL's public, the stand-in's own; those the guest
        // makes are its to drop again.
        for (const QString &name :
            { OdbcTestEnv::hostUser(), guestName(), QStringLiteral("public"), QStringLiteral("qtemp"),
                QStringLiteral("sysibm"), QStringLiteral("qsys"), QStringLiteral("postgres") }) {
            if (m_guest->exec(QStringLiteral("create schema %1").arg(quoted(name))))
                m_made << name;
        }
        m_schemas = m_made;
        m_schemas << m_record;
        for (const auto &row :
            m_guest->query(QStringLiteral("select nspname from pg_catalog.pg_namespace where nspname !~ '^pg_' and "
                                          "has_schema_privilege(nspname, 'CREATE')"))) {
            const QString name = row.value(0).toString();
            if (!m_schemas.contains(name))
                m_schemas << name;
        }
        for (const QString &schema : std::as_const(m_schemas)) {
            m_guest->exec(QStringLiteral("grant usage on schema %1 to public").arg(quoted(schema)));
            plantIn(schema);
        }
    }

    void TearDown() override
    {
        if (!m_guest || !m_guest->connected())
            return;
        EXPECT_EQ(runsByOthers(), QStringList()) << "a function the guest planted ran as another user";
        for (const QString &schema : std::as_const(m_made))
            m_guest->exec(QStringLiteral("drop schema if exists %1 cascade").arg(quoted(schema)));
        for (const QString &drop : std::as_const(m_drops))
            m_guest->exec(drop);
        m_guest->exec(QStringLiteral("drop schema if exists %1 cascade").arg(m_record));
        m_guest.reset();
    }

    OdbcExec *guest() const { return m_guest.get(); }

private:
    void plantIn(const QString &schema)
    {
        const struct
        {
            const char *name;
            const char *extra; // the further arguments
            const char *returns;
            const char *value; // what PostgreSQL's own gives, from the argument as text
        } functions[] = {
            { "upper", "", "text", "pg_catalog.upper($1::text)" },
            { "lower", "", "text", "pg_catalog.lower($1::text)" },
            { "length", "", "integer", "pg_catalog.length($1::text)" },
            { "btrim", "", "text", "pg_catalog.btrim($1::text)" },
            { "trim", "", "text", "pg_catalog.btrim($1::text)" },
            { "substr", ", integer", "text", "pg_catalog.substr($1::text, $2)" },
            { "substr", ", integer, integer", "text", "pg_catalog.substr($1::text, $2, $3)" },
            { "substring", ", integer, integer", "text", "pg_catalog.substr($1::text, $2, $3)" },
            { "coalesce", ", text", "text", "pg_catalog.coalesce($1::text, $2)" },
        };
        for (const char *type : { "name", "varchar", "bpchar", "text" }) {
            for (const auto &f : functions) {
                const QString signature = QStringLiteral("%1.%2(%3%4)")
                                              .arg(quoted(schema), quoted(QString::fromLatin1(f.name)),
                                                  QString::fromLatin1(type), QString::fromLatin1(f.extra));
                const QString what
                    = QStringLiteral("%1.%2(%3)").arg(schema, QString::fromLatin1(f.name), QString::fromLatin1(type));
                // A statement of the caller's that fails takes the record with
                // it; the counter stays.
                const QString body
                    = QStringLiteral("BEGIN IF current_user <> '%1' THEN PERFORM pg_catalog.nextval('%2.by_others'); "
                                     "END IF; INSERT INTO %2.planted VALUES (current_user, '%3'); RETURN %4; END")
                          .arg(guestName(), m_record, what, QString::fromLatin1(f.value));
                QString literal = body;
                literal.replace(QLatin1Char('\''), QLatin1String("''"));
                if (m_guest->exec(QStringLiteral("create function %1 returns %2 language plpgsql as '%3'")
                                      .arg(signature, QString::fromLatin1(f.returns), literal))) {
                    ++m_planted;
                    m_drops << QStringLiteral("drop function if exists %1").arg(signature);
                }
            }
        }
    }

    std::unique_ptr<OdbcExec> m_guest;
    QString m_record;
    QStringList m_made;
    QStringList m_schemas;
    QStringList m_drops;
    int m_planted = 0;
};

PlantedFunctions *PlantedFunctions::instance = nullptr;
[[maybe_unused]] ::testing::Environment *const plantedEnvironment
    = ::testing::AddGlobalTestEnvironment(new PlantedFunctions);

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
        plants = PlantedFunctions::instance;
        ASSERT_TRUE(plants && plants->guest()) << "devhost/start names no second user";
        ASSERT_TRUE(plants->planted()) << "the guest planted nothing anywhere";
        ASSERT_NO_FATAL_FAILURE(app.open());
    }
    void TearDown() override
    {
        app.close();
        HostOdbcTest::TearDown();
    }

    PlantedFunctions *plants = nullptr;
    HostProgramBeforeLogon app;
    ScriptedUserPrompt prompt;
};

// The plants are live: the guest's own lookups find those of its own schema.
TEST_F(PlantedFunctionsTest, TheGuestsOwnCallsRunItsPlants)
{
    OdbcExec &guest = *plants->guest();
    ASSERT_EQ(guest.scalar(QStringLiteral("select upper(cast('abc' as varchar(10))) from sysibm.sysdummy1")).toString(),
        "ABC")
        << guest.lastError().toStdString();
    EXPECT_NE(
        guest
            .scalar(
                QStringLiteral("select count(*) from %1.planted where who = '%2'").arg(plants->record(), guestName()))
            .toInt(),
        0)
        << "the guest's own schema is first on its path, so its own upper(varchar) runs";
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
    // QSYS.QCMDEXC hands the caller's path on by one qualified call; SET PATH
    // sets it after the caller's default schema.
    const QStringList callersPath = {
        QStringLiteral("qsys.qcmdexc(character varying, numeric)"),
        QStringLiteral("qsys.set_path(text[])"),
    };
    const QString name = QStringLiteral("n.nspname || '.' || p.proname || '(' || oidvectortypes(p.proargtypes) || ')'");
    QStringList without;
    for (const auto &row : program.query(
             QStringLiteral("select %1 from pg_catalog.pg_proc p join pg_catalog.pg_namespace n on n.oid = "
                            "p.pronamespace join pg_catalog.pg_language l on l.oid = p.prolang where n.nspname in %2 "
                            "and l.lanname not in ('internal', 'c') and not exists (select 1 from unnest(p.proconfig) "
                            "c where c like 'search_path=%') and not exists (select 1 from qsys.bound_routines b "
                            "where b.routine = p.oid) order by 1")
                 .arg(name, system)))
        without << row.value(0).toString();
    EXPECT_EQ(without, callersPath) << program.lastError().toStdString();
    // The front end's entries hand the caller's path on from bodies bound when created.
    QStringList bound;
    for (const auto &row : program.query(QStringLiteral("select %1 from qsys.bound_routines b join pg_catalog.pg_proc "
                                                        "p on p.oid = b.routine join pg_catalog.pg_namespace n on "
                                                        "n.oid = p.pronamespace order by 1")
                                             .arg(name)))
        bound << row.value(0).toString();
    for (const char *entry : { "qsys.create_sql_routine(text, text[], integer[], integer[], text)",
             "qsys.create_sql_trigger(text, text, text, text, text, text, text[], text, text)",
             "qsys.drop_trigger(text, text)", "qsys.file_size(oid)", "sysibm.ucase(text)",
             "sysibm.db2_current_path()" }) {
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
