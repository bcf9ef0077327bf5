#pragma once
#include <ombRuntime/AdoFieldBytes.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoProperties.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/RuntimeExport.h>

#include <QByteArray>
#include <QStringList>
#include <QVariant>

#include <memory>

class AdoConnection;
class AdoCommand;
class AdoServerCursor;
class SafeFileWriter;
struct AdoRowStore;

using AdoConnectionPtr = std::shared_ptr<AdoConnection>;
using AdoCommandPtr = std::shared_ptr<AdoCommand>;
class AdoRecordset;
using AdoRecordsetPtr = std::shared_ptr<AdoRecordset>;

// ADO's Recordset over ODBC, in three forms:
// - server cursor (the default: adUseServer with a forward-only or unspecified
//   cursor type, read-only): a live statement read in blocks of CacheSize rows,
//   so only one block is ever held in memory; RecordCount is -1;
// - client cursor (CursorLocation adUseClient, or a scrollable cursor type, or a
//   table opened for change): the whole result read at Open into memory, with
//   RecordCount, MoveFirst/MoveLast/MovePrevious, Clone and detaching by
//   setActiveConnection(nullptr);
// - in-memory: Fields.Append, then Open() without source and connection, then
//   AddNew / field values / Update.
// A table opened by name (adCmdTable, or a source that is a bare name) takes
// AddNew/Update as inserts into that table.
//
// Shared ownership as with COM references: create with AdoRecordset::create()
// (or std::make_shared); Clone shares the rows, not the position.
class OMB_RUNTIME_EXPORT AdoRecordset : public std::enable_shared_from_this<AdoRecordset>
{
public:
    AdoRecordset();
    ~AdoRecordset();
    AdoRecordset(const AdoRecordset &) = delete;
    AdoRecordset &operator=(const AdoRecordset &) = delete;
    static AdoRecordsetPtr create() { return std::make_shared<AdoRecordset>(); }

    // --- opening and closing
    // In-memory: after Fields.Append, with no source and no connection.
    void Open();
    // source: SQL text or a table name; options: an AdoCommandType or -1.
    void Open(const QString &source, const AdoConnectionPtr &connection, int cursorType = adOpenUnspecified,
        int lockType = adLockUnspecified, int options = adCmdUnspecified);
    // source: a command with its connection, text and parameter values.
    void Open(const AdoCommandPtr &command, int cursorType = adOpenUnspecified, int lockType = adLockUnspecified);
    void Close();
    int State() const;

    // --- further results of one statement (a procedure's result sets, a text of several queries)
    // Set before Open: at the end of its rows the statement is kept where a
    // further result with columns follows, for NextRecordset. Off, as every
    // reader that reads one result wants, the statement is freed there.
    void setKeepNextResults(bool on) { m_keepNextResults = on; }
    // A further result with columns is known to follow: this one's rows are
    // all read (or held by a client cursor) and the statement stands at the next.
    bool hasNextRecordset() const;
    // ADO's NextRecordset: a new recordset, opened as this one was (cache
    // size, cursor location, reading thread), over the statement's next result
    // with columns; results of counts only are passed, their count in
    // recordsAffected. Rows of this result not yet read are given up; the rows
    // this recordset holds stay readable. nullptr where no further result with
    // columns follows (the statement is then freed).
    AdoRecordsetPtr NextRecordset(long *recordsAffected = nullptr);
    // The driver's count of rows a statement opened here changed (-1 where it
    // returned rows or the driver does not say): what Command.Execute's
    // RecordsAffected gives for the same statement.
    long RecordsAffected() const { return m_recordsAffected; }

    // --- settings (before Open, as in ADO; CacheSize may change between blocks)
    long CacheSize() const { return m_cacheSize; }
    void setCacheSize(long rows);
    int CursorLocation() const { return m_cursorLocation; }
    void setCursorLocation(int location);
    int CursorType() const { return m_cursorType; }
    void setCursorType(int type);
    int LockType() const { return m_lockType; }
    void setLockType(int type);
    QString Source() const { return m_source; }
    void setSource(const QString &source) { m_source = source; }

    // --- connection and command
    AdoConnectionPtr ActiveConnection() const { return m_connection; }
    // nullptr detaches a client-cursor or in-memory recordset (its rows stay);
    // a live server cursor cannot be detached (adErrFeatureNotAvailable).
    void setActiveConnection(const AdoConnectionPtr &connection);
    AdoCommandPtr ActiveCommand() const { return m_command; }

    // --- fields and position
    AdoFields &Fields() { return m_fields; }
    const AdoFields &Fields() const { return m_fields; }
    AdoField &operator[](int index) { return m_fields.Item(index); }
    AdoField &operator[](const QString &name) { return m_fields.Item(name); }
    // ADO's EOF and BOF (EOF is a C macro, hence the spelling)
    bool Eof() const;
    bool Bof() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void Move(long rows);
    // -1 for a server cursor (rows not yet known)
    long RecordCount() const;
    // A server cursor closed by its connection before its last row was read:
    // it ends after the rows already fetched, and the rest are lost, not absent.
    bool rowsLost() const;
    // 1-based; adPosUnknown (-1) for a server cursor, adPosBOF (-2), adPosEOF (-3)
    long AbsolutePosition() const;
    void setAbsolutePosition(long position);

