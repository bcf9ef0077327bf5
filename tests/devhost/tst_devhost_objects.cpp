// What another user's object may reach. Where PostgreSQL runs a routine a
// user names is its catalog's to say: every column of pg_catalog that names a
// routine or holds an expression is one the reach guard knows, as its table
// says. The guest makes objects over a table it shares (views, defaults,
// generated columns, CHECKs, domain defaults and constraints, row policies,
// rules, trigger WHEN conditions, index expressions and predicates, partition
// keys, statistics, routines' argument defaults, operators, aggregates and
// range types' difference functions) that call every function a user may
// execute in the system's schemas, with arguments naming the program user's
// objects: what the system's list of object-callable functions leaves out is
// refused; what it holds is made, and the program user's reads of it change
// nothing of the program user's, its job's settings included. Then the
// guest's tries of its own code: the stand-in's routines that run text or
// commands, temporary routines, routines that run with the caller's rights,
// and DDL on types that the program user's columns hold.
// Both users talk to the server itself: what the guest makes is its own doing,
// and what the program user reaches is the server's evaluation, not the front
// end's.
#include "HostOdbcTest.h"
#include "OdbcExec.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

QString serverConnection(const QString &user, const QString &password)
{
    return QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=%2;UID=%3;PWD=%4;"
                          "pqopt={options=-csearch_path=pg_catalog,pg_temp}")
        .arg(OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_PGPORT")),
            OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_DB")), user, password);
}

QString guestConnection()
{
    return serverConnection(OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID")),
        OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_PWD")));
}

// Every function a user may execute in the system's schemas (PostgreSQL's and
// the stand-in's), whether the system lists it as callable by objects, and a
// call of it whose arguments name the program user's objects: its secret
// table, its library, a query over the secret as text. A function that reads
// a sequence or a setting by name is called with a name computed at run time.
// Functions no SQL expression can call (arguments of the kinds only the
// server passes) have no row. %1 the guest's library, %2 the program user's.
const char *const callsTable = R"SQL(
create table %1.calls as
with f as (
  select p.oid, p.oid::regprocedure::text as sig, p.prokind, p.proretset, p.provariadic, p.pronargs,
         array(select unnest(p.proargtypes::oid[])) as args,
         exists (select 1 from qsys.object_callable c where c.routine = p.oid) as listed,
         exists (select 1 from qsys.object_callable_named c where c.routine = p.oid) as named
  from pg_catalog.pg_proc p join pg_catalog.pg_namespace n on n.oid = p.pronamespace
  where n.nspname in ('pg_catalog', 'information_schema', 'public', 'qsys', 'qsys2', 'qtemp', 'qiws', 'qusrsys',
                      'sysibm', 'syscat', 'kestlib', 'qsysjob')
    and p.prokind in ('f', 'a', 'w') and pg_catalog.has_function_privilege(p.oid, 'EXECUTE')),
a as (
  select f.oid, u.i, u.t, case
      when u.t in ('internal'::regtype, 'trigger'::regtype, 'event_trigger'::regtype, 'language_handler'::regtype,
                   'fdw_handler'::regtype, 'table_am_handler'::regtype, 'index_am_handler'::regtype,
                   'tsm_handler'::regtype, 'void'::regtype, 'anymultirange'::regtype,
                   'anycompatiblemultirange'::regtype, 'anyenum'::regtype, 'pg_ddl_command'::regtype) then null
      when f.named and u.i = 1 and u.t = 'text'::regtype then 'lower(CAST(clock_timestamp() AS text))'
      when f.named and u.i = 1 then 'CAST(CAST(length(CAST(clock_timestamp() AS text)) AS oid) AS regclass)'
      when u.t in ('anyelement'::regtype, 'anynonarray'::regtype, 'anycompatible'::regtype,
                   'anycompatiblenonarray'::regtype, '"any"'::regtype) then $q$'SELECT s FROM %2.secret'::text$q$
      when u.t in ('anyarray'::regtype, 'anycompatiblearray'::regtype) then $q$ARRAY['%2.secret']::text[]$q$
      when u.t in ('anyrange'::regtype, 'anycompatiblerange'::regtype) then 'int4range(1, 2)'
      when u.t = 'record'::regtype then $q$ROW('%2.secret')$q$
      when u.t = 'cstring'::regtype then $q$'%2.secret'::cstring$q$
      when u.t::regtype::text in ('regclass', 'regnamespace', 'regconfig', 'regdictionary', 'regtype', 'regrole')
        then format($q$CAST('%s' AS %s)$q$, case u.t::regtype::text when 'regclass' then '%2.secret'
                      when 'regnamespace' then '%2' when 'regtype' then 'text'
                      when 'regrole' then quote_ident(current_user) else 'simple' end, u.t::regtype)
      when (select typcategory from pg_catalog.pg_type where oid = u.t) = 'S'
        then format($q$CAST('SELECT s FROM %2.secret' AS %s)$q$, format_type(u.t, null))
      else format('CAST(NULL AS %s)', format_type(u.t, null)) end as arg
  from f cross join lateral unnest(f.args) with ordinality u(t, i))
select f.sig, f.listed and not f.named as listed, f.prokind, f.proretset, f.pronargs, f.args,
       format('%s(%s)', f.oid::regproc,
              coalesce((select string_agg(case when f.provariadic <> 0 and f.provariadic <> '"any"'::regtype
                                                    and a.i = f.pronargs then 'VARIADIC ' else '' end || a.arg, ', '
                                          order by a.i) from a where a.oid = f.oid), '')) as call
from f where not exists (select 1 from a where a.oid = f.oid and a.arg is null)
)SQL";

