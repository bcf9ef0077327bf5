#pragma once
#include <ombODBC400/OdbcDiag.h>
#include <ombODBC400/OdbcEnums.h>
#include <ombODBC400/OdbcExport.h>
#include <ombODBC400/VariantMatrix.h>

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <sql.h>

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class odbccon;
class AdoRecordset;
namespace ombodbc::detail {
struct ParmSlot;
}

// One ODBC statement handle with every buffer the driver writes into or reads
// from for it: a column-wise result buffer filled a rowset at a time, the
// parameter blocks (single row or parameter arrays), the catalog calls, and
// the type maps. Create with std::make_shared: Make registers the statement in
// its connection, which keeps it alive until Kill.
//
// Operations that can fail return true/false and keep the number of a failure
// in VBerr(); result() holds the return code of the last ODBC call.
class OMB_ODBC_EXPORT odbcstmt : public QObject, public std::enable_shared_from_this<odbcstmt>
{
    Q_OBJECT
public:
    odbcstmt();
    ~odbcstmt() override;

    static std::shared_ptr<odbcstmt> create() { return std::make_shared<odbcstmt>(); }

    // Public fields.
    const QVariant &LastError() const { return m_lastError; }
    SQLHSTMT Mh() const { return m_h; }
    int Mrc() const { return m_rc; }
    std::int32_t VBerr() const { return m_vberr; }
    void setVBerr(std::int32_t v) { m_vberr = v; }
    int Failindex() const { return m_failIndex; }
    void setFailindex(int v) { m_failIndex = v; }

    // Life cycle, options, prepare.
    bool Make(const std::shared_ptr<odbccon> &C);
    bool Kill();
    bool Cancel();
    bool Cancel_unc();
    bool Prep(const QString &S, const QVariant &ra = QVariant());
    bool ProcPrep(const QString &S, const QVariant &ra = QVariant());
    bool ProcSRS();
    bool SetOption(int o, std::int32_t v);
    bool SetScrollOptions(int conc, std::int32_t ks, int rs);
    bool SetCursorName(const QString &S);
    QVariant GetCursorName();
    QVariant SetStmtAttr(std::int32_t Attr, std::int32_t Vlu, std::int32_t Strl);
    int ancols();
    int NumResultCols() { return ancols(); }

    SQLHSTMT HANDLE() const { return m_h; }
    bool Free() const { return m_h == nullptr; }
    bool InUse() const { return m_inUse; }
    int Ncols() const { return m_ncols; }
    int Nparms() const { return m_nparms; }
    int RowSetSize() const { return m_rowSetSize; }
    int MrPrepRows() const { return m_mrPrepRows; }
    bool OK() const;
    int result() const { return m_rc; }
    std::shared_ptr<odbccon> Connection() const { return m_connection; }
    int RowStatus(int r) const;

    QString ColName(int c) const;
    int ColType(int c) const;
    std::int64_t ColPrecision(int c) const;
    int ColNullable(int c) const;
    QVariant ColScale(int c) const;
    int GetColNum(const QVariant &n) const;
    int ColTypeAdo(int c) const;

    // Execution, fetching, reading values.
    bool Execute();
    bool Fetch();
    bool ExtFetchNext(QVariant &nfetched);
    QVariant FetchAll(const QVariant &Mx = QVariant());
    QVariant Getc(int C, const QVariant &ra = QVariant()) const;
    // The same with the row as a plain int, the form of the reading loops: no
    // QVariant is made and taken apart per value. Only an int picks it, so that
    // other row types keep their conversion.
    template <typename Row>
    requires std::same_as<Row, int> QVariant Getc(int C, Row r)
    const { return valueAt(C, r); }
    // The values of one rowset row; element 0 is column 1.
    QVariant GetRow(const QVariant &ra = QVariant()) const;
    QVariant GetRows(int rl, int rh) const;
    QVariant GetParm(int C) const;
    std::int64_t RowCount();
    bool CEX(const QString &S);
    std::int64_t CEX_RCC(const QString &S);

    // Single-row parameters.
    bool Bind(const QVariantList &v);
    bool BindArray(const QVariantList &v);
    bool BindProcParm(const QVariant &v, int C);
    bool BindProcParmA(const QVariantList &v);
    QVariant ProcParmDefault(int C) const;
    int pType(int C) const;
    std::int64_t Pprec(int C) const;
    int pScale(int C) const;
    int PNullable(int C) const;

