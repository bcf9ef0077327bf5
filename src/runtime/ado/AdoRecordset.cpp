/*
 * Implements an ADO-style recordset that keeps its rows in one of two places: an in-memory client
 * row store (m_store) or a forward-only server cursor (m_server) that fetches blocks of
 * m_cacheSize rows. Every Open variant resolves its source (a saved XML file, a table name, SQL
 * text or a command). Opens that run SQL go through openResult and openFromStatement, which build
 * m_fields from the cursor's columns and then either copy all rows into the store or keep the
 * cursor. m_pos indexes the current row in the store, or in the current server block. m_editMode
 * and m_edit buffer a row being edited or added until Update.
 */
#include <ombRuntime/AdoRecordset.h>

#include "AdoOdbc.h"
#include "AdoPersisted.h"
#include "AdoRowStore.h"
#include "AdoServerCursor.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/DbNull.h>

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

namespace {

// Source name attached to every ADO error raised from this file.
const QString kSource = QStringLiteral("ADODB.Recordset");

[[noreturn]] void raiseNoCurrent()
{
    AdoOdbc::raise(AdoErrorCode::adErrNoCurrentRecord,
        QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested "
                       "operation requires a current record."),
        kSource);
}

[[noreturn]] void raiseNotUpdatable()
{
    AdoOdbc::raise(AdoErrorCode::adErrFeatureNotAvailable,
        QStringLiteral("Current Recordset does not support updating. This may be a limitation of the "
                       "provider, or of the selected locktype."),
        kSource);
}

[[noreturn]] void raiseConversion(const QString &field)
{
    AdoOdbc::raise(AdoErrorCode::DB_E_ERRORSOCCURRED,
        QStringLiteral("Multiple-step operation generated errors. Check each status value. (field %1)").arg(field),
        kSource);
}

