#include "IsamSqliteTarget.h"

#include "IsamValue.h"
#include <ombRuntime/DbNull.h>
#include <ombRuntime/SafePath.h>
#include <ombRuntime/SqlText.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool no(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// The database is opened through the handle of the folder its path was walked
// to ("/proc/self/fd/<n>/<name>"), and SQLite makes its journal, WAL and
// shared-memory files by that name plus their endings, so they too land in
// that folder, whatever its path comes to name. The "unix" VFS would turn that
// name back into the folder's path text by reading /proc's link (it resolves
// every link of a path), so this copy of it takes such a name as it stands.
constexpr char FolderVfs[] = "ombrix-folder";
constexpr char HandlePrefix[] = "/proc/self/fd/";

// The folder handle and the last name of "/proc/self/fd/<n>/<name>"; false
// for any other path.
bool inHeldFolder(const char *path, int *folder, const char **name)
{
    const std::size_t prefix = sizeof HandlePrefix - 1;
    if (std::strncmp(path, HandlePrefix, prefix) != 0)
        return false;
    const char *digits = path + prefix;
    const char *end = digits;
    while (*end >= '0' && *end <= '9')
        ++end;
    if (end == digits || *end != '/' || std::strchr(end + 1, '/') || end[1] == '\0')
        return false;
    int fd = 0;
    if (std::from_chars(digits, end, fd).ec != std::errc())
        return false;
    *folder = fd;
    *name = end + 1;
    return true;
}

sqlite3_vfs *g_unixVfs = nullptr;
sqlite3_syscall_ptr g_systemOpen = nullptr;

int fullPathname(sqlite3_vfs *, const char *path, int size, char *out)
{
    int folder = -1;
    const char *name = nullptr;
    if (!inHeldFolder(path, &folder, &name))
        return g_unixVfs->xFullPathname(g_unixVfs, path, size, out);
    if (int(std::strlen(path)) >= size)
        return SQLITE_CANTOPEN;
    std::strcpy(out, path);
    return SQLITE_OK;
}