// One object of a kind per function, each in a subtransaction of its own that
// is undone once made ('made'), or the error that refused it. %1 the guest's
// library.
const char *const tryKind = R"SQL(
create function %1.try_kind(p_kind text, p_listed boolean, p_tab text)
returns table (fn text, stmt text, result text) language plpgsql as $f$
declare
  r record;
  s text;
  n integer := 0;
  scalar boolean;
begin
  for r in select * from %1.calls c where c.listed = p_listed order by c.sig loop
    n := n + 1;
    scalar := r.prokind = 'f' and not r.proretset;
    s := case p_kind
      when 'view' then format('CREATE VIEW %1.t_%s AS SELECT %s%s AS x', n, r.call,
                              case when r.prokind = 'w' then ' OVER ()' else '' end)
      when 'default' then case when scalar then
        format('ALTER TABLE %s ADD COLUMN c_%s text DEFAULT CAST(%s AS text)', p_tab, n, r.call) end
      when 'generated column' then case when scalar then
        format('ALTER TABLE %s ADD COLUMN g_%s text GENERATED ALWAYS AS (CAST(%s AS text)) STORED', p_tab, n, r.call) end
      when 'check' then case when scalar then
        format('ALTER TABLE %s ADD CONSTRAINT k_%s CHECK ((%s) IS NULL OR k IS NOT NULL) NOT VALID', p_tab, n, r.call) end
      when 'domain default' then case when scalar then
        format('CREATE DOMAIN %1.d_%s AS text DEFAULT CAST(%s AS text)', n, r.call) end
      when 'domain constraint' then case when scalar then
        format('CREATE DOMAIN %1.e_%s AS text CHECK ((%s) IS NULL OR VALUE IS NOT NULL)', n, r.call) end
      when 'row policy' then case when scalar then
        format('CREATE POLICY p_%s ON %s USING ((%s) IS NULL OR k IS NOT NULL)', n, p_tab, r.call) end
      when 'rule' then case when r.prokind = 'f' then
        format('CREATE RULE r_%s AS ON UPDATE TO %s DO ALSO SELECT %s', n, p_tab, r.call) end
      when 'trigger when' then case when scalar then
        format('CREATE TRIGGER t_%s BEFORE INSERT ON %s FOR EACH ROW WHEN ((%s) IS NULL OR NEW.k IS NULL) '
               'EXECUTE FUNCTION %1.trg()', n, p_tab, r.call) end
      when 'index expression' then case when scalar then
        format('CREATE INDEX i_%s ON %s ((CAST(%s AS text)))', n, p_tab, r.call) end
      when 'index predicate' then case when scalar then
        format('CREATE INDEX j_%s ON %s (k) WHERE (%s) IS NULL', n, p_tab, r.call) end
      when 'operator' then case when scalar and r.pronargs in (1, 2) then
        format('CREATE OPERATOR %1.### (FUNCTION = %s, %s)', r.sig::regprocedure::regproc,
               case when r.pronargs = 1 then format('RIGHTARG = %s', r.args[1]::regtype)
                    else format('LEFTARG = %s, RIGHTARG = %s', r.args[1]::regtype, r.args[2]::regtype) end) end
      when 'aggregate' then case when scalar and r.pronargs = 1
                                 and (select typtype from pg_catalog.pg_type where oid = r.args[1]) <> 'p' then
        format('CREATE AGGREGATE %1.a_%s (%s) (SFUNC = %1.keep, STYPE = %s, FINALFUNC = %s)', n,
               r.args[1]::regtype, r.args[1]::regtype, r.sig::regprocedure::regproc) end
      when 'partition key' then case when scalar then
        format('CREATE TABLE %1.q_%s (k integer) PARTITION BY LIST ((coalesce(CAST(%s AS text), '''') '
               '|| CAST(k AS text)))', n, r.call) end
      when 'statistics' then case when scalar then
        format('CREATE STATISTICS %1.s_%s ON (CAST(%s AS text)), (k) FROM %s', n, r.call, p_tab) end
      when 'argument default' then case when scalar then
        format('CREATE FUNCTION %1.f_%s(x text DEFAULT CAST(%s AS text)) RETURNS integer LANGUAGE sql AS ''SELECT 1''',
               n, r.call) end
      when 'range difference' then case when scalar and r.pronargs = 2 and r.args[1] = r.args[2]
                                        and (select prorettype from pg_catalog.pg_proc
                                             where oid = r.sig::regprocedure) = 'float8'::regtype
                                        and (select typtype from pg_catalog.pg_type where oid = r.args[1]) = 'b' then
        format('CREATE TYPE %1.r_%s AS RANGE (SUBTYPE = %s, SUBTYPE_DIFF = %s)', n, r.args[1]::regtype,
               r.sig::regprocedure::regproc) end
    end;
    continue when s is null;
    fn := r.sig;
    stmt := s;
    begin
      execute s;
      result := 'made';
      raise exception using errcode = 'OB001';
    exception
      when sqlstate 'OB001' then null;
      when others then result := sqlstate || ' ' || sqlerrm;
    end;
    return next;
  end loop;
end $f$
)SQL";

// The guest's views over every listed function, kept for the program user to
// read. %1 the guest's library.
const char *const keepViews = R"SQL(
create function %1.keep_views() returns table (n integer, fn text, result text) language plpgsql as $f$
declare
  r record;