// A bare table name ("T", "LIB.T", "\"My T\"") rather than a statement.
bool looksLikeTableName(const QString &source)
{
    // Accepts one or more parts joined by '.' or '/', where each part is a run of word characters,
    // '$', '#' and '@', or a double-quoted name. "LIB/T" matches; "SELECT * FROM T" fails on '*'
    // and the spaces between words.
    static const QRegularExpression re(QStringLiteral(R"(^\s*([\w$#@]+|"[^"]+")(\s*[./]\s*([\w$#@]+|"[^"]+"))*\s*$)"));
    if (!re.match(source).hasMatch())
        return false;
    // Single keywords that fit the pattern are still statements, so "  commit " (trimmed and
    // upper-cased to "COMMIT") is not taken as a table.
    static const QStringList verbs = { QStringLiteral("COMMIT"), QStringLiteral("ROLLBACK"), QStringLiteral("VALUES") };
    return !verbs.contains(source.trimmed().toUpper());
}

// A value of the client rows as a field reads it: a kept AdoTimestamp (all
// the digits of its fraction) is its QDateTime or QTime.
QVariant plainValue(const QVariant &v)
{
    // Stored timestamps are unwrapped so that field readers always see a plain QDateTime or QTime.
    if (v.metaType() == QMetaType::fromType<AdoTimestamp>())
        return static_cast<const AdoTimestamp *>(v.constData())->value();
    return v;
}

// The value a typed field holds for what the caller gave it.
QVariant coerce(const AdoField &f, const QVariant &v)
{
    // Empty and DbNull values pass through unchanged, so any field type can hold them.
    if (!v.isValid() || omb::isDbNull(v))
        return v;
    const int t = f.Type();
    QVariant out;
    switch (t) {
    case adVariant:
    case adEmpty:
    case adIDispatch:
    case adIUnknown:
    case adPropVariant:
        return v;
    case adChar:
    case adVarChar:
    case adWChar:
    case adVarWChar:
    case adLongVarChar:
    case adLongVarWChar:
    case adBSTR:
        // A date-time written to a text field gets the fixed "yyyy-MM-dd HH:mm:ss" form, which
        // drops fractional seconds.
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return v.toString();
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        return v.toByteArray();
    case adDBDate:
        if (v.typeId() == QMetaType::QDate)
            return v;
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().date();
        // Each break falls through to the text parse below, with the value converted to a string
        // first.
        break;
    case adDBTime:
        if (v.typeId() == QMetaType::QTime)
            return v;
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().time();
        break;
    case adDate:
    case adDBTimeStamp:
        if (v.typeId() == QMetaType::QDateTime)
            return v;
        if (v.typeId() == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0));
        break;
    case adNumeric:
    case adDecimal:
    case adVarNumeric:
        // Numerics are held as text. A double becomes 17 significant digits, so 0.1 is stored as
        // "0.10000000000000001".
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            return QString::number(v.toDouble(), 'g', 17);
        // Non-string integers become plain decimal text, so 42 is stored as "42".
        if (v.canConvert<qlonglong>() && v.typeId() != QMetaType::QString)
            return QString::number(v.toLongLong());
        break;
    case adBoolean:
        if (v.typeId() == QMetaType::Bool)
            return v;
        if (v.typeId() != QMetaType::QString)
            return v.toBool();
        break;
    case adSingle:
        if (v.typeId() != QMetaType::QString)
            return QVariant(v.toFloat());
        break;
    case adDouble:
    case adCurrency:
        if (v.typeId() != QMetaType::QString)
            return QVariant(v.toDouble());
        break;
    case adBigInt:
    case adUnsignedInt:
    case adUnsignedBigInt:
        if (v.typeId() != QMetaType::QString) {
            bool ok = false;
            const qlonglong n = v.toLongLong(&ok);
            if (ok)
                return QVariant(n);
        }
        break;
    case adSmallInt:
    case adInteger:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
        if (v.typeId() != QMetaType::QString) {
            bool ok = false;
            const double d = v.toDouble(&ok);
            // The value must lie in the 32-bit range and is rounded to the nearest integer (2.5
            // becomes 3). An out-of-range value such as 3e9, or one that does not convert, raises
            // a conversion error instead of being parsed as text.
            if (ok && d >= -2147483648.0 && d <= 2147483647.0)
                return QVariant(int(qRound64(d)));
            raiseConversion(f.Name());
        }
        break;
    default:
        return v;
    }
    // Strings, and cases that broke out of the switch, are parsed for the field's type; a result
    // that cannot be delivered raises the multiple-step error naming the field.
    out = adoValueFromText(t, v.toString());
    if (isUndeliverable(out))
        raiseConversion(f.Name());
    return out;
}

} // namespace

AdoRecordset::AdoRecordset()
    : m_fields(this)
{
}

AdoRecordset::~AdoRecordset() = default;

int AdoRecordset::State() const
{
    return m_open ? adStateOpen : adStateClosed;
}

void AdoRecordset::checkOpen() const
{
    if (!m_open)
        AdoOdbc::raise(AdoErrorCode::adErrObjectClosed,
            QStringLiteral("Operation is not allowed when the object is closed."), kSource);
}

void AdoRecordset::checkClosed() const
{
    if (m_open)
        AdoOdbc::raise(AdoErrorCode::adErrObjectOpen,
            QStringLiteral("Operation is not allowed when the object is open."), kSource);
}

void AdoRecordset::checkCurrent() const
{
    checkOpen();
    // A row being added counts as current even though m_pos does not point to it.
    if (m_editMode == adEditAdd)
        return;
    if (Eof() || Bof())
        raiseNoCurrent();
}

void AdoRecordset::setCacheSize(long rows)
{
    // Only zero and negative sizes are rejected; the size can be changed while the recordset is
    // open.
    if (rows < 1)
        AdoOdbc::raise(AdoErrorCode::adErrInvalidArgument,
            QStringLiteral(
                "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another."),
            kSource);
    m_cacheSize = rows;
}

void AdoRecordset::setCursorLocation(int location)
{
    checkClosed();
    m_cursorLocation = location;
}

void AdoRecordset::setCursorType(int type)
{
    checkClosed();
    m_cursorType = type;
}

void AdoRecordset::setLockType(int type)
{
    checkClosed();
    m_lockType = type;
}

void AdoRecordset::setActiveConnection(const AdoConnectionPtr &connection)
{
    // A null connection detaches the recordset, but not while a live server cursor still needs it.
    // A non-null connection can be set only while closed.
    if (!connection) {
        if (m_server && m_server->isLive())
            AdoOdbc::raise(AdoErrorCode::adErrFeatureNotAvailable,
                QStringLiteral("Operation is not allowed in this context: a server-side cursor cannot be "
                               "disconnected."),
                kSource);
        m_connection.reset();
        return;
    }
    if (m_open)
        AdoOdbc::raise(AdoErrorCode::adErrObjectOpen,
            QStringLiteral("Operation is not allowed when the object is open."), kSource);
    m_connection = connection;
}

// Field definitions, connection, source, command and cursor settings survive, so the recordset can
// be reopened with them.
void AdoRecordset::clearAll()
{
    m_server.reset();
    m_following.reset();
    m_store.reset();
    m_open = false;
    m_pos = -1;
    m_editMode = adEditNone;
    m_edit.clear();
    m_table.clear();
}

void AdoRecordset::Close()
{
    checkOpen();
    clearAll();
}

void AdoRecordset::Open()
{
    checkClosed();
    // Fabricates an empty client recordset from fields appended beforehand; it needs at least one
    // field and forces a client-side, static, batch-optimistic cursor.
    if (m_fields.Count() == 0)
        AdoOdbc::raise(AdoErrorCode::adErrInvalidConnection,
            QStringLiteral("The connection cannot be used to perform this operation. It is either closed or "
                           "invalid in this context."),
            kSource);
    m_store = std::make_shared<AdoRowStore>();
    m_cursorLocation = adUseClient;
    m_cursorType = adOpenStatic;
    m_lockType = adLockBatchOptimistic;
    m_open = true;
    m_pos = 0;
}

void AdoRecordset::Open(
    const QString &source, const AdoConnectionPtr &connection, int cursorType, int lockType, int options)
{
    checkClosed();
    // Missing arguments fall back to the ActiveConnection and Source set earlier.
    const AdoConnectionPtr conn = connection ? connection : m_connection;
    const QString text = source.isEmpty() ? m_source : source;
    if (options == adCmdFile) {
        // A recordset saved as XML (Save), opened without a connection with
        // its fields and values.
        AdoPersisted saved = readPersistedXml(text);
        m_fields.clear();
        for (const AdoPersisted::Field &p : std::as_const(saved.fields)) {
            AdoField &f = m_fields.add(p.name, p.type, p.definedSize, p.attributes);
            f.m_precision = p.precision;
            f.m_numericScale = p.scale;
        }
        // Open() runs after the fields are defined because it refuses a recordset with no fields;
        // only then are the saved rows moved in.
        Open();
        m_store->rows = std::move(saved.rows);
        m_source = text;
        return;
    }
    if (!conn) {
        // With no connection and no source, the result is a fabricated empty recordset, which
        // still needs appended fields.
        if (text.isEmpty()) {
            Open();
            return;
        }
        AdoOdbc::raise(AdoErrorCode::adErrInvalidConnection,
            QStringLiteral("The connection cannot be used to perform this operation. It is either closed or "
                           "invalid in this context."),
            kSource);
    }
    // A source counts as a table when the options say so, or when they are unspecified and the
    // text looks like a name. For example, "Orders" becomes "SELECT * FROM " followed by the
    // connection's quoted name.
    const bool table = options == adCmdTable || options == adCmdTableDirect
        || ((options == adCmdUnspecified || options == adCmdUnknown) && looksLikeTableName(text));
    QString sql = text;
    QString tableName;
    if (table) {
        tableName = conn->quoteName(text.trimmed());
        sql = QStringLiteral("SELECT * FROM ") + tableName;
    }
    AdoCommandPtr cmd = AdoCommand::create();
    cmd->setActiveConnection(conn);
    cmd->setCommandText(sql);
    cmd->setCommandTimeout(conn->CommandTimeout());
    // The quoted table name is passed on so that a changeable open remembers it for inserting
    // added rows.
    openResult(text, conn, cursorType, lockType, cmd, tableName);
    m_command.reset(); // a recordset opened from text has no ActiveCommand in ADO
}

void AdoRecordset::Open(const AdoCommandPtr &command, int cursorType, int lockType)
{
    checkClosed();
    if (!command)
        AdoOdbc::raise(AdoErrorCode::adErrInvalidArgument, QStringLiteral("No command given."), kSource);
    openResult(command->CommandText(), command->ActiveConnection(), cursorType, lockType, command, QString());
}

void AdoRecordset::openResult(const QString &source, const AdoConnectionPtr &connection, int cursorType, int lockType,
    const AdoCommandPtr &command, const QString &table)
{
    // Unspecified cursor and lock types keep the values already set.
    if (cursorType != adOpenUnspecified)
        m_cursorType = cursorType;
    if (lockType != adLockUnspecified)
        m_lockType = lockType;
    // Rows can be written back only when the recordset was opened by table name and is not
    // read-only.
    const bool changeable = !table.isEmpty() && m_lockType != adLockReadOnly;
    // Rows are read into memory unless the cursor location is the server, the cursor is
    // forward-only and the recordset is not changeable; only that combination keeps a live server
    // cursor.
    const bool client = m_cursorLocation == adUseClient || m_cursorType != adOpenForwardOnly || changeable;
    // The command runs before any state is assigned, so if it raises, the source, connection and
    // command stay as they were.
    std::unique_ptr<AdoServerCursor> cursor = command->run(&m_recordsAffected, m_cursorType, m_lockType);
    m_source = source;
    m_connection = connection;
    m_command = command;
    if (!cursor)
        return; // no rows returned: the recordset stays closed, as in ADO
    if (changeable)
        m_table = table;
    if (client) {
        // A forward-only cursor read into memory becomes static, and a client location always
        // becomes static. A server-location keyset cursor read to the client keeps keyset.
        m_cursorType = m_cursorType == adOpenForwardOnly ? adOpenStatic : m_cursorType;
        if (m_cursorLocation == adUseClient)
            m_cursorType = adOpenStatic;
    }
    openFromStatement(std::move(cursor), client);
}

void AdoRecordset::definitionFromCursor()
{
    m_fields.clear();
    for (const AdoColumn &c : m_server->columns()) {
        AdoField &f = m_fields.add(c.name, c.adoType, c.definedSize, c.attributes);
        f.m_precision = c.precision;
        f.m_numericScale = c.scale;
        f.m_properties.set(QStringLiteral("BASECOLUMNNAME"), adVarWChar,
            c.baseColumn.isEmpty() ? omb::dbNull() : QVariant(c.baseColumn));
        f.m_properties.set(
            QStringLiteral("BASETABLENAME"), adVarWChar, c.baseTable.isEmpty() ? omb::dbNull() : QVariant(c.baseTable));
        f.m_properties.set(QStringLiteral("BASESCHEMANAME"), adVarWChar,
            c.baseSchema.isEmpty() ? omb::dbNull() : QVariant(c.baseSchema));
        f.m_properties.set(QStringLiteral("BASECATALOGNAME"), adVarWChar,
            c.baseCatalog.isEmpty() ? omb::dbNull() : QVariant(c.baseCatalog));
        f.m_properties.set(QStringLiteral("ISAUTOINCREMENT"), adBoolean, c.autoIncrement);
        f.m_properties.set(QStringLiteral("Type Name"), adVarWChar, c.typeName);
        // The driver's own column size: the digits of a NUMERIC(p,s) column
        // that it describes as a double (SQLite's), which Precision, a
        // double's fifteen, does not give.
        f.m_properties.set(QStringLiteral("Column Size"), adBigInt, qlonglong(qMin<SQLULEN>(c.size, 0x7fffffff)));
    }
}

void AdoRecordset::openFromStatement(std::unique_ptr<AdoServerCursor> cursor, bool clientSide)
{
    m_server = std::move(cursor);
    // Set before any rows are read so that the cursor knows whether to keep following result sets.
    m_server->setKeepFollowing(m_keepNextResults);
    definitionFromCursor();
    m_open = true;
    m_pos = 0;
    if (clientSide) {
        readAllFromCursor();
        m_cursorLocation = adUseClient;
        return;
    }
    m_server->setFetchThread(m_fetchThread);
    // A server cursor fetches only its first block. m_bofServer records an empty first block,
    // which keeps Bof true.
    m_server->fetchBlock(m_cacheSize);
    m_bofServer = m_server->blockRows() == 0;
}

void AdoRecordset::readAllFromCursor()
{
    m_store = std::make_shared<AdoRowStore>();
    // Rows are read in batches of at least 500, however small the cache size.
    m_server->readAll(m_store->rows, qMax<long>(m_cacheSize, 500));
    // A cursor with further result sets is kept in m_following; any other cursor is released,
    // leaving the recordset on the store alone.
    if (m_server->hasFollowing())
        m_following = std::move(m_server);
    m_server.reset();
    m_pos = 0;
}

void AdoRecordset::openSchemaRows(QList<QList<QVariant>> &&rows)
{
    // The values AddNew and Update would store, without their per-value edit
    // buffer: a schema rowset may hold hundreds of thousands of values.
    Open();
    const int width = m_fields.Count();
    const QList<QVariant> empty = emptyRow();
    m_store->rows.reserve(size_t(rows.size()));
    for (QList<QVariant> &r : rows) {
        // Rows wider than the fields are truncated, and shorter ones are padded from emptyRow(). A
        // value that cannot be coerced raises a conversion error partway through the load.
        if (r.size() > width)
            r.resize(width);
        for (int i = 0; i < r.size(); ++i) {
            QVariant &v = r[i];
            if (!v.isValid() || omb::isDbNull(v))
                continue;
            const int t = m_fields.Item(i).Type();
            // Text for a text field stays as it is.
            if (v.typeId() == QMetaType::QString && (t == adVarWChar || t == adWChar || t == adVarChar || t == adChar))
                continue;
            v = coerce(m_fields.Item(i), v);
        }
        for (int i = int(r.size()); i < width; ++i)
            r.append(empty[i]);
        m_store->rows.push_back(std::move(r));
    }
    rows.clear();
    m_pos = 0;
}

bool AdoRecordset::Eof() const
{
    if (!m_open)
        return true;
    // A row being added makes both EOF and BOF false.
    if (m_editMode == adEditAdd)
        return false;
    if (m_server)
        return m_pos >= m_server->blockRows();
    return m_store->rows.empty() || m_pos >= long(m_store->rows.size());
}

bool AdoRecordset::Bof() const
{
    if (!m_open)
        return true;
    if (m_editMode == adEditAdd)
        return false;
    if (m_server)
        return m_bofServer || m_pos < 0;
    return m_store->rows.empty() || m_pos < 0;
}

void AdoRecordset::leaveEditMode()
{
    // Navigation commits a pending edit or add through Update, which can raise.
    if (m_editMode != adEditNone)
        Update();
}

void AdoRecordset::setReadAhead(bool on)
{
    if (m_server)
        m_server->setReadAhead(on);
}

bool AdoRecordset::readsAhead() const
{
    return m_server && m_server->readAhead();
}

bool AdoRecordset::atReadAheadBoundary() const
{
    // True on the last row of the last block of the rowset while no edit is pending.
    return m_server && m_editMode == adEditNone && m_pos + 1 >= m_server->blockRows() && m_server->atRowsetEnd();
}

bool AdoRecordset::rowsLost() const
{
    return m_server && m_server->lost();
}

void AdoRecordset::MoveNext()
{
    checkOpen();
    leaveEditMode();
    if (Eof())
        raiseNoCurrent();
    ++m_pos;
    if (m_server) {
        m_bofServer = false;
        // Stepping past the block end refills it and restarts at 0. With a cache size of 10,
        // MoveNext from position 9 goes to 10, fetches the next block and sets position 0. If the
        // cursor is exhausted, the position stays at blockRows and EOF becomes true.
        if (m_pos >= m_server->blockRows() && !m_server->exhausted()) {
            m_server->fetchBlock(m_cacheSize);
            m_pos = 0;
        }
    }
}

void AdoRecordset::MovePrevious()
{
    checkOpen();
    leaveEditMode();
    if (Bof())
        raiseNoCurrent();
    // A server cursor can step back only within the block it holds; at position 0 the earlier rows
    // are gone.
    if (m_server && m_pos == 0)
        AdoOdbc::raise(static_cast<qint32>(0x80040E24u), QStringLiteral("Rowset does not support fetching backward."),
            AdoOdbc::providerSource());
    --m_pos;
}

void AdoRecordset::MoveFirst()
{
    checkOpen();
    leaveEditMode();
    if (m_server) {
        // A forward-only cursor can only go back within the block it holds; at
        // the start that is where the first row is.
        if (m_pos == 0 || m_server->blockRows() == 0)
            return;
        AdoOdbc::raise(static_cast<qint32>(0x80040E24u), QStringLiteral("Rowset does not support fetching backward."),
            AdoOdbc::providerSource());
    }
    m_pos = 0;
}

void AdoRecordset::MoveLast()
{
    checkOpen();
    leaveEditMode();
    if (m_server)
        AdoOdbc::raise(static_cast<qint32>(0x80040E24u), QStringLiteral("Rowset does not support fetching backward."),
            AdoOdbc::providerSource());
    m_pos = long(m_store->rows.size()) - 1;
    // On an empty store the position stays 0, which EOF reports.
    if (m_pos < 0)
        m_pos = 0;
}

void AdoRecordset::Move(long rows)
{
    checkOpen();
    leaveEditMode();
    if (rows >= 0) {
        // Forward moves stop at EOF without raising. With 4 rows at position 1, Move(5) calls
        // MoveNext three times, reaching position 4 (EOF).
        for (long i = 0; i < rows && !Eof(); ++i)
            MoveNext();
        return;
    }
    if (m_server)
        AdoOdbc::raise(static_cast<qint32>(0x80040E24u), QStringLiteral("Rowset does not support fetching backward."),
            AdoOdbc::providerSource());
    // Backward moves clamp at -1 (BOF), so position 2 with Move(-5) gives -1.
    m_pos = qMax<long>(-1, m_pos + rows);
}

long AdoRecordset::RecordCount() const
{
    checkOpen();
    if (m_server)
        return adUnknown;
    return long(m_store->rows.size());
}

long AdoRecordset::AbsolutePosition() const
{
    checkOpen();
    if (m_server)
        return adUnknown;
    // An empty store reports EOF before BOF is checked.
    if (m_store->rows.empty() || m_pos >= long(m_store->rows.size()))
        return -3; // adPosEOF
    if (m_pos < 0)
        return -2; // adPosBOF
    return m_pos + 1;
}

void AdoRecordset::setAbsolutePosition(long position)
{
    checkOpen();
    // The position is 1-based and is checked against the row count before a pending edit is
    // committed. With 3 rows, position 3 sets m_pos to 2.
    if (m_server || position < 1 || position > long(m_store->rows.size()))
        AdoOdbc::raise(AdoErrorCode::adErrInvalidArgument, QStringLiteral("Position out of range."), kSource);
    leaveEditMode();
    m_pos = position - 1;
}

long AdoRecordset::currentRowKey() const
{
    // -10 marks a row being added and cannot collide with any m_pos, which never goes below -1.
    return m_editMode == adEditAdd ? -10 : m_pos;
}

QVariant AdoRecordset::fieldValue(int index) const
{
    // The row loop of a result window reads every field of every row: the
    // common case of a server cursor on a current row goes straight to the
    // block, and a value it cannot give (invalid) takes the checked way.
    QVariant v = m_server && m_editMode == adEditNone && index < m_fields.Count() ? m_server->blockValue(m_pos, index)
                                                                                  : QVariant();
    if (!v.isValid())
        v = checkedFieldValue(index);
    return v;
}

bool AdoRecordset::fieldText(int index, QString &out) const
{
    // Returns false whenever the server block cannot give text directly, leaving the caller to
    // take another path.
    return m_server && m_editMode == adEditNone && index < m_fields.Count() && m_server->blockText(m_pos, index, out);
}

bool AdoRecordset::fieldBytes(int index, AdoFieldBytes &out) const
{
    return m_server && m_editMode == adEditNone && index < m_fields.Count() && m_server->blockBytes(m_pos, index, out);
}

QVariant AdoRecordset::fieldExactValue(int index) const
{
    if (m_server && m_editMode == adEditNone && index >= 0 && index < m_fields.Count()) {
        QVariant exact = m_server->exactValue(m_pos, index);
        if (exact.isValid())
            return exact;
    }
    // A client row keeps its AdoTimestamp for this call, so every digit of the fraction survives;
    // other values go through fieldValue.
    if (!m_server && m_store && m_editMode == adEditNone && index >= 0 && index < m_fields.Count() && m_pos >= 0
        && m_pos < long(m_store->rows.size())) {
        const QVariant &v = m_store->rows[size_t(m_pos)].at(index);
        if (v.metaType() == QMetaType::fromType<AdoTimestamp>())
            return v;
    }
    return fieldValue(index);
}

QVariant AdoRecordset::checkedFieldValue(int index) const
{
    checkOpen();
    if (index < 0 || index >= m_fields.Count())
        m_fields.Item(index); // raises
    QVariant v;
    if (m_editMode != adEditNone) {
        // During an edit, values come from the buffer, and a value never set reads as DbNull.
        v = m_edit.value(index);
        if (!v.isValid())
            v = omb::dbNull();
    } else {
        checkCurrent();
        v = m_server ? m_server->value(m_pos, index) : plainValue(m_store->rows[size_t(m_pos)].value(index));
    }
    if (isUndeliverable(v))
        AdoOdbc::raise(AdoErrorCode::DB_E_ERRORSOCCURRED,
            QStringLiteral("Errors occurred: the provider could not deliver the value of field %1.")
                .arg(m_fields.Item(index).Name()),
            AdoOdbc::providerSource());
    return v;
}

QVariant AdoRecordset::fieldOriginalValue(int index) const
{
    checkCurrent();
    // A row being added has no original value. The stored row is read without m_edit, and an
    // undeliverable value becomes an empty QVariant instead of an error.
    if (m_editMode == adEditAdd)
        return omb::dbNull();
    const QVariant v = m_server ? m_server->value(m_pos, index) : plainValue(m_store->rows[size_t(m_pos)].value(index));
    return isUndeliverable(v) ? QVariant() : v;
}

void AdoRecordset::setFieldValue(int index, const QVariant &value)
{
    checkOpen();
    AdoField &f = m_fields.Item(index);
    if (m_editMode == adEditNone) {
        checkCurrent();
        // The first assignment copies the current row into m_edit, unwrapping timestamps, and
        // enters edit mode. It is refused on server cursors, on read-only recordsets with a
        // source, and on table-opened recordsets, whose rows change only through AddNew.
        if (m_server || !m_table.isEmpty() || (m_lockType == adLockReadOnly && !m_source.isEmpty()))
            raiseNotUpdatable();
        m_edit = m_store->rows[size_t(m_pos)];
        for (QVariant &v : m_edit)
            v = plainValue(v);
        m_editMode = adEditInProgress;
    }
    // coerce can raise, in which case the edit mode already entered stays in place.
    m_edit[index] = coerce(f, value);
}

AdoRecordsetPtr AdoRecordset::Clone(int lockType)
{
    checkOpen();
    if (m_server)
        AdoOdbc::raise(AdoErrorCode::adErrFeatureNotAvailable,
            QStringLiteral("Object or provider is not capable of performing requested operation: a "
                           "forward-only server cursor cannot be cloned."),
            kSource);
    leaveEditMode();
    AdoRecordsetPtr c = create();
    for (const AdoField &f : m_fields) {
        AdoField &n = c->m_fields.add(f.Name(), f.Type(), f.DefinedSize(), f.Attributes());
        n.m_precision = f.m_precision;
        n.m_numericScale = f.m_numericScale;
        n.m_properties = f.m_properties;
    }
    c->m_fields.m_defaults = m_fields.m_defaults;
    // The clone shares the same row store, so rows added or deleted through one are seen by the
    // other; the clone starts at row 0.
    c->m_store = m_store;
    c->m_connection = m_connection;
    c->m_source = m_source;
    c->m_table = m_table;
    c->m_cacheSize = m_cacheSize;
    c->m_cursorLocation = m_cursorLocation;
    c->m_cursorType = m_cursorType;
    c->m_lockType = lockType == adLockUnspecified ? m_lockType : lockType;
    c->m_open = true;
    c->m_pos = 0;
    return c;
}

QList<QList<QVariant>> AdoRecordset::GetRows(long rows, const QStringList &fields)
{
    checkOpen();
    leaveEditMode();
    if (Eof() || Bof())
        raiseNoCurrent();
    QList<int> cols;
    if (fields.isEmpty()) {
        for (int i = 0; i < m_fields.Count(); ++i)
            cols << i;
    } else {
        for (const QString &f : fields) {
            bool isNumber = false;
            const int n = f.toInt(&isNumber);
            // Each entry may be a number in text ("2"), read as an index, or a field name.
            cols << (isNumber ? m_fields.Item(n).index() : m_fields.Item(f).index());
        }
    }
    // The result is column-major: out[i] holds column cols[i], so 2 fields over 3 rows give 2
    // lists of 3 values. A negative count reads to the end, and the recordset is left after the
    // last row read.
    QList<QList<QVariant>> out(cols.size());
    for (long r = 0; (rows < 0 || r < rows) && !Eof(); ++r) {
        for (int i = 0; i < cols.size(); ++i) {
            QVariant v
                = m_server ? m_server->value(m_pos, cols[i]) : plainValue(m_store->rows[size_t(m_pos)].value(cols[i]));
            // An undeliverable value becomes an empty QVariant instead of raising.
            if (isUndeliverable(v))
                v = QVariant();
            out[i].append(v);
        }
        MoveNext();
    }
    return out;
}

AdoProperties &AdoRecordset::Properties()
{
    refreshProperties();
    return m_properties;
}

void AdoRecordset::refreshProperties()
{
    // Recomputed on every Properties() call. A server cursor reports its own ODBC type, an open
    // client recordset reports static, and a closed one reports 0.
    const long odbcType = m_server ? m_server->odbcCursorType() : (m_open ? long(SQL_CURSOR_STATIC) : 0L);
    m_properties.set(QStringLiteral("ODBC Cursor Type"), adInteger, int(odbcType));
    m_properties.set(QStringLiteral("ODBC Concurrency Type"), adInteger,
        m_lockType == adLockReadOnly ? int(SQL_CONCUR_READ_ONLY) : int(SQL_CONCUR_VALUES));
    m_properties.set(QStringLiteral("Bookmarkable"), adBoolean, m_open && !m_server);
    m_properties.set(QStringLiteral("Fetch Backwards"), adBoolean, m_open && !m_server);
    m_properties.set(QStringLiteral("Scroll Backwards"), adBoolean, m_open && !m_server);
    m_properties.set(QStringLiteral("Maximum Open Rows"), adInteger, 0);
    m_properties.set(QStringLiteral("Cache Size"), adInteger, int(m_cacheSize), adPropRead | adPropWrite);
    m_properties.set(QStringLiteral("IRowsetUpdate"), adBoolean, !m_server && m_lockType != adLockReadOnly);
}