    // --- changes (client cursor, in-memory, table opened by name)
    void AddNew();
    void AddNew(const QStringList &fields, const QList<QVariant> &values);
    void Update();
    void Update(const QStringList &fields, const QList<QVariant> &values);
    void CancelUpdate();
    // The current row only (adAffectCurrent); the row disappears from this recordset and its clones.
    void Delete();
    int EditMode() const { return m_editMode; }

    // --- copies
    // A second recordset over the same rows with its own position, at the first row.
    AdoRecordsetPtr Clone(int lockType = adLockUnspecified);
    // Rows from the current one on, as ADO's two-dimensional array: result[field][row].
    // rows -1 (adGetRowsRest) reads to the end; fields empty means all, else names
    // or decimal positions. The recordset is left after the last row read.
    QList<QList<QVariant>> GetRows(long rows = -1, const QStringList &fields = {});
    // Writes every row (from the first, whatever the position) in ADO's XML
    // persistence format; the position is kept. An existing file raises an error,
    // as in ADO: callers delete it first.
    void Save(const QString &fileName, int persistFormat = adPersistXML);
    // The same document written into writer (opened here when it is not yet),
    // which the caller then commits: the way to replace a file, without its
    // name ever being free for another to take.
    void Save(SafeFileWriter &writer, int persistFormat = adPersistXML);

    AdoProperties &Properties();

    // A server cursor fetches its next rowset on a second thread while the
    // current one is read (see AdoServerCursor::setReadAhead): only while the
    // caller makes no other ODBC call on the connection and runs no event
    // loop. Off waits for the fetch in flight; nothing it read is lost.
    // Other recordsets ignore it.
    void setReadAhead(bool on);
    // For a recordset that will read ahead, set before it is opened: a server
    // cursor then fetches every rowset, the first too, on its second thread
    // (see AdoServerCursor::setFetchThread). Other recordsets ignore it.
    void setFetchThread(bool on) { m_fetchThread = on; }
    // Reading ahead is on and this recordset's rows can be read ahead (a
    // server cursor whose columns are all bound).
    bool readsAhead() const;
    // The row after the current one is the first of a rowset read ahead: a
    // pause here costs the fetch nothing, as the move waits for it anyway.
    bool atReadAheadBoundary() const;

    // --- used by the fields
    QVariant fieldValue(int index) const;
    // The text of field `index` on the current row straight from the provider's
    // buffers, where that text is the value as it stands (characters, exact
    // digits, integers); false where the caller must read the value instead.
    bool fieldText(int index, QString &out) const;
    // Field `index` of the current row as its bound bytes, read in place (valid
    // until the recordset moves); false where the caller must read the value
    // instead (no server cursor, rows read value by value, a row in error, a
    // type kept in no such form).
    bool fieldBytes(int index, AdoFieldBytes &out) const;
    // fieldValue, but for a timestamp whose fraction has digits beyond the
    // milliseconds of its QDateTime value: an AdoTimestamp with all of them,
    // for the readers that write the value as text.
    QVariant fieldExactValue(int index) const;
    QVariant fieldOriginalValue(int index) const;
    void setFieldValue(int index, const QVariant &value);
    long currentRowKey() const;

private:
    friend class AdoCommand;
    friend class AdoConnection;
    void checkOpen() const;
    void checkClosed() const;
    void checkCurrent() const;
    QVariant checkedFieldValue(int index) const;
    void clearAll();
    bool isServerCursor() const { return m_server != nullptr; }
    void openFromStatement(std::unique_ptr<AdoServerCursor> cursor, bool clientSide);
    void openResult(const QString &sql, const AdoConnectionPtr &connection, int cursorType, int lockType,
        const AdoCommandPtr &command, const QString &table);
    void openSchemaRows(QList<QList<QVariant>> &&rows);
    void definitionFromCursor();
    void readAllFromCursor();
    void insertRowIntoTable(const QList<QVariant> &row);
    void ensureRowLoaded() const;
    void leaveEditMode();
    QList<QVariant> emptyRow() const;
    void refreshProperties();
    QByteArray persistedXml(int persistFormat);

    AdoFields m_fields;
    AdoProperties m_properties;
    std::unique_ptr<AdoServerCursor> m_server;
    // A client cursor's statement, kept at the result after the rows it read.
    std::unique_ptr<AdoServerCursor> m_following;
    bool m_keepNextResults = false;
    long m_recordsAffected = -1;
    std::shared_ptr<AdoRowStore> m_store;
    AdoConnectionPtr m_connection;
    AdoCommandPtr m_command;
    QString m_source;
    QString m_table; // quoted table name when opened on a table for change
    long m_cacheSize = 1;
    int m_cursorLocation = adUseServer;
    int m_cursorType = adOpenForwardOnly;
    int m_lockType = adLockReadOnly;
    bool m_open = false;
    bool m_fetchThread = false;
    // client/in-memory position: -1 BOF, rows.size() EOF; server: row in the current block
    long m_pos = -1;
    bool m_bofServer = false;
    int m_editMode = adEditNone;
    QList<QVariant> m_edit; // the edit buffer of AddNew or an edited row
};