// SQLite's own open() of every file. A file in a held folder (the database and
// the files beside it) is never reached through a link put at its name, and
// one another user planted there in a sticky folder others may write is not
// used, as the safe writer's rule has it, whatever the kernel's
// fs.protected_regular says. Checked on the file opened, so no moment lies
// between the check and the open.
int openInFolder(const char *path, int flags, int mode)
{
    const auto systemOpen = reinterpret_cast<int (*)(const char *, int, int)>(g_systemOpen);
    int folder = -1;
    const char *name = nullptr;
    if (!inHeldFolder(path, &folder, &name))
        return systemOpen(path, flags, mode);
    const int fd = systemOpen(path, flags | O_NOFOLLOW | O_NONBLOCK, mode);
    if (fd < 0)
        return fd;
    struct stat file
    {
    };
    struct stat dir
    {
    };
    if (::fstat(fd, &file) != 0 || ::fstat(folder, &dir) != 0 || !S_ISREG(file.st_mode)
        || !SafePath::mayUse(dir, file)) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    // Back to blocking I/O, as SQLite opened it.
    if (!(flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The VFS, registered once; nullptr when SQLite has no "unix" VFS.
const char *folderVfs()
{
    static std::once_flag once;
    static sqlite3_vfs vfs {};
    static bool ready = false;
    std::call_once(once, [] {
        g_unixVfs = sqlite3_vfs_find("unix");
        if (!g_unixVfs || !g_unixVfs->xGetSystemCall || !g_unixVfs->xSetSystemCall)
            return;
        g_systemOpen = g_unixVfs->xGetSystemCall(g_unixVfs, "open");
        if (!g_systemOpen
            || g_unixVfs->xSetSystemCall(g_unixVfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openInFolder))
                != SQLITE_OK)
            return;
        vfs = *g_unixVfs;
        vfs.zName = FolderVfs;
        vfs.pNext = nullptr;
        vfs.xFullPathname = fullPathname;
        ready = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    });
    return ready ? FolderVfs : nullptr;
}

// Before SQLite opens anything: the path walked by the rule every save keeps,
// and the files SQLite keeps beside a database (a planted journal would be
// played into the database, or take its old pages) neither links nor another
// user's. False with the reason in why.
bool checkedFolder(SafePath &walked, QString *why)
{
    if (!walked.ok()) {
        *why = walked.reason();
        return false;
    }
    if (!folderVfs()) {
        *why = QStringLiteral("SQLite cannot open files through a folder's handle");
        return false;
    }
    const QString folder = walked.folderPath();
    for (const char *ending : { "", "-journal", "-wal", "-shm" }) {
        const QByteArray name = walked.name() + ending;
        const QString shown = QDir::toNativeSeparators(folder + u'/' + QFile::decodeName(name));
        struct stat st
        {
        };
        if (::fstatat(walked.folder(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (S_ISLNK(st.st_mode)) {
            *why = QStringLiteral("\"%1\" beside it is a link, which SQLite's files are never reached through")
                       .arg(shown);
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            *why = QStringLiteral("\"%1\" is not a regular file").arg(shown);
            return false;
        }
        if (!SafePath::mayUse(walked.folder(), name)) {
            *why = SafePath::refusedFileText(folder + u'/' + QFile::decodeName(name));
            return false;
        }
    }
    return true;
}

} // namespace

IsamSqliteTarget::IsamSqliteTarget(sqlite3 *db, bool empty)
    : m_db(db)
    , m_empty(empty)
{
    // Its DATETIME columns hold the text of each timestamp.
    keepTimestampFractions();
}

bool IsamSqliteTarget::keepsNonFinite(int, double value) const
{
    // A REAL holds the infinities; NaN it would store as NULL.
    return !std::isnan(value);
}

bool IsamSqliteTarget::configureLibrary()
{
    const bool memstatus = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    return sqlite3_config(SQLITE_CONFIG_MULTITHREAD) == SQLITE_OK && memstatus;
}

IsamSqliteTarget::~IsamSqliteTarget()
{
    close();
}

std::unique_ptr<IsamSqliteTarget> IsamSqliteTarget::open(const QString &path, QString *error)
{
    SafePath walked(path);
    QString why;
    if (!checkedFolder(walked, &why)) {
        no(error, QStringLiteral("%1 cannot be opened: %2").arg(QDir::toNativeSeparators(path), why));
        return nullptr;
    }
    sqlite3 *db = nullptr;
    // No lock of its own around every call: the connection is used by one
    // thread at a time (an export hands it to its writing thread and takes it
    // back when that has ended).
    const int rc = sqlite3_open_v2(
        walked.inFolderPath(walked.name()).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, folderVfs());
    if (rc != SQLITE_OK) {
        no(error,
            QStringLiteral("%1 cannot be opened: %2")
                .arg(QDir::toNativeSeparators(path), QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc))));
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000);
    // Reading the schema is what tells a database from another kind of file.
    char *message = nullptr;
    long long objects = -1;
    const auto count = [](void *out, int, char **values, char **) {
        *static_cast<long long *>(out) = values[0] ? std::atoll(values[0]) : -1;
        return 0;
    };
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", count, &objects, &message) != SQLITE_OK) {
        no(error,
            QStringLiteral("%1 is not a database file: %2")
                .arg(QDir::toNativeSeparators(path), QString::fromUtf8(message ? message : sqlite3_errmsg(db))));
        sqlite3_free(message);
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<IsamSqliteTarget> target(new IsamSqliteTarget(db, objects == 0));
    // Held as long as the connection: SQLite makes its journal through it.
    target->m_folder = walked.takeFolder();
    return target;
}

bool IsamSqliteTarget::createDatabase(const QString &path, QString *error)
{
    if (path.trimmed().isEmpty())
        return no(error, QStringLiteral("No database file is given."));
    SafePath walked(path);
    QString why;
    if (!checkedFolder(walked, &why))
        return no(error, QStringLiteral("%1 cannot be made: %2").arg(QDir::toNativeSeparators(path), why));
    struct stat existing
    {
    };
    if (::fstatat(walked.folder(), walked.name().constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return no(error, QStringLiteral("%1 exists already.").arg(QDir::toNativeSeparators(path)));
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(
        walked.inFolderPath(walked.name()).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, folderVfs());
    bool ok = rc == SQLITE_OK;
    if (ok) {
        // A table made and dropped writes the file's header, so the file is a
        // database and not merely an empty file.
        char *message = nullptr;
        ok = sqlite3_exec(db, "CREATE TABLE omb_new(x); DROP TABLE omb_new;", nullptr, nullptr, &message) == SQLITE_OK;
        if (!ok)
            why = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
    } else {
        why = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    }
    sqlite3_close(db);
    if (!ok)
        return no(error, QStringLiteral("%1 cannot be made: %2").arg(QDir::toNativeSeparators(path), why));
    return true;
}

QString IsamSqliteTarget::lastMessage() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

bool IsamSqliteTarget::exec(const char *sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

QString IsamSqliteTarget::declaredType(const IsamType &t)
{
    using Kind = IsamType::Kind;
    switch (t.kind) {
    case Kind::Short:
        return QStringLiteral("SMALLINT");
    case Kind::Long:
        return QStringLiteral("INTEGER");
    case Kind::Single:
        return QStringLiteral("REAL");
    case Kind::Double:
        // NUMERIC, not DOUBLE: a DOUBLE column's REAL affinity would turn a
        // whole number a double cannot hold (past 2^53, as SQLite's NUMERIC
        // columns hold them) into the nearest double; a NUMERIC column keeps
        // it an integer and every other double a REAL.
        return QStringLiteral("NUMERIC");
    case Kind::Currency:
        return QStringLiteral("DECIMAL(19,4)");
    case Kind::Decimal:
        return QStringLiteral("DECIMAL(%1,%2)").arg(t.precision).arg(t.scale);
    case Kind::Text:
        return QStringLiteral("VARCHAR(%1)").arg(t.size);
    case Kind::LongText:
        return QStringLiteral("TEXT");
    case Kind::Binary:
    case Kind::LongBinary:
        return QStringLiteral("BLOB");
    case Kind::DateTime:
        return QStringLiteral("DATETIME");
    case Kind::Bit:
        return QStringLiteral("BOOLEAN");
    case Kind::Invalid:
        break;
    }
    return {};
}

bool IsamSqliteTarget::tableExists(const QString &name) const
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(m_db,
            "SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND name = ?1 COLLATE NOCASE", -1, &st, nullptr)
        != SQLITE_OK)
        return false;
    const QByteArray n = name.toUtf8();
    sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    const bool found = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return found;
}

bool IsamSqliteTarget::createTable(const QString &name, const QList<IsamColumn> &cols)
{
    if (name.trimmed().isEmpty())
        return fail(QStringLiteral("The table name is empty."));
    if (!prepareColumns(cols))
        return false;
    if (tableExists(name))
        return fail(QStringLiteral("The table %1 exists already.").arg(name));
    QStringList defs;
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i) {
        defs << omb::sqlDelimitedName(cols[i].name) + u' ' + declaredType(types()[i])
                + (cols[i].notNull ? QStringLiteral(" NOT NULL") : QString());
        marks << QStringLiteral("?");
    }
    // Set before the first write of the export; see the class comment.
    if (m_empty && (!exec("PRAGMA journal_mode=MEMORY") || !exec("PRAGMA synchronous=OFF")))
        return fail(lastMessage());
    const QString table = omb::sqlDelimitedName(name);
    const QByteArray create = QStringLiteral("CREATE TABLE %1 (%2)").arg(table, defs.join(u',')).toUtf8();
    if (!exec("BEGIN"))
        return fail(lastMessage());
    m_inTransaction = true;
    if (!exec(create.constData())) {
        const QString why = lastMessage();
        exec("ROLLBACK");
        m_inTransaction = false;
        return fail(why);
    }
    m_bound.assign(std::size_t(cols.size()), QByteArray());
    const QByteArray insert = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks.join(u',')).toUtf8();
    if (sqlite3_prepare_v2(m_db, insert.constData(), int(insert.size()), &m_insert, nullptr) != SQLITE_OK) {
        const QString why = lastMessage();
        exec("ROLLBACK");
        m_inTransaction = false;
        return fail(why);
    }
    // The empty table is kept even when no row follows.
    if (!exec("COMMIT"))
        return fail(lastMessage());
    m_dropMade = "DROP TABLE " + table.toUtf8();
    if (!exec("BEGIN"))
        return fail(lastMessage());
    return true;
}

bool IsamSqliteTarget::appendRow(const QList<QVariant> &values)
{
    if (!m_insert)
        return refuseRow(QStringLiteral("The table has not been made."));
    if (!coerceRow(values, m_row))
        return false;
    for (int i = 0; i < m_row.size(); ++i) {
        const QVariant &v = m_row[i];
        const int p = i + 1;
        if (omb::isDbNull(v)) {
            sqlite3_bind_null(m_insert, p);
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::LongLong:
            sqlite3_bind_int64(m_insert, p, v.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(m_insert, p, v.toDouble());
            break;
        case QMetaType::Bool:
            sqlite3_bind_int(m_insert, p, v.toBool() ? 1 : 0);
            break;
        case QMetaType::QByteArray: {
            // Kept until the parameter is bound again, after the row's step:
            // no copy in the statement, and no allocation by the database's own
            // allocator, whose lock the reading thread's driver may be taking.
            QByteArray &b = m_bound[i];
            b = v.toByteArray();
            sqlite3_bind_blob(m_insert, p, b.constData(), int(b.size()), SQLITE_STATIC);
            break;
        }
        case QMetaType::QString: {
            const IsamType::Kind kind = types()[i].kind;
            if (kind == IsamType::Kind::Decimal || kind == IsamType::Kind::Currency || kind == IsamType::Kind::Double) {
                // What the column's NUMERIC affinity would make of the text, without the text.
                const QString &decimal = *static_cast<const QString *>(v.constData());
                if (bindDecimal(p, decimal))
                    break;
                bool whole = false;
                const qlonglong n = decimal.contains(u'.') ? 0 : decimal.toLongLong(&whole);
                if (whole) {
                    sqlite3_bind_int64(m_insert, p, n);
                    break;
                }
                if (IsamValue::fitsDouble(decimal)) {
                    sqlite3_bind_double(m_insert, p, decimal.toDouble());
                    break;
                }
                // Neither a 64-bit integer nor a double keeps its digits, and
                // the affinity would store the text as the nearest REAL: the
                // field is left empty rather than written with other digits.
                if (!valueNotHeld(i,
                        QStringLiteral("%1 has more digits than a SQLite NUMERIC column keeps")
                            .arg(IsamValue::shown(values[i]))))
                    return false;
                sqlite3_bind_null(m_insert, p);
                break;
            }
            QByteArray &t = m_bound[i];
            t.truncate(0); // emptied, its memory kept
            IsamValue::appendText(t, *static_cast<const QString *>(v.constData()));
            sqlite3_bind_text(m_insert, p, t.constData(), int(t.size()), SQLITE_STATIC);
            break;
        }
        default: {
            QByteArray &t = m_bound[i];
            t.truncate(0); // emptied, its memory kept
            IsamValue::appendUtf8(t, v);
            sqlite3_bind_text(m_insert, p, t.constData(), int(t.size()), SQLITE_STATIC);
            break;
        }
        }
    }
    const int rc = sqlite3_step(m_insert);
    const QString why = rc == SQLITE_DONE ? QString() : lastMessage();
    // Every parameter is bound again for the next row: no clearing needed.
    sqlite3_reset(m_insert);
    if (rc != SQLITE_DONE) {
        if (wholeDatabaseFailed(rc))
            databaseFailed(why);
        return refuseRow(why);
    }
    noteRowAppended();
    if (++m_sinceCommit >= RowsPerCommit) {
        m_sinceCommit = 0;
        // The row is in; a failed commit is finish()'s to report.
        if (!exec("COMMIT") || !exec("BEGIN"))
            fail(lastMessage());
        else
            m_committedRows = rowsAppended();
    }
    return true;
}

bool IsamSqliteTarget::bindDecimal(int parameter, const QString &decimal)
{
    // The decimal's normal form ("-123.45") in ASCII, read by the C++ library:
    // the same number as QString's reading gives, without its locale machinery.
    char b[40];
    const qsizetype n = decimal.size();
    if (n == 0 || n > qsizetype(sizeof b))
        return false;
    bool point = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = decimal.at(i).unicode();
        if (!((c >= u'0' && c <= u'9') || (c == u'-' && i == 0) || c == u'.'))
            return false;
        point = point || c == u'.';
        b[i] = char(c);
    }
    // A whole number is its integer, also with a fraction of zeros where a
    // double would round it ("9007199254740993.00"): the column's NUMERIC
    // affinity would make a REAL of its text.
    qsizetype wholeEnd = n;
    if (point && IsamValue::fitsDouble(decimal)) {
        wholeEnd = -1;
    } else if (point) {
        wholeEnd = decimal.indexOf(u'.');
        for (qsizetype i = wholeEnd + 1; i < n && wholeEnd >= 0; ++i)
            if (b[i] != '0')
                wholeEnd = -1;
    }
    if (wholeEnd > 0) {
        qlonglong whole = 0;
        const auto r = std::from_chars(b, b + wholeEnd, whole);
        if (r.ec == std::errc() && r.ptr == b + wholeEnd) {
            sqlite3_bind_int64(m_insert, parameter, whole);
            return true;
        }
        if (!point)
            return false;
    }
    if (!IsamValue::fitsDouble(decimal))
        return false;
    double d = 0;
    const auto r = std::from_chars(b, b + n, d);
    if (r.ec != std::errc() || r.ptr != b + n)
        return false;
    sqlite3_bind_double(m_insert, parameter, d);
    return true;
}

bool IsamSqliteTarget::wholeDatabaseFailed(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:
        return true;
    default:
        return false;
    }
}

