/*
 * Describes, binds and runs ODBC statements for a command. Refresh prepares the command text and
 * describes each marker. For a CALL it also matches markers to the procedure's catalog columns to
 * learn their directions and names, and in the host mode it takes the catalog's declarations.
 * AdoParameterBuffers::bind places each value in buffers that must stay put until the statement is
 * done, and readBack turns text buffers into values for parameters that come back. run executes
 * the statement (prepared or direct), skips results that only carry a count, reads parameters
 * back, and gives the statement to a server cursor when a result has columns; Execute wraps that
 * cursor in a recordset.
 */
#include <ombRuntime/AdoCommand.h>

#include "AdoOdbc.h"
#include "AdoParameterBuffers.h"
#include "AdoParametersCatalog.h"
#include "AdoServerCursor.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OdbcCatalogCalls.h>
#include <ombRuntime/RunningStatements.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/SqlText.h>

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <cstring>

namespace {
const QString kSource = QStringLiteral("ADODB.Command");
// Name of the provider property that prepares() consults; it is registered in the constructor.
const QString kNoPreparation = QStringLiteral("Force no command preparation when executing a parameterized command");

// "CALL lib.proc(", "{call lib.proc(", "{? = call proc(" : the routine's name parts
// as written (a delimited part with its quotes) and whether a return value
// leads the markers. Comments and blanks may lead the text and stand around
// the separators, as the server reads them: a call so written still learns
// which of its markers are OUT and INOUT.
bool parseCall(const QString &text, QStringList &nameParts, bool &hasReturn, qsizetype *nameEnd = nullptr)
{
    // Matches blanks and comments at the start, an optional "{", an optional "? =" (capture 1),
    // "call", then the name (capture 2). Each part of the name is a double-quoted name with
    // doubled quotes inside, or a run free of blanks, parentheses, dots, quotes, slashes and
    // braces, and the parts are joined by "." or "/".
    static const QRegularExpression re(
        QStringLiteral(R"(^(?:\s|--[^\n]*(?:\n|$)|/\*.*?\*/)*\{?\s*(\?\s*=\s*)?call\s+)"
                       R"(((?:"(?:[^"]|"")*"|[^\s(."/}]+)(?:\s*[./]\s*(?:"(?:[^"]|"")*"|[^\s(."/}]+))*))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Splits capture 2 into its parts, dropping the separators. Example: {? = call LIB/"My
    // Proc"(?)} gives hasReturn true and the parts LIB and "My Proc" with its quotes.
    static const QRegularExpression part(QStringLiteral(R"("(?:[^"]|"")*"|[^\s(."/}]+)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    hasReturn = !m.captured(1).isEmpty();
    // The end of the name is where markerArguments starts looking for the argument list.
    if (nameEnd)
        *nameEnd = m.capturedEnd(2);
    nameParts.clear();
    for (auto it = part.globalMatch(m.captured(2)); it.hasNext();)
        nameParts << it.next().captured(0);
    return !nameParts.isEmpty();
}

// For each parameter marker of a CALL's argument list (text from just after
// the procedure's name), in order, the position of the argument it makes up
// alone (0 the first), or -1 for a marker inside a longer argument (an
// expression, an input whatever the parameter is). Literals, delimited
// names and comments are passed over: a "?" in them is no marker. Empty when
// no argument list follows.
QList<int> markerArguments(const QString &text, qsizetype from)
{
    QList<int> out;
    qsizetype i = from;
    const qsizetype n = text.size();
    auto skipBlank = [&] {
        for (;;) {
            while (i < n && text.at(i).isSpace())
                ++i;
            if (text.mid(i, 2) == QLatin1String("--")) {
                while (i < n && text.at(i) != QLatin1Char('\n'))
                    ++i;
            } else if (text.mid(i, 2) == QLatin1String("/*")) {
                const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
                i = end < 0 ? n : end + 2;
            } else {
                return;
            }
        }
    };
    skipBlank();
    if (i >= n || text.at(i) != QLatin1Char('('))
        return out;
    ++i;
    int argument = 0;
    int depth = 0;
    int tokens = 0; // in the current argument, outside nested parentheses too
    QList<int> pending; // markers of the current argument
    auto endArgument = [&] {
        // An argument counts as one parameter only when its single token is its single marker.
        // Example: for "(?, 5, ? + 1, ?)" the result is [0, -1, 3]: "5" has no marker, and "? + 1"
        // has three tokens.
        const bool alone = tokens == 1 && pending.size() == 1;
        for (int k = 0; k < pending.size(); ++k)
            out << (alone ? argument : -1);
        pending.clear();
        tokens = 0;
        ++argument;
    };
    while (i < n) {
        skipBlank();
        if (i >= n)
            break;
        const QChar c = text.at(i);
        // A quoted literal or delimited name, with doubled quotes kept inside, counts as one
        // token. If it is never closed, i runs past the end and the function falls through to the
        // empty result.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == c) {
                    if (i + 1 < n && text.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
            ++tokens;
            continue;
        }
        // Parentheses inside an argument count as tokens, and a comma between them does not end
        // the argument, because of the depth check.
        if (c == QLatin1Char('(')) {
            ++depth;
            ++tokens;
        } else if (c == QLatin1Char(')')) {
            if (depth == 0) {
                endArgument();
                return out;
            }
            --depth;
            ++tokens;
        } else if (c == QLatin1Char(',') && depth == 0) {
            endArgument();
        } else if (c == QLatin1Char('?')) {
            pending << argument;
            ++tokens;
        } else {
            // A word or number is one token however long.
            while (i + 1 < n && (text.at(i + 1).isLetterOrNumber() || text.at(i + 1) == QLatin1Char('_'))
                && (c.isLetterOrNumber() || c == QLatin1Char('_')))
                ++i;
            ++tokens;
        }
        ++i;
    }
    // No closing parenthesis: the text is cut, and no marker is matched.
    return {};
}

struct ProcColumn
{
    int type;
    QString name;
};

// Asks the catalog for the procedure's columns using the name folded by fold. It returns an empty
// list when the handle cannot be allocated or the call fails, and the statement handle is always
// freed.
QList<ProcColumn> procedureColumns(AdoConnection &conn, const QStringList &written, omb::NameFold fold)
{
    const QStringList parts = omb::catalogNameParts(written, fold);
    QList<ProcColumn> out;
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (!AdoOdbc::succeeded(SQLAllocHandle(SQL_HANDLE_STMT, conn.handle(), &st)))
        return out;
    // Counts parts from the end: the last part is the procedure, then the schema, then the
    // catalog. A part that is absent gives a null array, which is passed as a null pointer with
    // length 0.
    auto arg = [&](int fromEnd) -> QByteArray {
        if (parts.size() < fromEnd)
            return QByteArray();
        return parts.at(parts.size() - fromEnd).toUtf8();
    };
    const QByteArray proc = arg(1), schema = arg(2), catalog = arg(3);
    auto ptr = [](const QByteArray &b) { return b.isNull() ? nullptr : (SQLCHAR *)b.constData(); };
    if (AdoOdbc::succeeded(
            omb::procedureColumns(SQLHDBC(conn.handle()), st, ptr(catalog), catalog.isNull() ? 0 : SQL_NTS, ptr(schema),
                schema.isNull() ? 0 : SQL_NTS, ptr(proc), SQL_NTS, nullptr, 0))) {
        while (AdoOdbc::succeeded(SQLFetch(st))) {
            // In the result of SQLProcedureColumns, column 5 is COLUMN_TYPE and column 4 is
            // COLUMN_NAME. Result-set columns and unknown types are dropped, so the list holds
            // only parameters and the return value.
            const int type = AdoOdbc::getText(st, 5).toInt();
            if (type == SQL_PARAM_INPUT || type == SQL_PARAM_INPUT_OUTPUT || type == SQL_PARAM_OUTPUT
                || type == SQL_RETURN_VALUE)
                out.append({ type, AdoOdbc::getText(st, 4).toString() });
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return out;
}

// A parameter as an ODBC description gives it: its ADO type, size, precision,
// scale and attributes, and the description itself for binding.
void describeParameter(AdoParameter &p, int type, SQLULEN size, SQLSMALLINT digits, SQLSMALLINT nullable)
{
    const int ado = AdoTypes::fromOdbc(type);
    p.setType(ado);
    p.setOdbcDescription(type, (unsigned long)size, digits);
    const bool numeric = ado == adNumeric || ado == adDecimal;
    // Fixed-size types other than numeric and decimal take their fixed size. Any other type takes
    // the described size, capped at 0x7fffffff. Example: SQL_DECIMAL described as 13,2 gives size
    // 13, precision 13 and scale 2.
    p.setSize(AdoTypes::fixedSize(ado) && !numeric ? AdoTypes::fixedSize(ado) : long(qMin<SQLULEN>(size, 0x7fffffff)));
    p.setPrecision(numeric ? int(size) : 0);
    p.setNumericScale(numeric ? digits : 0);
    long attrs = 0;
    if (nullable != SQL_NO_NULLS)
        attrs |= adParamNullable;
    // Numeric types, and fixed-size types that come before adDBDate in the ADO type numbers
    // (except boolean), are marked signed.
    if (numeric || (AdoTypes::fixedSize(ado) && ado != adBoolean && ado < adDBDate))
        attrs |= adParamSigned;
    if (AdoTypes::isLong(ado))
        attrs |= adParamLong;
    p.setAttributes(attrs);
}

int directionFor(int odbcColumnType)
{
    // Input, and any column type not listed, map to adParamInput.
    switch (odbcColumnType) {
    case SQL_PARAM_INPUT_OUTPUT:
        return adParamInputOutput;
    case SQL_PARAM_OUTPUT:
        return adParamOutput;
    case SQL_RETURN_VALUE:
        return adParamReturnValue;
    default:
        return adParamInput;
    }
}

} // namespace

// --- AdoParameters

AdoParameter &AdoParameters::Item(int index)
{
    if (index < 0 || index >= m_items.size())
        AdoOdbc::raise(AdoErrorCode::adErrItemNotFound,
            QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."),
            QStringLiteral("ADODB.Parameters"));
    return *m_items[index];
}

AdoParameter &AdoParameters::Item(const QString &name)
{
    for (const AdoParameterPtr &p : m_items)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return *p;
    AdoOdbc::raise(AdoErrorCode::adErrItemNotFound,
        QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."),
        QStringLiteral("ADODB.Parameters"));
}

void AdoParameters::Append(const AdoParameterPtr &parameter)
{
    if (!parameter)
        AdoOdbc::raise(AdoErrorCode::adErrInvalidArgument, QStringLiteral("No parameter given."),
            QStringLiteral("ADODB.Parameters"));
    m_items.append(parameter);
}

void AdoParameters::Delete(int index)
{
    // Called only so that a bad index raises before anything is removed.
    Item(index);
    m_items.removeAt(index);
}

void AdoParameters::Delete(const QString &name)
{
    // Removes only the first parameter whose name matches without case. When none matches, the
    // Item call after the loop raises not-found.
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i]->Name().compare(name, Qt::CaseInsensitive) == 0) {
            m_items.removeAt(i);
            return;
        }
    Item(name);
}

void AdoParameters::Refresh()
{
    AdoConnection &conn = m_owner->connection();
    // effectiveSql is used so that a stored-procedure command is prepared as its generated {call
    // ...} text.
    const QByteArray sql = m_owner->effectiveSql().toUtf8();
    SQLHSTMT st = static_cast<SQLHSTMT>(conn.allocStatement());
    // The guard frees the statement on every exit, including a raise from check or unavailable.
    struct Free
    {
        SQLHSTMT h;
        ~Free() { SQLFreeHandle(SQL_HANDLE_STMT, h); }
    } guard { st };
    AdoOdbc::check(
        SQLPrepare(st, (SQLCHAR *)sql.constData(), SQL_NTS), SQL_HANDLE_STMT, st, &conn, QStringLiteral("Prepare"));
    SQLSMALLINT n = 0;
    AdoOdbc::check(SQLNumParams(st, &n), SQL_HANDLE_STMT, st, &conn, QStringLiteral("NumParams"));
    // Replaces the connection's errors with this single error before raising, so the caller sees
    // only this error.
    const auto unavailable = [&] {
        const QString text
            = QStringLiteral("Provider cannot derive parameter information and SetParameterInfo has not been called.");
        conn.Errors().replace(
            { AdoError(AdoErrorCode::DB_E_PARAMUNAVAILABLE, text, QString(), 0, AdoOdbc::providerSource()) });
        AdoOdbc::raise(AdoErrorCode::DB_E_PARAMUNAVAILABLE, text, AdoOdbc::providerSource());
    };
    SQLUSMALLINT supported = SQL_FALSE;
    SQLGetFunctions(static_cast<SQLHDBC>(conn.handle()), SQL_API_SQLDESCRIBEPARAM, &supported);
    // A driver without SQLDescribeParam is refused only when the text has markers; a statement
    // with none refreshes to an empty list.
    if (n > 0 && supported != SQL_TRUE)
        unavailable();

    // SQLite has no parameter types (a value carries its own, a column only an
    // affinity), and its driver answers every marker with the same long text,
    // whatever the statement does with it. Such a marker is adVariant: a value
    // binds by its own type, as a literal written in its place would.
    const bool undescribed = conn.isSqlite();
    QList<AdoParameterPtr> params;
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(n); ++i) {
        SQLSMALLINT type = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
        SQLULEN size = 0;
        const SQLRETURN rc = SQLDescribeParam(st, i, &type, &size, &digits, &nullable);
        if (!AdoOdbc::succeeded(rc)) {
            const QList<AdoError> errs = AdoOdbc::diagnostics(SQL_HANDLE_STMT, st, true);
            const QString state = errs.isEmpty() ? QString() : errs.first().SQLState();
            // No diagnostics, IM001 (the driver lacks the function) or HYC00 (an optional feature
            // is not implemented) count as parameter info being unavailable; any other failure
            // raises through check.
            if (errs.isEmpty() || state == QLatin1String("IM001") || state == QLatin1String("HYC00"))
                unavailable();
            AdoOdbc::check(rc, SQL_HANDLE_STMT, st, &conn, QStringLiteral("DescribeParam"));
        }
        auto p = std::make_shared<AdoParameter>();
        // Default names are numbered from 1 and are kept unless the catalog later supplies a name.
        p->setName(QStringLiteral("Param%1").arg(i));
        if (undescribed) {
            p->setType(adVariant);
            p->setAttributes(adParamNullable);
            params.append(p);
            continue;
        }
        describeParameter(*p, type, size, digits, nullable);
        params.append(p);
    }

    QStringList parts;
    bool hasReturn = false;
    qsizetype nameEnd = 0;
    const QString text = m_owner->effectiveSql();
    // Catalog matching is tried only for text that has markers and parses as a CALL.
    if (n > 0 && parseCall(text, parts, hasReturn, &nameEnd)) {
        QList<ProcColumn> cols;
        // Tries each folding of the name until one returns any columns. If none does, cols stays
        // empty and the directions are not changed by this matching.
        for (const omb::NameFold fold : omb::catalogNameFolds) {
            cols = procedureColumns(conn, parts, fold);
            if (!cols.isEmpty())
                break;
        }
        // Without a "? =" the return-value column is dropped, so the columns line up with the
        // arguments alone.
        if (!hasReturn)
            cols.erase(std::remove_if(
                           cols.begin(), cols.end(), [](const ProcColumn &c) { return c.type == SQL_RETURN_VALUE; }),
                cols.end());
        // Each marker is the parameter at its argument's place: literals may
        // take some places, and a marker inside an expression is an input.
        QList<int> places = markerArguments(text, nameEnd);
        // Example: {? = call p(?, 'x', ?)} with the columns RET, a IN, b IN, c OUT gives places
        // [0, 2], which becomes [-2, 0, 2]. Parameter 0 maps to column 0 (the return value),
        // parameter 1 to column 1 (a), and parameter 2 to column 3 (c OUT).
        const int offset = hasReturn ? 1 : 0;
        if (hasReturn)
            places.prepend(-2);
        const int arguments = int(cols.size()) - offset;
        // When the markers found differ in number from the markers described, no parameter is
        // remapped.
        if (places.size() == params.size() && arguments >= 0) {
            for (int i = 0; i < params.size(); ++i) {
                const int column = places[i] == -2 ? 0 : places[i] >= 0 ? places[i] + offset : -1;
                // A marker inside an expression, or an argument beyond the catalog's columns, is
                // bound as input.
                if (column < 0 || column >= cols.size()) {
                    params[i]->setDirection(adParamInput);
                    continue;
                }
                params[i]->setDirection(directionFor(cols[column].type));
                if (!cols[column].name.isEmpty())
                    params[i]->setName(cols[column].name);
            }
        }
        // PostgreSQL's driver describes a procedure's parameters by their type
        // alone (DECIMAL(13,2) as numeric 28,6, VARCHAR(30) as 255 long); the
        // host's catalog keeps what the procedure declared. A call whose
        // markers stand for every parameter takes each one's declaration.
        if (!undescribed && Session::instance().AS400SpecificMode()) {
            const QList<AdoParametersCatalog::Declared> declared = AdoParametersCatalog::read(
                conn, parts, int(params.size()) - (hasReturn ? 1 : 0), Session::instance().CatalogSeparator());
            const int first = hasReturn ? 1 : 0;
            for (int i = 0; i < declared.size(); ++i) {
                AdoParameter &p = *params[first + i];
                p.setDirection(declared[i].direction);
                if (!declared[i].name.isEmpty())
                    p.setName(declared[i].name);
                // Redescribed only when the catalog gives a SQL type; nullability is carried over
                // from the attributes the driver's description set.
                if (declared[i].sqlType)
                    describeParameter(p, declared[i].sqlType, declared[i].size, declared[i].digits,
                        (p.Attributes() & adParamNullable) ? SQL_NULLABLE : SQL_NO_NULLS);
            }
        }
    }
    // The list is replaced only here, so a raise earlier in Refresh leaves the previous parameters
    // in place.
    m_items = params;
}

// --- AdoParameterBuffers

namespace {
// The SQL type of an adEmpty or adVariant parameter follows the Qt type of its value; strings,
// invalid values and any other type become SQL_VARCHAR.
int sqlTypeForValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return SQL_BIT;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
        return SQL_INTEGER;
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULongLong:
        return SQL_BIGINT;
    case QMetaType::Double:
    case QMetaType::Float:
        return SQL_DOUBLE;
    case QMetaType::QDate:
        return SQL_TYPE_DATE;
    case QMetaType::QTime:
        return SQL_TYPE_TIME;
    case QMetaType::QDateTime:
        return SQL_TYPE_TIMESTAMP;
    case QMetaType::QByteArray:
        return SQL_VARBINARY;
    default:
        return SQL_VARCHAR;
    }
}
} // namespace

void AdoParameterBuffers::bind(SQLHSTMT stmt, const QList<AdoParameterPtr> &params, AdoConnection *connection)
{
    // Slots are sized once, before any binding. SQLBindParameter keeps pointers into each slot's
    // data and ind, so m_slots must not grow or be cleared until execution and readBack are over.
    m_slots.clear();
    m_slots.resize(size_t(params.size()));
    const bool datesAsText = connection && omb::datesReadAsText(SQLHDBC(connection->handle()));
    for (int i = 0; i < params.size(); ++i) {
        const AdoParameter &p = *params[i];
        Slot &s = m_slots[size_t(i)];
        s.direction = p.Direction() == adParamUnknown ? adParamInput : p.Direction();
        s.adoType = p.Type();
        const QVariant v = p.Value();
        const bool isNull = !v.isValid() || omb::isDbNull(v);
        // A description left by Refresh wins over the ADO type; without one, the size is the
        // larger of Size and Precision.
        int sqlType = p.odbcSqlType();
        if (!sqlType)
            sqlType = p.Type() == adEmpty || p.Type() == adVariant ? sqlTypeForValue(v) : AdoTypes::toOdbc(p.Type());
        SQLULEN colSize = p.odbcSqlType() ? p.odbcSize() : SQLULEN(qMax<long>(p.Size(), p.Precision()));
        SQLSMALLINT digits = SQLSMALLINT(p.odbcSqlType() ? p.odbcDigits() : p.NumericScale());
        SQLSMALLINT io = SQL_PARAM_INPUT;
        if (s.direction == adParamOutput || s.direction == adParamReturnValue)
            io = SQL_PARAM_OUTPUT;
        else if (s.direction == adParamInputOutput)
            io = SQL_PARAM_INPUT_OUTPUT;

        QByteArray text;
        // Every parameter that can come back, and every value of a type not listed here (strings,
        // Long, ULongLong, UShort, null), is bound as text.
        if (io != SQL_PARAM_INPUT
            || !(v.typeId() == QMetaType::Bool || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong
                || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float || v.typeId() == QMetaType::QDate
                || v.typeId() == QMetaType::QTime || v.typeId() == QMetaType::QDateTime
                || v.typeId() == QMetaType::QByteArray || v.typeId() == QMetaType::UInt
                || v.typeId() == QMetaType::Short)) {
            // Text carries every other value, and every value that comes back.
            s.cType = SQL_C_CHAR;
            if (!isNull) {
                if (v.typeId() == QMetaType::QDateTime)
                    text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
                else if (v.typeId() == QMetaType::QDate)
                    text = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
                else if (v.typeId() == QMetaType::QTime)
                    text = v.toTime().toString(QStringLiteral("HH:mm:ss")).toUtf8();
                else if (v.typeId() == QMetaType::Bool)
                    text = v.toBool() ? "1" : "0";
                else
                    text = v.toString().toUtf8();
            }
            // Example: an INOUT VARCHAR(30) holding "abc" gets room max(4, 30*4+1) = 121, then at
            // least 256. An input holding "abc" gets just 4 bytes.
            size_t room = size_t(text.size()) + 1;
            if (io != SQL_PARAM_INPUT)
                room = qMax<size_t>(room, qMin<size_t>(size_t(colSize) * 4 + 1, 1 << 20));
            room = qMax<size_t>(room, io != SQL_PARAM_INPUT ? 256 : 1);
            s.data.assign(room, 0);
            std::memcpy(s.data.data(), text.constData(), size_t(text.size()));
            s.ind = isNull ? SQL_NULL_DATA : SQLLEN(text.size());
            // An output parameter's indicator is the driver's to write; one it
            // leaves as bound was not returned. The mark is a length within the
            // buffer, so a driver that read it all the same reads no further.
            if (io == SQL_PARAM_OUTPUT)
                s.ind = s.notReturned();
            s.dateText = datesAsText && io != SQL_PARAM_INPUT
                && (s.adoType == adDBDate || s.adoType == adDBTimeStamp || s.adoType == adDate);
            // Text longer in bytes than the character size that was described widens the column
            // size to that length.
            if (colSize < SQLULEN(text.size())
                && (sqlType == SQL_CHAR || sqlType == SQL_VARCHAR || sqlType == SQL_LONGVARCHAR || sqlType == SQL_WCHAR
                    || sqlType == SQL_WVARCHAR || sqlType == SQL_WLONGVARCHAR))
                colSize = SQLULEN(text.size());
        } else if (v.typeId() == QMetaType::Bool) {
            s.cType = SQL_C_BIT;
            s.data.assign(1, v.toBool() ? 1 : 0);
            s.ind = 1;
        } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            s.cType = SQL_C_DOUBLE;
            const double d = v.toDouble();
            s.data.assign(sizeof d, 0);
            std::memcpy(s.data.data(), &d, sizeof d);
            s.ind = sizeof d;
        } else if (v.typeId() == QMetaType::QDate) {
            s.cType = SQL_C_TYPE_DATE;
            const QDate d = v.toDate();
            // The date, time and timestamp structures are copied byte for byte into the slot,
            // which holds exactly one structure.
            DATE_STRUCT ds { SQLSMALLINT(d.year()), SQLUSMALLINT(d.month()), SQLUSMALLINT(d.day()) };
            s.data.assign(sizeof ds, 0);
            std::memcpy(s.data.data(), &ds, sizeof ds);
            s.ind = sizeof ds;
            if (!colSize)
                colSize = 10;
        } else if (v.typeId() == QMetaType::QTime) {
            s.cType = SQL_C_TYPE_TIME;
            const QTime t = v.toTime();
            TIME_STRUCT ts { SQLUSMALLINT(t.hour()), SQLUSMALLINT(t.minute()), SQLUSMALLINT(t.second()) };
            s.data.assign(sizeof ts, 0);
            std::memcpy(s.data.data(), &ts, sizeof ts);
            s.ind = sizeof ts;
            if (!colSize)
                colSize = 8;
        } else if (v.typeId() == QMetaType::QDateTime) {
            s.cType = SQL_C_TYPE_TIMESTAMP;
            const QDateTime dt = v.toDateTime();
            TIMESTAMP_STRUCT ts { SQLSMALLINT(dt.date().year()), SQLUSMALLINT(dt.date().month()),
                SQLUSMALLINT(dt.date().day()), SQLUSMALLINT(dt.time().hour()), SQLUSMALLINT(dt.time().minute()),
                SQLUSMALLINT(dt.time().second()), SQLUINTEGER(dt.time().msec()) * 1000000u };
            s.data.assign(sizeof ts, 0);
            std::memcpy(s.data.data(), &ts, sizeof ts);
            s.ind = sizeof ts;
            // With no size known, a timestamp is described as 23 characters with 3 digits of a
            // second, the precision of a millisecond.
            if (!colSize)
                colSize = 23;
            if (!digits)
                digits = 3;
        } else if (v.typeId() == QMetaType::QByteArray) {
            s.cType = SQL_C_BINARY;
            const QByteArray b = v.toByteArray();
            // At least one byte is allocated, so an empty array still binds a real buffer, with an
            // indicator of 0.
            s.data.assign(size_t(qMax<qsizetype>(b.size(), 1)), 0);
            std::memcpy(s.data.data(), b.constData(), size_t(b.size()));
            s.ind = b.size();
            colSize = qMax<SQLULEN>(colSize, SQLULEN(b.size()));
        } else {
            // Int, LongLong, UInt and Short values all bind as 64-bit integers.
            s.cType = SQL_C_SBIGINT;
            const SQLBIGINT n = v.toLongLong();
            s.data.assign(sizeof n, 0);
            std::memcpy(s.data.data(), &n, sizeof n);
            s.ind = sizeof n;
        }
        // A column size of zero is raised to 1 before binding.
        if (!colSize)
            colSize = 1;
        AdoOdbc::check(SQLBindParameter(stmt, SQLUSMALLINT(i + 1), io, s.cType, SQLSMALLINT(sqlType), colSize, digits,
                           s.data.data(), SQLLEN(s.data.size()), &s.ind),
            SQL_HANDLE_STMT, stmt, connection, QStringLiteral("BindParameter"));
    }
}

QStringList AdoParameterBuffers::readBack(const QList<AdoParameterPtr> &params) const
{
    QStringList refused;
    // Only slots that come back and were bound as text are read; the other kinds of binding are
    // all inputs.
    for (int i = 0; i < params.size() && size_t(i) < m_slots.size(); ++i) {
        const Slot &s = m_slots[size_t(i)];
        if (s.direction == adParamInput || s.direction == adParamUnknown || s.cType != SQL_C_CHAR)
            continue;
        // Only pure output slots can carry the mark, because an INOUT slot's indicator starts at
        // its input length.
        if (s.direction == adParamOutput && s.ind == s.notReturned()) {
            // Empty, as ADO leaves an output parameter the provider did not set.
            params[i]->setValue(QVariant());
            continue;
        }
        if (s.ind == SQL_NULL_DATA) {
            params[i]->setValue(omb::dbNull());
            continue;
        }
        // A value the driver cut is read up to the terminator. Example: a 256-byte buffer with an
        // indicator of 300 gives 255 bytes.
        const SQLLEN len
            = (s.ind == SQL_NO_TOTAL || s.ind >= SQLLEN(s.data.size())) ? SQLLEN(s.data.size()) - 1 : s.ind;
        if (s.dateText) {
            TIMESTAMP_STRUCT t;
            // Date text that was cut or cannot be parsed leaves the parameter Empty, and its name
            // (or its 1-based position when it has none) is reported.
            if (s.ind == SQL_NO_TOTAL || s.ind >= SQLLEN(s.data.size())
                || !omb::structFromDriverText(s.data.data(), std::ptrdiff_t(len), t)) {
                params[i]->setValue(QVariant());
                refused << (params[i]->Name().isEmpty() ? QString::number(i + 1) : params[i]->Name());
                continue;
            }
            const QDate day(t.year, t.month, t.day);
            if (s.adoType == adDBDate) {
                params[i]->setValue(day);
                continue;
            }
            // Its microseconds, and a moment the local clock skips, as a column's are.
            AdoTimestamp exact;
            exact.date = day;
            exact.hour = static_cast<unsigned char>(t.hour);
            exact.minute = static_cast<unsigned char>(t.minute);
            exact.second = static_cast<unsigned char>(t.second);
            exact.nanoseconds = t.fraction;
            // AdoTimestamp is kept only when the fraction needs it; otherwise the plain value is
            // stored.
            params[i]->setValue(AdoTimestamp::needed(t.fraction) ? QVariant::fromValue(exact) : exact.value());
            continue;
        }
        const QString text = QString::fromUtf8(s.data.data(), len);
        const QVariant v = adoValueFromText(s.adoType, text);
        // A converted value that isUndeliverable rejects is replaced by the raw text.
        params[i]->setValue(isUndeliverable(v) ? QVariant(text) : v);
    }
    return refused;
}

// --- AdoCommand

AdoCommand::AdoCommand()
    : m_parameters(this)
{
    // A new command starts with these provider properties; the two "Preserve" properties can only
    // be read.
    m_properties.set(QStringLiteral("Force no parameter rebinding when executing a command"), adBoolean, false,
        adPropRead | adPropWrite);
    m_properties.set(kNoPreparation, adBoolean, false, adPropRead | adPropWrite);
    m_properties.set(QStringLiteral("Preserve on Commit"), adBoolean, true, adPropRead);
    m_properties.set(QStringLiteral("Preserve on Abort"), adBoolean, true, adPropRead);
}

AdoCommand::~AdoCommand() = default;

void AdoCommand::setActiveConnection(const AdoConnectionPtr &connection)
{
    // The timeout is copied when the connection is set, so a later change to the connection's
    // CommandTimeout does not reach this command.
    m_connection = connection;
    if (connection)
        m_timeout = connection->CommandTimeout();
}

void AdoCommand::setCommandText(const QString &text)
{
    m_text = text;
}

AdoConnection &AdoCommand::connection() const
{
    if (!m_connection || m_connection->State() != adStateOpen)
        AdoOdbc::raise(AdoErrorCode::adErrInvalidConnection,
            QStringLiteral("The connection cannot be used to perform this operation. It is either closed or "
                           "invalid in this context."),
            kSource);
    return *m_connection;
}

AdoParameterPtr AdoCommand::CreateParameter(
    const QString &name, int type, int direction, long size, const QVariant &value) const
{
    return std::make_shared<AdoParameter>(name, type, direction, size, value);
}

bool AdoCommand::prepares() const
{
    // The provider's property wins over Prepared for a command with
    // parameters: such a command runs directly (SQLExecDirect), its parameters
    // bound all the same.
    if (m_parameters.Count() > 0 && m_properties.value(kNoPreparation).toBool())
        return false;
    return m_prepared;
}

QString AdoCommand::effectiveSql() const
{
    // Without a connection the table name is used unquoted. A stored procedure "p" with two
    // parameters becomes {call p(?,?)}.
    if (m_commandType == adCmdTable || m_commandType == adCmdTableDirect)
        return QStringLiteral("SELECT * FROM ") + (m_connection ? m_connection->quoteName(m_text) : m_text);
    if (m_commandType == adCmdStoredProc) {
        QStringList marks;
        for (int i = 0; i < m_parameters.Count(); ++i)
            marks << QStringLiteral("?");
        return QStringLiteral("{call %1(%2)}").arg(m_text, marks.join(QLatin1Char(',')));
    }
    return m_text;
}

std::unique_ptr<AdoServerCursor> AdoCommand::run(long *recordsAffected, int cursorType, int lockType)
{
    AdoConnection &conn = connection();
    conn.refuseUnserved(effectiveSql());
    SQLHSTMT st = static_cast<SQLHSTMT>(conn.allocStatement());
    // The guard frees the statement on every exit, including raises, until the statement is handed
    // to a cursor.
    bool handedOver = false;
    struct Free
    {
        SQLHSTMT h;
        bool &handed;
        ~Free()
        {
            if (!handed)
                SQLFreeHandle(SQL_HANDLE_STMT, h);
        }
    } guard { st, handedOver };
    if (m_timeout > 0)
        SQLSetStmtAttr(st, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(m_timeout)), 0);
    std::shared_ptr<AdoParameterBuffers> buffers;
    if (m_parameters.Count() > 0) {
        // Shared with the cursor, so the bound buffers outlive run while that cursor still holds
        // the statement.
        buffers = std::make_shared<AdoParameterBuffers>();
        buffers->bind(st, m_parameters.items(), &conn);
    }
    const QByteArray sql = effectiveSql().toUtf8();
    // Set around execution so that Cancel can reach the statement, and cleared again before check
    // can raise.
    m_executing = true;
    m_runningStmt = st;
    SQLRETURN rc;
    // A result's columns are known only once it runs (describing it first
    // would cost a round trip to the server for every statement), so every
    // execute brings its first rows only: long values show at once, and a
    // result of more rows pays one more fetch, not a round trip on every
    // statement.
    conn.beginExecute();
    {
        // Ending the program cancels it from the thread that takes the signal.
        const RunningStatements::Guard running(st);
        if (prepares()) {
            rc = SQLPrepare(st, (SQLCHAR *)sql.constData(), SQL_NTS);
            if (AdoOdbc::succeeded(rc))
                rc = SQLExecute(st);
        } else {
            rc = SQLExecDirect(st, (SQLCHAR *)sql.constData(), SQL_NTS);
        }
    }
    conn.endExecute();
    m_executing = false;
    m_runningStmt = nullptr;
    // Checked only after beginExecute has been matched by endExecute and the running state has
    // been cleared.
    AdoOdbc::check(rc, SQL_HANDLE_STMT, st, &conn, QStringLiteral("Execute"));

    SQLSMALLINT cols = 0;
    SQLNumResultCols(st, &cols);
    SQLLEN count = -1;
    // The count comes from the first result; results after it that have no columns are passed over
    // until one has columns or none remain.
    if (cols == 0) {
        SQLRowCount(st, &count);
        // A procedure may give its rows after a first count-only result.
        for (;;) {
            const SQLRETURN more = SQLMoreResults(st);
            if (!AdoOdbc::succeeded(more))
                break;
            // The next result's warnings are the statement's as much as the first's.
            if (more == SQL_SUCCESS_WITH_INFO)
                for (const AdoError &e : AdoOdbc::diagnostics(SQL_HANDLE_STMT, st, false))
                    conn.Errors().append(e);
            SQLNumResultCols(st, &cols);
            if (cols > 0)
                break;
        }
    }
    // Parameters are read back after the results that only carry a count have been passed over.
    const QStringList refused = buffers ? buffers->readBack(m_parameters.items()) : QStringList();
    if (recordsAffected)
        *recordsAffected = cols > 0 ? -1L : long(count);
    // A value the driver could not give is not shown as another: the other
    // parameters hold theirs, and the run reports the ones it could not read.
    if (!refused.isEmpty())
        AdoOdbc::raise(AdoErrorCode::DB_E_ERRORSOCCURRED,
            QStringLiteral("Multiple-step operation generated errors. Check each status value. (parameter %1)")
                .arg(refused.join(QStringLiteral(", "))),
            kSource);
    if (cols == 0)
        return nullptr;
    handedOver = true;
    Q_UNUSED(cursorType);
    Q_UNUSED(lockType);
    return std::make_unique<AdoServerCursor>(m_connection, st, buffers);
}

AdoRecordsetPtr AdoCommand::Execute(long *recordsAffected, const QList<QVariant> &parameters, int options)
{
    // Options whose low bits give a command type replace the command type, masked to 0x20f.
    if (options != adCmdUnspecified && options > 0 && (options & 0x0f))
        m_commandType = options & 0x20f;
    // Values are assigned by position; extra values, and parameters beyond the values given, are
    // left as they are.
    for (int i = 0; i < parameters.size() && i < m_parameters.Count(); ++i)
        m_parameters.Item(i).setValue(parameters[i]);
    std::unique_ptr<AdoServerCursor> cursor = run(recordsAffected, adOpenForwardOnly, adLockReadOnly);
    // A recordset is always returned; it is opened only when the run produced a result with
    // columns.
    AdoRecordsetPtr rs = AdoRecordset::create();
    if (cursor) {
        rs->m_command = shared_from_this();
        rs->m_connection = m_connection;
        rs->m_source = m_text;
        rs->openFromStatement(std::move(cursor), false);
    }
    return rs;
}

void AdoCommand::Cancel()
{
    // Does nothing unless run is between its start and the end of SQLExecute or SQLExecDirect.
    if (m_runningStmt)
        SQLCancel(static_cast<SQLHSTMT>(m_runningStmt));
}