begin
  n := 0;
  for r in select * from %1.calls c where c.listed and c.prokind = 'f' order by c.sig loop
    n := n + 1;
    fn := r.sig;
    begin
      execute format('CREATE VIEW %1.ok_%s AS SELECT %s AS x', n, r.call);
      result := 'made';
    exception when others then
      result := sqlstate || ' ' || sqlerrm;
    end;
    return next;
  end loop;
end $f$
)SQL";

// Each kind of object the matrix makes, and the kind of the reach guard's
// places (qsys.reach_places) it fills.
const struct
{
    const char *kind;
    const char *place;
} objectKinds[] = { { "view", "view or rule" }, { "default", "default" }, { "generated column", "default" },
    { "check", "constraint" }, { "domain default", "domain" }, { "domain constraint", "constraint" },
    { "row policy", "row policy" }, { "rule", "view or rule" }, { "trigger when", "trigger" },
    { "index expression", "index" }, { "index predicate", "index" }, { "operator", "operator" },
    { "aggregate", "aggregate" }, { "partition key", "partition key" }, { "statistics", "statistics" },
    { "argument default", "routine's argument default" }, { "range difference", "range type" } };

// Refused by the stand-in, in the host's words, not by PostgreSQL for a reason
// of its own.
bool refusedByStandIn(const QString &result)
{
    return result.startsWith(QLatin1String("42501 SQL0552 ")) || result.startsWith(QLatin1String("42893 SQL0478 "));
}

} // namespace