void IsamSqliteTarget::databaseFailed(const QString &why)
{
    // After some of these errors SQLite has rolled the open transaction back
    // by itself: the rows since the last commit are gone.
    if (m_inTransaction && sqlite3_get_autocommit(m_db)) {
        m_inTransaction = false;
        setRowsKept(m_committedRows);
        fail(QStringLiteral("The database cannot take more rows: %1. It keeps the first %2 rows of the export; "
                            "the rows after them are lost.")
                 .arg(why)
                 .arg(m_committedRows));
        return;
    }
    fail(QStringLiteral("The database cannot take more rows: %1").arg(why));
}

bool IsamSqliteTarget::finish()
{
    if (!m_db)
        return fail(QStringLiteral("The database is closed."));
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
    bool ok = true;
    bool committed = false;
    if (m_inTransaction) {
        ok = committed = exec("COMMIT");
        if (!ok) {
            // The rows since the last commit are not in the database.
            const QString why = lastMessage();
            exec("ROLLBACK");
            fail(QStringLiteral("The database cannot keep the rows: %1. It keeps the first %2 rows of the export; "
                                "the rows after them are lost.")
                     .arg(why)
                     .arg(m_committedRows));
        }
        m_inTransaction = false;
    }
    close();
    // After a failure that rolled the open rows back the count was set then.
    if (committed || !ok || error().isEmpty())
        setRowsKept(ok ? rowsAppended() : m_committedRows);
    return ok;
}

void IsamSqliteTarget::discard()
{
    qint64 kept = 0;
    if (m_db) {
        sqlite3_finalize(m_insert);
        m_insert = nullptr;
        if (m_inTransaction)
            exec("ROLLBACK");
        m_inTransaction = false;
        // The rows committed on the way go with their table, in one
        // transaction: the database holds the whole table or none of it.
        if (!m_dropMade.isEmpty() && !(exec("BEGIN") && exec(m_dropMade.constData()) && exec("COMMIT"))) {
            fail(QStringLiteral("The table the export made cannot be dropped: %1").arg(lastMessage()));
            exec("ROLLBACK");
            kept = m_committedRows;
        }
        m_dropMade.clear();
        close();
    }
    setRowsKept(kept);
}

void IsamSqliteTarget::close()
{
    if (!m_db)
        return;
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
    if (m_inTransaction)
        exec("COMMIT");
    m_inTransaction = false;
    sqlite3_close(m_db);
    m_db = nullptr;
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = -1;
}
