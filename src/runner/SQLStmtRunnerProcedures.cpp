// Procedure calls: the parameter list read from the host catalog, the call
// text, and the parameter dialog for its values.
#include "SQLStmtRunner.h"

#include "IParameterDialog.h"
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/SqlText.h>
#include <ombRuntime/TextPad.h>

#include <QDateTime>

namespace {

int directionForMode(const QString &mode)
{
    if (mode == QLatin1String("IN"))
        return adParamInput;
    if (mode == QLatin1String("OUT"))
        return adParamOutput;
    return adParamInputOutput;
}

// The catalog names a parameter's type in full ("CHARACTER VARYING") or, as
// the host's other catalog files do, in its short form ("VARCHAR"): both mean
// the same declared type.
QString catalogTypeName(const QString &type)
{
    static const struct
    {
        const char *shortName;
        const char *fullName;
    } aliases[] = {
        { "CHAR", "CHARACTER" },
        { "VARCHAR", "CHARACTER VARYING" },
        { "CLOB", "CHARACTER LARGE OBJECT" },
        { "VARGRAPHIC", "GRAPHIC VARYING" },
        { "BLOB", "BINARY LARGE OBJECT" },
        { "DOUBLE", "DOUBLE PRECISION" },
        { "TIMESTMP", "TIMESTAMP" },
    };
    for (const auto &a : aliases)
        if (type == QLatin1String(a.shortName))
            return QString::fromLatin1(a.fullName);
    return type;
}

bool isCharacterType(const QString &catalogType)
{
    const QString type = catalogTypeName(catalogType);
    return type == QLatin1String("CHARACTER") || type == QLatin1String("CHARACTER VARYING")
        || type == QLatin1String("CHARACTER LARGE OBJECT") || type == QLatin1String("GRAPHIC")
        || type == QLatin1String("GRAPHIC VARYING");
}

// The parameter a catalog row describes, for providers that cannot derive them.
AdoParameterPtr parameterFromCatalog(
    const AdoCommand &cmd, const QString &name, const QString &type, long length, int precision, int scale, bool *known)
{
    struct Map
    {
        const char *name;
        int ado;
        int sizeFrom; // 0 none, 1 length, 2 precision
        int initial; // 0 zero, 1 blanks of the length, 2 one blank
    };
    static const Map maps[] = {
        { "CHARACTER", adChar, 1, 1 },
        { "GRAPHIC", adBinary, 1, 1 },
        { "CHARACTER VARYING", adVarChar, 1, 2 },
        { "CHARACTER LARGE OBJECT", adLongVarChar, 1, 2 },
        { "GRAPHIC VARYING", adVarBinary, 1, 2 },
        { "BINARY LARGE OBJECT", adLongVarBinary, 1, 2 },
        { "SMALLINT", adSmallInt, 0, 0 },
        { "NUMERIC", adNumeric, 0, 0 },
        { "DOUBLE PRECISION", adDouble, 0, 0 },
        { "REAL", adSingle, 0, 0 },
        { "INTEGER", adInteger, 0, 0 },
        { "TIMESTAMP", adDBTimeStamp, 0, 0 },
        { "DATE", adDate, 0, 0 },
        { "DECIMAL", adDecimal, 2, 0 },
    };
    const QString fullType = catalogTypeName(type);
    for (const Map &m : maps) {
        if (fullType != QLatin1String(m.name))
            continue;
        *known = true;
        const long size = m.sizeFrom == 1 ? length : m.sizeFrom == 2 ? precision : 0;
        QVariant value = m.initial == 1 ? QVariant(QString(int(qMax(0L, length)), QLatin1Char(' ')))
            : m.initial == 2            ? QVariant(QStringLiteral(" "))
                                        : QVariant(0);
        AdoParameterPtr p = cmd.CreateParameter(name, m.ado, adParamInput, size, value);
        if (m.ado == adDecimal) {
            p->setNumericScale(scale);
            p->setPrecision(precision);
        }
        return p;
    }
    *known = false;
    return nullptr;
}

} // namespace

