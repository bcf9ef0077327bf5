"""What the host stand-in's benchmarks share: a host instance's env file (as
devhost/start writes it) and its front end's process, a process's processor
time from /proc, and just enough of the ODBC API (through unixODBC) to send
statements as the program does."""
import ctypes
import os
import shlex
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
DEVHOST = os.path.join(REPO, "devhost")
TICK = os.sysconf("SC_CLK_TCK")
SQL_NTS = -3


def env_paths(given):
    """The env files named on the command line, or $OMBRIX_HOST_DIR's."""
    return given or [os.path.join(os.environ.get("OMBRIX_HOST_DIR", "/tmp/ombrix-devhost"), "env")]


def read_env(path):
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = shlex.split(line)
            if words and words[0] == "export":
                for word in words[1:]:
                    name, _, value = word.partition("=")
                    values[name] = value
    return values


def front_end_pid(env_path, required=True):
    """The process of the instance's dialect front end, which devhost/start
    records beside the env file; None when it is not recorded and not
    required."""
    try:
        with open(os.path.join(os.path.dirname(env_path), "dialect.pid"), encoding="ascii") as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        if required:
            raise
        return None


def proc_stat(pid):
    """utime, stime, cutime, cstime and the parent of a process, in ticks."""
    try:
        with open("/proc/%d/stat" % pid, encoding="ascii") as f:
            text = f.read()
        fields = text[text.rindex(")") + 2:].split()
        return [int(fields[i]) for i in (11, 12, 13, 14)], int(fields[1])
    except (OSError, ValueError, IndexError):
        return None


def cpu_ticks(pid):
    """A process's own processor time (user and system), in ticks; 0 when
    there is no such process."""
    st = proc_stat(pid) if pid else None
    return st[0][0] + st[0][1] if st else 0


def cpu_ns(pid):
    """A process's own processor time in nanoseconds, from the scheduler's
    account (/proc/PID/schedstat), finer than the clock ticks of /proc/PID/stat:
    a statement of a few tens of milliseconds is a few ticks; 0 when there is
    no such process."""
    try:
        with open("/proc/%d/schedstat" % pid, encoding="ascii") as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError, TypeError):
        return 0


def postmaster_pid(env):
    """The server's postmaster, from the pid file of its data folder."""
    for folder in (env.get("OMBRIX_HOST_DIR", ""), os.path.dirname(env.get("OMBRIX_HOST_SOCK", ""))):
        path = os.path.join(folder, "data", "postmaster.pid")
        try:
            with open(path, encoding="ascii") as f:
                return int(f.readline())
        except (OSError, ValueError):
            continue
    return None


def cluster_ticks(postmaster):
    """The processor time of a cluster: the postmaster's own and that of the
    children it has reaped (parallel workers that ended), and of its living
    children (the job, the background processes)."""
    own = proc_stat(postmaster)
    total = sum(own[0]) if own else 0
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            st = proc_stat(int(entry))
            if st and st[1] == postmaster:
                total += st[0][0] + st[0][1]
    return total


def connection_text(env):
    return ("Driver=PostgreSQL Unicode;Servername=127.0.0.1;Port=%s;Database=%s;UseDeclareFetch=1;Fetch=1000;"
            "UID=%s;PWD=%s" % (env["OMBRIX_HOST_PORT"], env["OMBRIX_HOST_DB"], env["OMBRIX_HOST_UID"],
                               env["OMBRIX_HOST_PWD"]))


class Odbc:
    """Just enough of the ODBC API, through unixODBC."""

    def __init__(self):
        self.lib = ctypes.CDLL("libodbc.so.2")
        self.env = ctypes.c_void_p()
        self.lib.SQLAllocHandle(1, None, ctypes.byref(self.env))
        self.lib.SQLSetEnvAttr(self.env, 200, ctypes.c_void_p(3), 0)

    def connect(self, text, autocommit):
        dbc = ctypes.c_void_p()
        self.lib.SQLAllocHandle(2, self.env, ctypes.byref(dbc))
        rc = self.lib.SQLDriverConnect(dbc, None, text.encode(), SQL_NTS, None, 0, None, 0)
        if rc not in (0, 1):
            sys.exit("%s: cannot connect: %s" % (os.path.splitext(os.path.basename(sys.argv[0]))[0],
                                                 text.split(";PWD=")[0]))
        self.lib.SQLSetConnectAttr(dbc, 102, ctypes.c_void_p(1 if autocommit else 0), -5)
        return dbc

    def run(self, dbc, sql, value=None):
        stmt = ctypes.c_void_p()
        self.lib.SQLAllocHandle(3, dbc, ctypes.byref(stmt))
        if value is None:
            rc = self.lib.SQLExecDirect(stmt, sql.encode(), SQL_NTS)
        else:
            bound = ctypes.c_int(value)
            self.lib.SQLPrepare(stmt, sql.encode(), SQL_NTS)
            self.lib.SQLBindParameter(stmt, 1, 1, 4, 4, 0, 0, ctypes.byref(bound), 0, None)
            rc = self.lib.SQLExecute(stmt)
        while rc in (0, 1):
            rc = self.lib.SQLFetch(stmt)
        self.lib.SQLFreeHandle(3, stmt)
        return rc == 100

    def commit(self, dbc):
        self.lib.SQLEndTran(2, dbc, 0)

    def close(self, dbc):
        self.lib.SQLEndTran(2, dbc, 1)
        self.lib.SQLDisconnect(dbc)
        self.lib.SQLFreeHandle(2, dbc)

    def counter_table(self, text, schema):
        """A fresh `schema` holding T (ID, N) with the row (1, 0), made over
        a connection of its own; the statement that failed, or None."""
        dbc = self.connect(text, True)
        try:
            self.run(dbc, "DROP SCHEMA IF EXISTS %s CASCADE" % schema)
            for sql in ("CREATE SCHEMA %s" % schema, "CREATE TABLE %s.T (ID INTEGER PRIMARY KEY, N INTEGER)" % schema,
                        "INSERT INTO %s.T VALUES (1, 0)" % schema):
                if not self.run(dbc, sql):
                    return sql
            return None
        finally:
            self.close(dbc)


def psql_command(env, user):
    """psql to the instance's server past its front end (over the socket, as
    devhost/README.md reaches it) as `user`: rows unaligned, fields split by |."""
    return ["psql", "-X", "-q", "-A", "-t", "-F", "|", "-h", env["OMBRIX_HOST_SOCK"], "-p", env["OMBRIX_HOST_PGPORT"],
            "-U", user, "-d", env["OMBRIX_HOST_DB"]]


def qsys_function_ms(env):
    """The time (ms) the server has counted so far in each of the stand-in's
    qsys functions (track_functions), by name, read as its superuser."""
    out = subprocess.run(psql_command(env, "postgres") + ["-c", "SELECT funcname, total_time FROM pg_stat_user_functions "
                                                          "WHERE schemaname = 'qsys'"],
                         capture_output=True, text=True, check=True).stdout
    return {name: float(ms) for name, ms in (line.split("|") for line in out.split())}