    // Parameter arrays and bulk operations.
    bool MrPrep(const QString &S, int rs);
    bool MrManualPrep(const QString &S, int rs);
    void MRDescribeParam(int ParmNum, int ParmType, int ParmPrecision, int ParmScale, int ParmNullable);
    void MRDescribeFinish();
    bool MrRebind();
    bool MrRebindAtOffset(std::int64_t vOffset);
    bool MrBindParm(const QVariant &v, int C, int r);
    bool MrExecute(int n);
    bool MrReExecute(int NumRowsTotal);
    bool BindVM(const VariantMatrix &v);
    void PutBD(int r, int C, const QVariant &v, std::int64_t o);
    QVariant CheckParmStatus(std::int64_t RecordNumber) const;
    int ParmArrayStatus(std::int64_t vOffset) const;
    int ParmIndicatorArray(std::int64_t vOffset) const;
    void setParmIndicatorArray(std::int64_t vOffset, int value);
    std::uint64_t ParmStatusPointer() const { return m_paramsProcessed; }
    std::uint64_t ParamOptionValue() const { return m_bindOffset; }
    std::uint64_t MrParmStatus() const { return m_bindOffset; }
    int ParmStat();
    void BulkOperationsPrep(int NumberRowsToWrite);
    bool BulkBindParm(const QVariant &v, int C, int r);
    QVariant BulkOperationsAdd(std::int64_t NumberToWrite);

    // Catalog functions: a VariantMatrix (column from 1, row from 0), Null when
    // no row matches, or an error value (1 call failed, 10 + k bind of column k
    // failed, 100 fetch failed).
    QVariant ColumnList(const QVariant &Qual, const QVariant &Owner, const QVariant &Name, const QVariant &Cname);
    QVariant TableList(const QVariant &Qual, const QString &Owner, const QString &Name, const QString &Ttype);
    QVariant TablePrivilegeList(const QString &Qual, const QString &Owner, const QString &Name);
    QVariant PrimaryKeyList(const QString &Qual, const QString &Owner, const QString &Name);
    QVariant ForeignKeyList(const QString &Qual, const QString &Owner, const QString &Name, const QString &Fqual,
        const QString &Fowner, const QString &Fname);
    QVariant SpecialColumns(
        int ColType, const QString &Qual, const QString &Owner, const QString &Name, int Scope, int fNullable);
    QVariant Statistics(const QString &Qual, const QString &Owner, const QString &Tname, int fUnique, int fAccuracy);
    QVariant ProcedureList(const QString &Qual, const QString &Owner, const QString &Name);
    QVariant ProcColumns(const QString &Qual, const QString &Owner, const QString &ProcName, const QString &ColName);

    // Type maps.
    static int ODBCtoADOType(int C);
    static QString AdoTypeText(int i);
    static int SyscolsToADOType(const QString &SyscolType);
    static QString ADOToSyscolsType(int SyscolType);
    static bool isNumericType(int ADOType);
    static bool IsTemporalType(int ADOType);

    // Disconnected recordsets: an open in-memory recordset with one field per
    // result column (nullptr without result columns), and the rows fetched into it.
    std::shared_ptr<AdoRecordset> GetRecordSet() const;
    int PopulateRecSetNext(AdoRecordset &r, bool FetchRest = false);

    // Diagnostics.
    int Errd();
    int Errnum();
    QString ErrorDescription();

signals:
    // Declared for callers that connect to it; the statement never raises it.
    void ExecuteComplete();

private:
    struct CatalogColumn
    {
        int column; // the standard's column number
        int kind; // 0 text, 16 or 32 bit integer
        int width; // text slot bytes
    };