// The state both procedure runs start from, and the query of the procedure's
// parameters in the host catalog; returns the catalog separator in use.
QString SQLStmtRunner::beginProcedureRun(
    const QString &procname, const QString &proclib, const AdoConnectionPtr &Conn, bool showdw)
{
    MyCon = Conn;
    CMD1 = AdoCommand::create();
    proccmd = AdoCommand::create();
    CmdParms = AdoCommand::create();
    CmdParms->setActiveConnection(MyCon);
    mvarShowDW = showdw;
    StmtType = KindCall;

    const QString separator = catalogSeparator();
    proccmd->setActiveConnection(Session::instance().MainConnection());
    proccmd->setCommandText(
        QStringLiteral("select PARAMETER_MODE, PARAMETER_NAME, DATA_TYPE, NUMERIC_SCALE, NUMERIC_PRECISION, "
                       "CHARACTER_MAXIMUM_LENGTH, ORDINAL_POSITION from qsys2")
        + separator + QStringLiteral("sysparms where SPECIFIC_SCHEMA=? and SPECIFIC_NAME=? order by ORDINAL_POSITION"));
    proccmd->Parameters().Append(proccmd->CreateParameter(QStringLiteral("P1"), adVarChar, adParamInput, 128, proclib));
    proccmd->Parameters().Append(
        proccmd->CreateParameter(QStringLiteral("P2"), adVarChar, adParamInput, 128, procname));
    return separator;
}

void SQLStmtRunner::RunProcedure(const QString &procname, const QString &proclib, const AdoConnectionPtr &Conn,
    bool showdw, const QString &RoutineName)
{
    auto self = keepAlive();
    try {
        const QString separator = beginProcedureRun(procname, proclib, Conn, showdw);
        proccmd->setCommandTimeout(0);

        // The names come from the catalog: they are quoted, never spliced as they stand.
        const QString head = QStringLiteral("CALL ") + db2Name(proclib.trimmed()) + separator
            + db2Name(RoutineName.trimmed()) + QStringLiteral(" (");

        AdoRecordsetPtr list = AdoRecordset::create();
        list->setCacheSize(100);
        list->setCursorLocation(adUseClient);
        list->Open(proccmd);
        CMD1->setActiveConnection(MyCon);

        if (list->Eof()) {
            list->Close();
            CMD1->setCommandText(head + QLatin1Char(')'));
        } else {
            list->MoveLast();
            list->MoveFirst();
            list->setActiveConnection(nullptr);
            const long n = list->RecordCount();
            const QString markers = QStringLiteral("?,").repeated(int(n - 1)) + QStringLiteral("?)");
            CMD1->setCommandText(head + markers);
            CMD1->setCommandTimeout(0);
            CmdParms->setCommandText(head + markers);
            CmdParms->setCommandType(adCmdUnknown);
            CmdParms->setPrepared(true);
            try {
                CmdParms->Parameters().Refresh();
            } catch (const OmbError &) {
                CmdParms->Parameters().clear();
            }
            CMD1->setCommandTimeout(0);

            if (CmdParms->Parameters().Count() != n) {
                // The provider could not describe the call: the catalog does.
                CmdParms->Parameters().clear();
                int counter = 0;
                for (list->MoveFirst(); !list->Eof(); list->MoveNext(), ++counter) {
                    const QVariant name = list->Fields().Item(1).Value();
                    bool known = false;
                    AdoParameterPtr p = parameterFromCatalog(*CmdParms,
                        omb::isDbNull(name) ? QStringLiteral("P%1").arg(counter) : name.toString().trimmed(),
                        list->Fields().Item(2).Value().toString(), list->Fields().Item(5).Value().toLongLong(),
                        list->Fields().Item(4).Value().toInt(), list->Fields().Item(3).Value().toInt(), &known);
                    if (!p)
                        p = CmdParms->CreateParameter(QStringLiteral("P%1").arg(counter), adVarChar, adParamInput,
                            qMax(1LL, list->Fields().Item(5).Value().toLongLong()));
                    CmdParms->Parameters().Append(p);
                }
            }

            int counter = 0;
            for (list->MoveFirst(); !list->Eof(); list->MoveNext(), ++counter) {
                AdoParameter &p = CmdParms->Parameters().Item(counter);
                p.setDirection(directionForMode(list->Fields().Item(0).Value().toString()));
                const long declared = long(list->Fields().Item(5).Value().toLongLong());
                if (isCharacterType(list->Fields().Item(2).Value().toString()) && declared > 0) {
                    p.setSize(declared);
                    // A driver that cannot learn the declared length describes a
                    // default one (255): the value is bound, and an output one
                    // read back, at the length the catalog declares.
                    if (p.odbcSqlType())
                        p.setOdbcDescription(p.odbcSqlType(), (unsigned long)declared, p.odbcDigits());
                }
            }
            list->Close();
            mvarParmsBound = true;
            openParameterDialog(CmdParms, false);
            return;
        }
    } catch (const std::exception &e) {
        StmtError = true;
        ErrorInfo info = firstConnectionError();
        if (info.description.isEmpty())
            info = { describe(e), QString(), QString() };
        emit StatementError(QStringLiteral("Statement Prep"), info.description, info.sqlState,
            info.nativeError.isValid() ? QVariant(info.nativeError.toString()) : QVariant(QString()));
        return;
    }
    ExecuteAndShow();
}