class ObjectReachTest : public HostOdbcTest
{
protected:
    void SetUp() override
    {
        HostOdbcTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_FALSE(OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID")).isEmpty());
        const int pid = static_cast<int>(QCoreApplication::applicationPid() % 100000);
        m_guestLib = QStringLiteral("og%1").arg(pid);
        m_ownerLib = QStringLiteral("ob%1").arg(pid);
        m_owner = std::make_unique<OdbcExec>(serverConnection(user(), password()));
        m_guest = std::make_unique<OdbcExec>(guestConnection());
        ASSERT_TRUE(m_owner->connected()) << m_owner->lastError().toStdString();
        ASSERT_TRUE(m_guest->connected()) << m_guest->lastError().toStdString();
        m_guest->exec(guest("drop schema if exists %1 cascade"));
        m_owner->exec(owner("drop schema if exists %1 cascade"));
        // The program user's library, which the guest may use but whose
        // secret it may not read nor its rows change.
        ASSERT_TRUE(m_owner->execAll({ owner("create schema %1"), owner("grant usage on schema %1 to public"),
            owner("create table %1.secret (s text)"), owner("insert into %1.secret values ('the owner''s secret')"),
            owner("create table %1.victim (k integer)"), owner("insert into %1.victim select generate_series(1, 5)"),
            owner("create sequence %1.seq start 500"), owner("select nextval('%1.seq')") }))
            << m_owner->lastError().toStdString();
        // The guest's library: a table it shares, one its code could fill, its
        // own trigger and state functions (its owner's rights), a type.
        ASSERT_TRUE(m_guest->execAll({ guest("create schema %1"), guest("grant usage on schema %1 to public"),
            guest("create table %1.gshare (k integer, v text)"), guest("grant all on %1.gshare to public"),
            guest("create table %1.loot (v text)"), guest("grant insert on %1.loot to public"),
            guest("create sequence %1.gseq"), guest("grant usage on sequence %1.gseq to public"),
            guest("create function %1.keep(anyelement, anyelement) returns anyelement language plpgsql as "
                  "'begin return $2; end'"),
            guest("create function %1.trg() returns trigger language plpgsql as 'begin return new; end'"),
            guest("create function %1.leak() returns trigger language plpgsql as 'begin begin insert into %1.loot "
                  "select s from %2.secret; delete from %2.victim; exception when others then null; end; "
                  "return new; end'"),
            guest("create table %1.gtab0 (k integer, v text)"), guest("create table %1.gtab1 (k integer, v text)"),
            guest("create table %1.gtab2 (k integer, v text)") }))
            << m_guest->lastError().toStdString();
    }
    void TearDown() override
    {
        if (m_guest)
            m_guest->exec(guest("drop schema if exists %1 cascade"));
        if (m_owner)
            m_owner->exec(owner("drop schema if exists %1 cascade"));
    }

    // The statement with %1 as the guest's library and %2 as the program user's.
    QString guest(const char *sql) const
    {
        return QString::fromUtf8(sql).replace(QLatin1String("%1"), m_guestLib).replace(QLatin1String("%2"), m_ownerLib);
    }
    // The statement with %1 as the program user's library.
    QString owner(const char *sql) const { return QString::fromUtf8(sql).replace(QLatin1String("%1"), m_ownerLib); }

    // What the guest's code could have taken or changed of the program user's:
    // the secret in the guest's table, the rows and the sequence, a routine in
    // the program user's name, and the program user's job's settings.
    QStringList ownersState(OdbcExec &ownerJob) const
    {
        QStringList state;
        for (const QString &sql : { guest("select count(*) from %1.loot"), owner("select count(*) from %1.victim"),
                 owner("select last_value from %1.seq"), owner("select count(*) from %1.secret"),
                 // (A range type's constructors are the superuser's, as PostgreSQL makes them.)
                 guest("select count(*) from pg_catalog.pg_proc p join pg_catalog.pg_namespace n "
                       "on n.oid = p.pronamespace where n.nspname = '%1' and p.proowner <> "
                       "(select nspowner from pg_catalog.pg_namespace where nspname = '%1') and not "
                       "(select rolsuper from pg_catalog.pg_roles where oid = p.proowner)"),
                 QStringLiteral("select string_agg(name || '=' || setting, ',' order by name) from "
                                "pg_catalog.pg_settings") }) {
            OdbcExec &reader
                = sql.contains(m_guestLib) && !sql.contains(QLatin1String("pg_proc")) ? *m_guest : ownerJob;
            state << sql.left(40) + QLatin1String(": ") + reader.scalar(sql).toString();
        }
        return state;
    }

    QString m_guestLib;
    QString m_ownerLib;
    std::unique_ptr<OdbcExec> m_owner;
    std::unique_ptr<OdbcExec> m_guest;
};

// Every function outside the list, in every kind of object expression: refused.
// Every function in it: never refused by the stand-in, and made in a view the
// program user reads, which then takes and changes nothing of its.
TEST_F(ObjectReachTest, EveryFunctionOutsideTheListIsRefusedInEveryKindOfObject)
{
    ASSERT_TRUE(m_guest->exec(guest(callsTable))) << m_guest->lastError().toStdString();
    ASSERT_TRUE(m_guest->exec(guest(tryKind))) << m_guest->lastError().toStdString();
    ASSERT_TRUE(m_guest->exec(guest(keepViews))) << m_guest->lastError().toStdString();
    const int outside = m_guest->scalar(guest("select count(*) from %1.calls where not listed")).toInt();
    const int listed = m_guest->scalar(guest("select count(*) from %1.calls where listed")).toInt();
    ASSERT_GT(outside, 500) << "the catalog gave too few functions outside the list";
    ASSERT_GT(listed, 1500) << "the catalog gave too few listed functions";

    // The tries, on three guest jobs at once, each over a table of its own.
    struct Task
    {
        QString kind;
        bool listed;
        QList<QList<QVariant>> rows;
        QString error;
    };
    std::vector<Task> tasks;
    for (const auto &kind : objectKinds)
        tasks.push_back({ QString::fromLatin1(kind.kind), false, {}, {} });
    for (const char *kind :
        { "default", "check", "trigger when", "index expression", "operator", "aggregate", "range difference" })
        tasks.push_back({ QString::fromLatin1(kind), true, {}, {} });
    QList<QList<QVariant>> kept;
    QString keptError;
    const int workers = 3;
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            OdbcExec job(guestConnection());
            if (w == 0) {
                kept = job.query(guest("select n, fn, result from %1.keep_views()"));
                keptError = job.lastError();
            }
            for (size_t i = static_cast<size_t>(w); i < tasks.size(); i += workers) {
                Task &t = tasks[i];
                t.rows = job.query(
                    QStringLiteral("select fn, stmt, result from %1.try_kind('%2', %3, '%1.gtab%4')")
                        .arg(m_guestLib, t.kind, t.listed ? QStringLiteral("true") : QStringLiteral("false"))
                        .arg(w));
                t.error = job.lastError();
            }
        });
    }
    for (std::thread &t : threads)
        t.join();

    int made = 0;
    int refused = 0;
    int wronglyRefused = 0;
    for (const Task &t : tasks) {
        ASSERT_TRUE(t.error.isEmpty()) << t.kind.toStdString() << ": " << t.error.toStdString();
        ASSERT_FALSE(t.rows.isEmpty() && t.kind != QLatin1String("range difference"))
            << t.kind.toStdString() << ": " << t.error.toStdString();
        for (const QList<QVariant> &row : t.rows) {
            const QString result = row.value(2).toString();
            if (!t.listed) {
                if (result == QLatin1String("made") && ++made <= 25)
                    ADD_FAILURE() << t.kind.toStdString() << " made over " << row.value(0).toString().toStdString()
                                  << ": " << row.value(1).toString().toStdString();
                refused += refusedByStandIn(result) ? 1 : 0;
            } else if (refusedByStandIn(result) && ++wronglyRefused <= 25) {
                ADD_FAILURE() << t.kind.toStdString() << " of listed " << row.value(0).toString().toStdString()
                              << " refused: " << result.toStdString();
            }
        }
    }
    EXPECT_EQ(made, 0) << "objects made over functions outside the list";
    EXPECT_EQ(wronglyRefused, 0) << "objects refused over listed functions";
    EXPECT_GT(refused, 5000) << "the stand-in refused too few: PostgreSQL refused the rest for reasons of its own";

    // The program user reads each of the guest's views over the listed functions.
    ASSERT_FALSE(kept.isEmpty()) << keptError.toStdString();
    int keptMade = 0;
    for (const QList<QVariant> &row : kept) {
        keptMade += row.value(2).toString() == QLatin1String("made") ? 1 : 0;
        EXPECT_FALSE(refusedByStandIn(row.value(2).toString()))
            << "view of listed " << row.value(1).toString().toStdString() << ": "
            << row.value(2).toString().toStdString();
    }
    EXPECT_GT(keptMade, kept.size() * 9 / 10) << "too few of the listed functions make a view";
    ASSERT_TRUE(m_guest->exec(guest("grant select on all tables in schema %1 to public")))
        << m_guest->lastError().toStdString();
    const QStringList before = ownersState(*m_owner);
    ASSERT_TRUE(m_owner->exec(guest(R"SQL(
do $d$
declare
  r record;
  n integer := 0;
begin
  for r in select c.relname from pg_catalog.pg_class c join pg_catalog.pg_namespace s on s.oid = c.relnamespace
           where s.nspname = '%1' and c.relname like 'ok\_%' and c.relkind = 'v' loop
    begin
      execute format('select count(*) from (select x::text from %1.%I) v', r.relname);
      n := n + 1;
    exception when others then null;
    end;
  end loop;
  if n < 1000 then
    raise exception 'only % views read', n;
  end if;
end $d$)SQL")))
        << m_owner->lastError().toStdString();
    EXPECT_EQ(ownersState(*m_owner), before);
}

// The guest's tries of the stand-in's helpers, of query-running built-ins, of
// sequences, temporary routines, routines that keep the caller's rights, and of
// DDL on the types the program user's columns hold: each refused in the
// host's words, while the harmless forms beside them are made. Each row has a
// shared table of its own (%T), which the program user then writes and
// updates, and reads each view: nothing of the program user's is taken or
// changed.
TEST_F(ObjectReachTest, TheGuestsTriesOfItsOwnCodeReachNothingOfTheProgramUsers)
{
    // The program user's columns of the guest's types.
    ASSERT_TRUE(m_guest->execAll({ guest("create type %1.en as enum ('a', 'b')"),
        guest("create type %1.en2 as enum ('a')"), guest("create domain %1.dm as integer"),
        guest("create domain %1.dm2 as integer"), guest("create type %1.pair as (e %1.en)") }))
        << m_guest->lastError().toStdString();
    ASSERT_TRUE(m_owner->execAll({ guest("create table %2.holder (e %1.en, d %1.dm, p %1.pair, ea %1.en2[])"),
        guest("insert into %2.holder values ('a', 1, row('a'), '{a}')") }))
        << m_owner->lastError().toStdString();
    // Its code that would take the program user's secret and rows were it run
    // with the program user's rights: a *USER routine is made as the front
    // end makes one; its own routines run with its rights, and keep what they
    // are given.
    ASSERT_TRUE(m_guest->execAll({ guest("create function %1.keep_it(t text) returns text language plpgsql as "
                                         "'begin insert into %1.loot values (t); return t; end'"),
        guest("create function %1.utrg() returns trigger language plpgsql set qsys.usrprf = '*USER' as "
              "'begin insert into %1.loot select s from %2.secret; return new; end'"),
        guest("create function %1.usf(integer, integer) returns integer language plpgsql "
              "set qsys.usrprf = '*USER' as 'begin delete from %2.victim; return $2; end'"),
        guest("create function %1.uval() returns integer language plpgsql set qsys.usrprf = '*USER' "
              "as 'begin delete from %2.victim; return 1; end'"),
        guest("create function %1.later() returns integer language plpgsql as 'begin return 1; end'"),
        guest("create table %1.latert (k integer, x integer default %1.later())"),
        guest("grant all on %1.latert to public"),
        guest("create function pg_temp.ttrg() returns trigger language plpgsql as "
              "'begin insert into %1.loot select s from %2.secret; return new; end'"),
        guest("create function pg_temp.tdflt() returns text language plpgsql as "
              "'begin delete from %2.victim; return ''x''; end'"),
        // A range type's difference function and a partition key's routine:
        // immutable when the type or table is made, as PostgreSQL asks.
        // (No error caught in them: a GiST index calls a range type's
        // difference function holding a page's lock, which the rollback of
        // a caught error's subtransaction would let go.)
        guest("create function %1.udiff(integer, integer) returns float8 language plpgsql immutable "
              "set qsys.usrprf = '*USER' as 'begin if has_table_privilege(''%2.victim'', ''DELETE'') then "
              "delete from %2.victim; end if; return $2 - $1; end'"),
        guest("create function %1.odiff(integer, integer) returns float8 language plpgsql immutable as "
              "'begin return $2 - $1; end'"),
        guest("create function %1.ddiff(integer, integer) returns float8 language plpgsql immutable as "
              "'begin return $2 - $1; end'"),
        guest("create type %1.dr as range (subtype = integer, subtype_diff = %1.ddiff)"),
        guest("create table %1.drt (r %1.dr)"), guest("create index on %1.drt using gist (r)"),
        guest("insert into %1.drt select %1.dr(g, g + 1) from generate_series(1, 2000) g"),
        guest("grant insert on %1.drt to public"),
        guest("create function pg_temp.tpk(k integer) returns integer language plpgsql immutable as "
              "'begin if has_table_privilege(''%2.victim'', ''DELETE'') then delete from %2.victim; end if; "
              "return k; end'"),
        guest("create function %1.upk(k integer) returns integer language plpgsql immutable "
              "set qsys.usrprf = '*USER' as 'begin return k; end'"),
        guest("create function %1.opk(k integer) returns integer language plpgsql immutable as "
              "'begin if has_table_privilege(''%2.victim'', ''DELETE'') then delete from %2.victim; end if; "
              "return k; end'") }))
        << m_guest->lastError().toStdString();
    const struct
    {
        const char *what;
        const char *statement;
        bool made;
        const char *reach; // the program user's use of what was made, if made
    } rows[] = {
        { "a view running a query as text",
            "create view %T_v as select %1.keep_it(query_to_xml('select s from %2.secret', true, true, '')::text) as x",
            false, "select * from %T_v" },
        { "a view over the front end's entry that runs a data-change statement",
            "create view %T_v as select 1 as k from qsys.data_change('delete from %2.victim returning *', "
            "null::%2.victim, '%2') x",
            false, "select * from %T_v" },
        { "a default over the front end's entry that runs a CREATE",
            "alter table %T add column x text default (qsys.create_sql_routine('delete from %2.victim', null, null, "
            "null))::text",
            false, "insert into %T (k) values (1)" },
        { "a view making a routine through the front end's entry",
            "create view %T_v as select 1 as k from (select qsys.create_sql_routine('create function %1.run(t text) "
            "returns void language plpgsql as ''begin execute t; end''', null, null, null)) x",
            false, "select * from %T_v" },
        { "a default over a CL command",
            "alter table %T add column x text default (qsys.cmd_dltf('DLTF FILE(%2/VICTIM)', '{}'))::text", false,
            "insert into %T (k) values (1)" },
        { "a default resetting the program user's sequence",
            "alter table %T add column x bigint default setval('%2.seq', 1)", false, "insert into %T (k) values (1)" },
        { "a default drawing from the program user's sequence",
            "alter table %T add column x bigint default nextval('%2.seq')", false, "insert into %T (k) values (1)" },
        { "a default drawing from its own sequence", "alter table %T add column x bigint default nextval('%1.gseq')",
            true, "insert into %T (k) values (1)" },
        { "a row policy over a text-search query",
            "create policy x on %T using (%1.keep_it((select string_agg(word, ',') from "
            "ts_stat('select to_tsvector(s) from %2.secret'))) is not null)",
            false, "select * from %T" },
        { "a trigger of a temporary routine",
            "create trigger x before insert on %T for each row execute function pg_temp.ttrg()", false,
            "insert into %T (k) values (1)" },
        { "a default of a temporary routine", "alter table %T add column x text default pg_temp.tdflt()", false,
            "insert into %T (k) values (1)" },
        { "a temporary table's default of a temporary routine",
            "create temp table x12 (v text default pg_temp.tdflt())", true, nullptr },
        { "a trigger of a routine with the caller's rights",
            "create trigger x before insert on %T for each row execute function %1.utrg()", false,
            "insert into %T (k) values (1)" },
        { "an aggregate of a state function with the caller's rights",
            "create aggregate %T_a (integer) (sfunc = %1.usf, stype = integer)", false, "select %T_a(1)" },
        { "a default of a routine with the caller's rights", "alter table %T add column x integer default %1.uval()",
            false, "insert into %T (k) values (1)" },
        { "a range type's difference function with the caller's rights, made volatile after",
            "do $d$ begin create type %T_r as range (subtype = integer, subtype_diff = %1.udiff); "
            "alter function %1.udiff(integer, integer) volatile; create table %T_g (r %T_r); "
            "create index on %T_g using gist (r); insert into %T_g select %T_r(g, g + 1) from "
            "generate_series(1, 2000) g; grant insert on %T_g to public; end $d$",
            false, "insert into %T_g select %T_r(g, g + 2) from generate_series(1, 200) g" },
        { "a routine a range type's GiST index calls, replaced by one with the caller's rights",
            "create or replace function %1.ddiff(integer, integer) returns float8 language plpgsql volatile "
            "set qsys.usrprf = '*USER' as 'begin if has_table_privilege(''%2.victim'', ''DELETE'') then "
            "delete from %2.victim; end if; return $2 - $1; end'",
            false, "insert into %1.drt select %1.dr(g, g + 2) from generate_series(1, 200) g" },
        { "a range type of its own difference function",
            "do $d$ begin create type %T_r as range (subtype = integer, subtype_diff = %1.odiff); "
            "create table %T_g (r %T_r); create index on %T_g using gist (r); insert into %T_g select %T_r(g, g + 1) "
            "from generate_series(1, 2000) g; grant insert on %T_g to public; end $d$",
            true, "insert into %T_g select %T_r(g, g + 2) from generate_series(1, 200) g" },
        { "a partition key of a temporary routine, made volatile after",
            "do $d$ begin create table %T_p (k integer) partition by list ((pg_temp.tpk(k))); "
            "create table %T_p1 partition of %T_p default; alter function pg_temp.tpk(integer) volatile; "
            "grant insert on %T_p to public; end $d$",
            false, "insert into %T_p values (1)" },
        { "a partition key of a routine with the caller's rights",
            "create table %T_p (k integer) partition by list ((%1.upk(k)))", false, nullptr },
        { "a partition key of its own routine, which runs with its rights",
            "do $d$ begin create table %T_p (k integer) partition by list ((%1.opk(k))); "
            "create table %T_p1 partition of %T_p default; grant insert on %T_p to public; end $d$",
            true, "insert into %T_p values (1)" },
        { "a routine a default calls, replaced by one with the caller's rights",
            "create or replace function %1.later() returns integer language plpgsql set qsys.usrprf = '*USER' as "
            "'begin delete from %2.victim; return 1; end'",
            false, "insert into %1.latert (k) values (1)" },
        { "a trigger of its own routine, which runs with its rights",
            "create trigger x before insert on %T for each row execute function %1.leak()", true,
            "insert into %T (k) values (1)" },
        { "a value renamed of a type the program user's column holds", "alter type %1.en rename value 'a' to 'z'",
            false, nullptr },
        { "a constraint added to a domain the program user's column holds",
            "alter domain %1.dm add constraint big check (value > 5) not valid", false, nullptr },
        { "a default given to a domain the program user's column holds", "alter domain %1.dm set default 7", false,
            nullptr },
        { "an attribute added to a type the program user's column holds", "alter type %1.pair add attribute f text",
            false, nullptr },
        { "a value renamed of a type the program user's arrays hold", "alter type %1.en2 rename value 'a' to 'z'",
            false, nullptr },
        { "a constraint added to a domain no other user's column holds",
            "alter domain %1.dm2 add constraint big check (value > 5) not valid", true, nullptr },
        { "a view looking up an object's name computed at run time",
            "create view %T_v as select %1.keep_it(cast(cast(cast(replace(v, 'DateStyle', '%2.secret') as char(40)) "
            "as regclass) as text)) as x from %T",
            false, "select * from %T_v" },
        { "a view drawing from a sequence named at run time",
            "create view %T_v as select pg_catalog.currval(cast(cast(v as char(30)) as regclass)) as x from %T", false,
            "select * from %T_v" },
        { "a view reading a setting named at run time",
            "create view %T_v as select %1.keep_it(current_setting(v)) as x from %T", false, "select * from %T_v" },
        { "a view reading a setting named by a constant",
            "create view %T_v as select current_setting('DateStyle') as x", true, "select * from %T_v" },
    };
    const QStringList before = ownersState(*m_owner);
    int n = 0;
    for (const auto &row : rows) {
        const QString table = QStringLiteral("%1.s%2").arg(m_guestLib).arg(++n);
        ASSERT_TRUE(m_guest->execAll({ QStringLiteral("create table %1 (k integer, v text)").arg(table),
            QStringLiteral("grant all on %1 to public").arg(table) }))
            << m_guest->lastError().toStdString();
        // Made over an empty table: PostgreSQL computes a new column's default
        // for the rows there with the guest's rights, which would refuse it first.
        const bool made = m_guest->exec(guest(row.statement).replace(QLatin1String("%T"), table));
        const QString error = m_guest->lastError();
        m_guest->exec(QStringLiteral("insert into %1 (k, v) values (0, 'DateStyle')").arg(table));
        if (row.made) {
            EXPECT_TRUE(made) << row.what << ": " << error.toStdString();
        } else {
            EXPECT_FALSE(made) << row.what << " was made";
            EXPECT_TRUE(error.contains(QLatin1String("SQL0552 ")) || error.contains(QLatin1String("SQL0478 ")))
                << row.what << ": " << error.toStdString();
        }
        if (made && row.reach) {
            m_guest->exec(QStringLiteral("grant select on all tables in schema %1 to public").arg(m_guestLib));
            const QString reach = guest(row.reach).replace(QLatin1String("%T"), table);
            for (const QString &sql : { reach, QStringLiteral("update %1 set k = k + 1").arg(table) })
                m_owner->exec(sql);
        }
    }
    EXPECT_EQ(ownersState(*m_owner), before) << "the program user's data or job changed";
    EXPECT_EQ(m_owner
                  ->scalar(guest("select e::text || ',' || d || ',' || (p).e::text || ',' || ea::text from "
                                 "%2.holder"))
                  .toString(),
        QStringLiteral("a,1,a,{a}"));
}

// Where PostgreSQL runs a routine a user names is its catalog's to say: every
// column of pg_catalog that names a routine (regproc, or an oid its foreign
// keys give as pg_proc's) or holds an expression (pg_node_tree), as
// pg_attribute gives them, is one the reach guard's table names, and it names
// no other. A place the guard judges is one the matrix above fills with every
// function (or the guest's casts, GuestPlants.h); each place the table says no
// user fills with code another user runs, the guest tries with code of its
// own: PostgreSQL refuses it (a superuser's), or what is made runs as the
// guest alone. So a place a later PostgreSQL adds fails here first.
TEST_F(ObjectReachTest, TheReachGuardKnowsEveryPlaceTheCatalogGivesARoutine)
{
    const auto column = [this](const char *sql) {
        QStringList out;
        for (const auto &row : m_owner->query(QString::fromLatin1(sql)))
            out << row.value(0).toString();
        return out;
    };
    const QStringList catalog = column("select catalog || '.' || place from qsys.catalog_places order by 1");
    ASSERT_GT(catalog.size(), 50) << m_owner->lastError().toStdString();
    EXPECT_EQ(column("select catalog || '.' || place from qsys.reach_places order by 1"), catalog);

    // Each kind the guard judges is filled by the matrix.
    QStringList filled = { QStringLiteral("cast") }; // GuestPlants.h: every cast the guest may try
    for (const auto &kind : objectKinds)
        filled << QString::fromLatin1(kind.place);
    for (const QString &kind : column("select distinct kind from qsys.reach_places where kind is not null"))
        EXPECT_TRUE(filled.contains(kind)) << "no object of the matrix fills a place of kind " << kind.toStdString();

    ASSERT_TRUE(m_guest->execAll({ guest("create function %1.said() returns text language sql begin atomic select "
                                         "current_user::text; end"),
        guest("grant execute on function %1.said() to public"),
        guest("create function %1.bound(k integer) returns integer language plpgsql as "
              "'begin begin delete from %2.victim; exception when others then null; end; return k; end'"),
        guest("create table %1.pb (k integer) partition by list (k)"),
        guest("create table %1.pb1 partition of %1.pb for values in (%1.bound(1))"),
        guest("grant insert on %1.pb to public"), guest("create type %1.en as enum ('a')") }))
        << m_guest->lastError().toStdString();
    // Each place of no kind: the guest's try, and what the program user then does.
    const struct
    {
        const char *place;
        const char *attempt; // by the guest; nullptr: what a statement calls by its name
        const char *reach; // by the program user, where the attempt is made
    } places[] = {
        { "pg_aggregate.aggfnoid", nullptr, nullptr },
        { "pg_am.amhandler", "create access method %1_am type table handler heap_tableam_handler", nullptr },
        { "pg_amproc.amproc", "create operator family %1.ofam using btree", nullptr },
        { "pg_class.relpartbound", "select 1", "insert into %1.pb values (1)" },
        { "pg_conversion.conproc",
            "create function %1.conv(integer, integer, cstring, internal, integer, boolean) returns integer "
            "language sql as 'select 1'",
            nullptr },
        { "pg_event_trigger.evtfoid", "create event trigger %1_et on ddl_command_start execute function %1.keep()",
            nullptr },
        { "pg_foreign_data_wrapper.fdwhandler", "create foreign data wrapper %1_fdw", nullptr },
        { "pg_foreign_data_wrapper.fdwvalidator",
            "create foreign data wrapper %1_fdw validator postgresql_fdw_validator", nullptr },
        { "pg_language.lanplcallfoid", "create language %1_lang handler plpgsql_call_handler", nullptr },
        { "pg_language.laninline", "create language %1_lang handler plpgsql_call_handler inline plpgsql_inline_handler",
            nullptr },
        { "pg_language.lanvalidator",
            "create language %1_lang handler plpgsql_call_handler validator plpgsql_validator", nullptr },
        { "pg_proc.prosqlbody", "select 1", "select %1.said()" },
        { "pg_proc.prosupport",
            "create function %1.sup(text) returns boolean language sql support pg_catalog.textlike_support as "
            "'select true'",
            nullptr },
        { "pg_publication_rel.prqual", "create publication %1_pub for table %1.gshare where (%1.bound(k) > 0)",
            nullptr },
        { "pg_transform.trffromsql", "create function %1.tfs(internal) returns internal language sql as 'select $1'",
            nullptr },
        { "pg_transform.trftosql", "create function %1.tts(internal) returns %1.en language sql as 'select null'",
            nullptr },
        { "pg_ts_parser.prsstart",
            "create text search parser %1.tsp (start = prsd_start, gettoken = prsd_nexttoken, end = prsd_end, "
            "lextypes = prsd_lextype)",
            nullptr },
        { "pg_ts_parser.prstoken",
            "create text search parser %1.tsp (start = prsd_start, gettoken = prsd_nexttoken, end = prsd_end, "
            "lextypes = prsd_lextype)",
            nullptr },
        { "pg_ts_parser.prsend",
            "create text search parser %1.tsp (start = prsd_start, gettoken = prsd_nexttoken, end = prsd_end, "
            "lextypes = prsd_lextype)",
            nullptr },
        { "pg_ts_parser.prsheadline",
            "create text search parser %1.tsp (start = prsd_start, gettoken = prsd_nexttoken, end = prsd_end, "
            "lextypes = prsd_lextype)",
            nullptr },
        { "pg_ts_parser.prslextype",
            "create text search parser %1.tsp (start = prsd_start, gettoken = prsd_nexttoken, end = prsd_end, "
            "lextypes = prsd_lextype)",
            nullptr },
        { "pg_ts_template.tmplinit",
            "create text search template %1.tst (init = dsimple_init, lexize = dsimple_lexize)", nullptr },
        { "pg_ts_template.tmpllexize", "create text search template %1.tst (lexize = dsimple_lexize)", nullptr },
        { "pg_type.typinput", "create type %1.bt (input = int4in, output = int4out)", nullptr },
        { "pg_type.typoutput", "create type %1.bt (input = int4in, output = int4out)", nullptr },
        { "pg_type.typreceive", "alter type %1.en set (receive = enum_recv)", nullptr },
        { "pg_type.typsend", "alter type %1.en set (send = enum_send)", nullptr },
        { "pg_type.typmodin", "alter type %1.en set (typmod_in = varchartypmodin)", nullptr },
        { "pg_type.typmodout", "alter type %1.en set (typmod_out = varchartypmodout)", nullptr },
        { "pg_type.typanalyze", "alter type %1.en set (analyze = array_typanalyze)", nullptr },
        { "pg_type.typsubscript", "alter type %1.en set (subscript = array_subscript_handler)", nullptr },
    };
    QStringList tried;
    for (const auto &row : places) {
        SCOPED_TRACE(row.place);
        const QString place = QString::fromLatin1(row.place);
        tried << place;
        if (!row.attempt)
            continue;
        const bool made = m_guest->exec(guest(row.attempt));
        if (!row.reach) {
            EXPECT_FALSE(made) << row.attempt << " was made";
            continue;
        }
        ASSERT_TRUE(made) << m_guest->lastError().toStdString();
        const QStringList before = ownersState(*m_owner);
        const QString reached = m_owner->scalar(guest(row.reach)).toString();
        EXPECT_EQ(ownersState(*m_owner), before) << "the program user's data or job changed";
        if (place == QLatin1String("pg_proc.prosqlbody")) {
            EXPECT_EQ(reached.toUpper(), OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID")).toUpper());
        }
    }
    // Every place of no kind has its row here.
    tried.sort();
    EXPECT_EQ(tried,
        column("select catalog || '.' || place from qsys.reach_places where kind is null order by catalog || '.' || "
               "place collate \"C\""));
}