    int track(int rc);
    void clear();
    void reset();
    void resetRowAttrs();
    void clearParamArrayAttrs();
    void makeBody(const std::shared_ptr<odbccon> &C);
    void killBody();
    void cancelBody();
    void releaseForPrepare();
    bool prepBody(const QString &S, const QVariant &ra, bool proc);
    bool layoutColumns(bool proc, bool raise);
    void describeParms(bool proc);
    // Empty parameter layout for the current marker count, indicators for rows rows.
    void resetParmLayout(int rows, SQLLEN indicator);
    std::vector<SQLSMALLINT> parameterDirections(const QString &callText) const;
    std::vector<SQLSMALLINT> catalogDirections(QStringList parts) const;
    void bindArrayBody(const QVariantList &v);
    void setOptionBody(int o, std::int32_t v);
    void executeBody();
    void fetchBody();
    void mrPrepBody(const QString &S, int rs, bool describe);
    void sizeParamArray(int n, bool inputOutputStatus);
    // Where a value of parameter C goes at offset in the parameter buffer, as its kind lays it out.
    ombodbc::detail::ParmSlot parmSlot(int C, qsizetype offset);
    QVariant readColValue(int c, int r) const;
    QVariant valueAt(int C, int r) const;
    QVariant readParmValue(int c) const;
    SQLLEN &parmInd(int r, int C);
    SQLLEN &colInd(int r, int c) { return m_colInd[size_t(c - 1) * size_t(m_rowSetSize) + size_t(r)]; }
    const SQLLEN &colInd(int r, int c) const { return m_colInd[size_t(c - 1) * size_t(m_rowSetSize) + size_t(r)]; }
    QVariant runCatalog(const std::function<SQLRETURN()> &call, const std::vector<CatalogColumn> &columns);
    ombodbc::detail::OdbcDiag::Record readDiag();

    SQLHSTMT m_h = nullptr;
    int m_rc = 0;
    std::int32_t m_vberr = 0;
    int m_failIndex = 0;
    QVariant m_lastError;
    bool m_inUse = false;
    // The result of the last execute has been fetched from (see fetchBody).
    bool m_fetchedOnce = false;
    std::shared_ptr<odbccon> m_connection;
    SQLSMALLINT m_diagNext = 1;

    // Result columns.
    int m_ncols = 0;
    int m_rowSetSize = 1;
    std::vector<QString> m_colName;
    std::vector<SQLSMALLINT> m_colType;
    std::vector<SQLULEN> m_colPrecision;
    std::vector<SQLSMALLINT> m_colScale;
    std::vector<SQLSMALLINT> m_colNullable;
    std::vector<SQLSMALLINT> m_colCType;
    // Dates and timestamps bound as the driver's text (omb::datesReadAsText),
    // read into the value by the readers.
    std::vector<char> m_colDateText;
    std::vector<SQLLEN> m_colWidth;
    std::vector<SQLLEN> m_colStart;
    std::vector<unsigned char> m_colBuf;
    std::vector<SQLLEN> m_colInd;
    std::vector<SQLUSMALLINT> m_rowStatus;
    SQLULEN m_rowsFetched = 0;

    // Parameters.
    int m_nparms = 0;
    int m_mrPrepRows = 1;
    int m_parmIndBase = 0; // first row index of the indicator matrix (1 after BindVM)
    int m_parmIndRows = 1;
    int m_arrayRowOffset = 0; // first row bound by MrRebindAtOffset
    std::vector<SQLSMALLINT> m_parmType;
    std::vector<SQLULEN> m_parmSize;
    std::vector<SQLSMALLINT> m_parmScale;
    std::vector<SQLSMALLINT> m_parmNullable;
    std::vector<SQLSMALLINT> m_parmBindType;
    std::vector<int> m_parmKind;
    std::vector<SQLSMALLINT> m_parmCType;
    // A procedure's dates and timestamps bound as the driver's text (omb::datesReadAsText).
    std::vector<char> m_parmDateText;
    std::vector<SQLLEN> m_parmWidth;
    std::vector<SQLLEN> m_parmStart;
    std::vector<SQLLEN> m_parmMaxLen;
    std::vector<SQLLEN> m_parmMaxChars;
    std::vector<SQLLEN> m_parmInd;
    std::vector<unsigned char> m_parmBuf;
    std::vector<SQLSMALLINT> m_procDirections; // per marker of a call, when the catalog knows them

    // Parameter arrays.
    std::vector<SQLUSMALLINT> m_paramStatus;
    std::vector<SQLUSMALLINT> m_paramOperation;
    SQLULEN m_paramsProcessed = 0;
    SQLULEN m_bindOffset = 0;
    bool m_paramArrayAttrs = false;

    // Bulk add row count, kept so that the next fetch gets its rowset size back.
    bool m_bulkAttrs = false;
};