void SQLStmtRunner::RunProcedureOld(
    const QString &procname, const QString &proclib, const AdoConnectionPtr &Conn, bool showdw)
{
    auto self = keepAlive();
    try {
        const QString separator = beginProcedureRun(procname, proclib, Conn, showdw);
        const QString head = QStringLiteral("CALL ") + db2Name(proclib.trimmed()) + separator
            + db2Name(procname.trimmed()) + QStringLiteral(" (");
        AdoRecordsetPtr list = AdoRecordset::create();
        list->setCacheSize(100);
        list->setCursorLocation(adUseClient);
        list->Open(proccmd);
        if (list->Eof()) {
            list->Close();
            return;
        }
        list->MoveLast();
        list->MoveFirst();
        list->setActiveConnection(nullptr);
        const long n = list->RecordCount();
        const QString markers = QStringLiteral("?,").repeated(int(n - 1)) + QStringLiteral("?)");
        CMD1->setActiveConnection(MyCon);
        CMD1->setCommandText(head + markers);
        CmdParms->setCommandText(head + markers);
        int counter = 0;
        for (; !list->Eof(); list->MoveNext(), ++counter) {
            const QVariant name = list->Fields().Item(1).Value();
            bool known = false;
            const QString pname = omb::isDbNull(name) ? QStringLiteral("P%1").arg(counter) : name.toString().trimmed();
            const QString type = list->Fields().Item(2).Value().toString();
            const long length = long(list->Fields().Item(5).Value().toLongLong());
            const int precision = list->Fields().Item(4).Value().toInt();
            const int scale = list->Fields().Item(3).Value().toInt();
            AdoParameterPtr p1 = parameterFromCatalog(*CMD1, pname, type, length, precision, scale, &known);
            if (!p1)
                continue;
            AdoParameterPtr p2 = parameterFromCatalog(*CmdParms, pname, type, length, precision, scale, &known);
            const int direction = directionForMode(list->Fields().Item(0).Value().toString());
            p1->setDirection(direction);
            p2->setDirection(direction);
            CMD1->Parameters().Append(p1);
            CmdParms->Parameters().Append(p2);
        }
        list->Close();
        mvarParmsBound = true;
        makeParameterDialog()->Show();
    } catch (const std::exception &e) {
        StmtError = true;
        emit StatementError(QStringLiteral("Statement Prep"), describe(e), QString(), QString());
    }
}

QVariant SQLStmtRunner::FieldValueForOutput(const AdoField &field)
{
    const QVariant v = field.Value();
    switch (field.Type()) {
    case adInteger: {
        const qlonglong n = v.toLongLong();
        if (n < -32768 || n > 32767)
            throw OmbError(6, QStringLiteral("SQLStmtRunner"), QStringLiteral("Overflow"));
        return QVariant(qint16(n));
    }
    case adDate:
    case adDBDate:
        return QVariant(v.toDateTime());
    case adDecimal:
        return QVariant(v.toString());
    case adChar:
        return PadRight(v, double(field.DefinedSize()));
    default:
        return v;
    }
}
