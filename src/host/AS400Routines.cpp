// Procedure, function and trigger source rebuilt from the host catalog (QSYS2).
#include "AS400Utils.h"

#include "HostCatalogQuery.h"
#include "RoutineParm.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/SqlText.h>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString Tab = QStringLiteral("\t");
constexpr long ErrorNumber = 123321123;

[[noreturn]] void raise(const QString &description)
{
    throw OmbError(ErrorNumber, QStringLiteral("AS400Utils"), description);
}

QString field(const AdoRecordsetPtr &rs, int index)
{
    return HostCatalogQuery::text(rs->Fields().Item(index).Value());
}

QString qualified(const QString &library, const QString &separator, const QString &name)
{
    return omb::db2Name(library.trimmed()) + separator + omb::db2Name(name.trimmed());
}

// The clause of SQL_DATA_ACCESS; nothing for a value outside the host's four.
QString dataAccessClause(const QString &access)
{
    const QString a = access.trimmed();
    if (a == QLatin1String("NONE"))
        return QStringLiteral(" NO SQL ") + CrLf;
    if (a == QLatin1String("CONTAINS"))
        return QStringLiteral(" CONTAINS SQL ") + CrLf;
    if (a == QLatin1String("READS"))
        return QStringLiteral(" READS SQL DATA ") + CrLf;
    if (a == QLatin1String("MODIFIES"))
        return QStringLiteral(" MODIFIES SQL DATA ") + CrLf;
    return QString();
}

// "*LIBL/PGM" names the program without a library: the library part goes.
QString withoutLibraryList(QString name)
{
    if (name.contains(QLatin1String("*LIBL"), Qt::CaseInsensitive)) {
        name.replace(QLatin1String("*LIBL"), QLatin1String(" "));
        name.replace(QLatin1Char('/'), QLatin1Char(' '));
    }
    return name;
}

bool isSqlBody(const QString &routineBody)
{
    // A null body counts as SQL.
    const QString body = routineBody.trimmed();
    return body.isEmpty() || body == QLatin1String("SQL");
}

QString routineBody(const std::shared_ptr<AdoConnection> &connection, const QString &separator, const QString &schema,
    const QString &specificName)
{
    const AdoRecordsetPtr rs = HostCatalogQuery::open(connection,
        QStringLiteral("select clob(routine_definition) from qsys2") + separator
            + QStringLiteral("sysroutines where specific_schema = ? and specific_name = ?"),
        { schema, specificName }, 1);
    if (rs->Eof()) {
        rs->Close();
        raise(QStringLiteral("Error Retrieveing Procedure Code"));
    }
    const QString body = field(rs, 0);
    rs->Close();
    return body;
}

} // namespace

QString AS400Utils::firstLineEnd(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n'))
            return QStringLiteral("\n");
        if (text.at(i) == QLatin1Char('\r'))
            return QStringView(text).mid(i, 2) == CrLf ? CrLf : QStringLiteral("\r");
    }
    return {};
}

QString AS400Utils::withLineEnd(const QString &text, const QString &lineEnd)
{
    if (lineEnd == CrLf)
        return text;
    QString out = text;
    return out.replace(CrLf, lineEnd);
}

AS400Utils::RetrievedBody AS400Utils::retrievedBody(const QString &stored, bool afterOpener)
{
    const QString own = firstLineEnd(stored);
    if (!own.isEmpty())
        return { stored, own };
    QString body = stored;
    if (afterOpener) {
        const QString opener
            = body.startsWith(QLatin1String("BEGIN ATOMIC")) ? QStringLiteral("BEGIN ATOMIC") : QStringLiteral("BEGIN");
        const qsizetype at = body.indexOf(opener);
        if (at >= 0)
            body.insert(at + opener.size(), CrLf);
    }
    return { SQLParse(body), CrLf };
}

QList<RoutineParm> AS400Utils::readParms(const std::shared_ptr<AdoConnection> &connection, const QString &separator,
    const QString &library, const QString &specificName)
{
    const AdoRecordsetPtr rs = HostCatalogQuery::open(connection,
        QStringLiteral("select parameter_name,parameter_mode,data_type,numeric_scale,numeric_precision,ccsid,"
                       "character_maximum_length,ordinal_position,row_type from qsys2")
            + HostCatalogQuery::separator(separator)
            + QStringLiteral("sysparms where specific_schema = ? and specific_name = ? order by ordinal_position"),
        { library, specificName }, 100);
    QList<RoutineParm> parms;
    for (; !rs->Eof(); rs->MoveNext()) {
        AdoFields &f = rs->Fields();
        RoutineParm p;
        p.name = HostCatalogQuery::isNull(f.Item(0).Value()) ? QVariant() : QVariant(field(rs, 0).trimmed());
        p.mode = field(rs, 1).trimmed();
        p.dataType = field(rs, 2).trimmed();
        p.scale = HostCatalogQuery::isNull(f.Item(3).Value()) ? QVariant() : f.Item(3).Value();
        p.precision = HostCatalogQuery::isNull(f.Item(4).Value()) ? QVariant() : f.Item(4).Value();
        p.length = HostCatalogQuery::isNull(f.Item(6).Value()) ? QVariant() : f.Item(6).Value();
        p.rowType = field(rs, 8).trimmed();
        parms.append(p);
    }
    rs->Close();
    return parms;
}

QString AS400Utils::procedureParmList(const QList<RoutineParm> &parms)
{
    if (parms.isEmpty())
        return QStringLiteral(" () ") + CrLf;
    QString text = QStringLiteral("( ");
    for (int k = 0; k < parms.size(); ++k) {
        const RoutineParm &p = parms.at(k);
        text += p.mode + QLatin1Char(' ') + omb::db2Name(p.nameText()) + QLatin1Char(' ') + p.sqlType()
            + (k + 1 < parms.size() ? QStringLiteral(",") : QStringLiteral(")")) + CrLf;
    }
    return text;
}

// The inputs in parentheses (closed also when there are none), then the result
// row, wherever the catalog puts it; a table function's result columns as its
// RETURNS TABLE clause, one column a line.
QString AS400Utils::functionParmList(const QList<RoutineParm> &parms)
{
    QList<RoutineParm> inputs;
    QList<RoutineParm> results;
    QList<RoutineParm> columns;
    for (const RoutineParm &p : parms)
        (p.isResultColumn() ? columns : p.isOut() ? results : inputs).append(p);
    QString text;
    if (inputs.isEmpty()) {
        text = QStringLiteral(" () ") + CrLf;
    } else {
        text = QStringLiteral("( ");
        for (int k = 0; k < inputs.size(); ++k) {
            const RoutineParm &p = inputs.at(k);
            text += Tab + omb::db2Name(p.nameText()) + QLatin1Char(' ') + p.sqlType()
                + (k + 1 < inputs.size() ? QStringLiteral(",") : QStringLiteral(")")) + CrLf;
        }
    }
    for (const RoutineParm &p : results) {
        const QString name = p.nameText().trimmed();
        text += QStringLiteral(" RETURNS ") + (name.isEmpty() ? QString() : omb::db2Name(name)) + QLatin1Char(' ')
            + p.sqlType() + CrLf;
    }
    if (!columns.isEmpty()) {
        text += QStringLiteral(" RETURNS TABLE (") + CrLf;
        for (int k = 0; k < columns.size(); ++k) {
            const RoutineParm &c = columns.at(k);
            text += Tab + omb::db2Name(c.nameText()) + QLatin1Char(' ') + c.sqlType()
                + (k + 1 < columns.size() ? QStringLiteral(",") : QStringLiteral(")")) + CrLf;
        }
    }
    return text;
}

QString AS400Utils::ParseProcHeader(const QString &library, const QString &procedureName, const QString &specificName,
    const std::shared_ptr<AdoConnection> &connection, const QString &separator)
{
    const QString sep = HostCatalogQuery::separator(separator);
    const AdoRecordsetPtr rs = HostCatalogQuery::open(connection,
        QStringLiteral("select routine_body,external_name,external_language,parameter_style,is_deterministic,"
                       "sql_data_access,result_sets from qsys2")
            + sep + QStringLiteral("sysprocs where specific_schema = ? and specific_name = ?"),
        { library, specificName }, 1);
    if (rs->Eof()) {
        rs->Close();
        raise(QStringLiteral("Error Retrieveing Procedure Code"));
    }
    const QList<RoutineParm> parms = readParms(connection, sep, library, specificName);

    QString text = QStringLiteral("CREATE PROCEDURE ") + qualified(library, sep, procedureName) + CrLf;
    text += procedureParmList(parms);
    text += QStringLiteral(" RESULT SETS ") + field(rs, 6) + CrLf;
    if (!isSqlBody(field(rs, 0))) {
        QString name = withoutLibraryList(field(rs, 1));
        if (name.contains(QLatin1Char('/')) && sep != QLatin1String("/"))
            name.replace(QLatin1Char('/'), sep);
        text += QStringLiteral(" EXTERNAL NAME ") + name + CrLf + QStringLiteral(" LANGUAGE ") + field(rs, 2) + CrLf
            + QStringLiteral(" PARAMETER STYLE ") + field(rs, 3) + CrLf;
    } else {
        text += QStringLiteral(" LANGUAGE SQL");
    }
    if (procedureName.trimmed() != specificName.trimmed())
        text += QStringLiteral(" SPECIFIC ") + omb::db2Name(specificName.trimmed()) + CrLf;
    text += (field(rs, 4) == QLatin1String("YES") ? QStringLiteral(" DETERMINISTIC ")
                                                  : QStringLiteral(" NOT DETERMINISTIC "))
        + CrLf;
    text += dataAccessClause(field(rs, 5));
    rs->Close();
    return text + QStringLiteral("  ");
}

QString AS400Utils::ParseFuncHeader(const QString &library, const QString &functionName, const QString &specificName,
    const std::shared_ptr<AdoConnection> &connection, const QString &separator)
{
    const QString sep = HostCatalogQuery::separator(separator);
    const AdoRecordsetPtr rs = HostCatalogQuery::open(connection,
        QStringLiteral("SELECT specific_schema,specific_name, routine_schema,routine_name, routine_body,external_name,"
                       "external_language, parameter_style,is_deterministic,sql_data_access, number_of_results,"
                       "in_parms, function_origin,function_type,external_action, is_null_call,scratch_pad,final_call,"
                       " parallelizable,dbinfo, source_specific_schema,source_specific_name, is_user_defined_cast"
                       " FROM qsys2")
            + sep + QStringLiteral("sysfuncs where specific_schema=? and specific_name=?"),
        { library, specificName }, 1);
    if (rs->Eof()) {
        rs->Close();
        raise(QStringLiteral("Error Retrieveing Procedure Code"));
    }
    const QList<RoutineParm> parms = readParms(connection, sep, library, specificName);
    const bool sqlBody = isSqlBody(field(rs, 4));

    QString text = QStringLiteral("CREATE FUNCTION ") + qualified(library, sep, functionName) + CrLf;
    text += functionParmList(parms);
    if (!HostCatalogQuery::isNull(rs->Fields().Item(5).Value())) {
        text += QStringLiteral(" EXTERNAL NAME '") + withoutLibraryList(field(rs, 5)) + QLatin1Char('\'') + CrLf
            + QStringLiteral(" PARAMETER STYLE ") + field(rs, 7) + CrLf + QStringLiteral(" LANGUAGE ") + field(rs, 6)
            + CrLf;
    } else {
        text += QStringLiteral(" LANGUAGE SQL") + CrLf;
    }
    if (functionName.trimmed() != specificName.trimmed())
        text += QStringLiteral(" SPECIFIC ") + omb::db2Name(specificName.trimmed()) + CrLf;
    text += (field(rs, 8) == QLatin1String("YES") ? QStringLiteral(" DETERMINISTIC ")
                                                  : QStringLiteral(" NOT DETERMINISTIC "))
        + CrLf;
    text += dataAccessClause(field(rs, 9));
    text += (field(rs, 15) == QLatin1String("YES") ? QStringLiteral(" CALLED ON NULL INPUT ")
                                                   : QStringLiteral(" RETURNS NULL ON NULL INPUT "))
        + CrLf;
    text += (field(rs, 14) == QLatin1String("E") ? QStringLiteral(" EXTERNAL ACTION ")
                                                 : QStringLiteral(" NO EXTERNAL ACTION "))
        + CrLf;
    if (!sqlBody) {
        const int pad = field(rs, 16).toInt();
        text += (pad == 0 ? QStringLiteral(" NO SCRATCHPAD ") : QStringLiteral(" SCRATCHPAD %1").arg(pad)) + CrLf;
        text += (field(rs, 17) == QLatin1String("YES") ? QStringLiteral(" FINAL CALL ")
                                                       : QStringLiteral(" NO FINAL CALL "))
            + CrLf;
    }
    text += (field(rs, 18) == QLatin1String("YES") ? QStringLiteral(" ALLOW PARALLEL ")
                                                   : QStringLiteral(" DISALLOW PARALLEL "))
        + CrLf;
    if (!sqlBody)
        text += (field(rs, 19) == QLatin1String("YES") ? QStringLiteral(" DBINFO ") : QStringLiteral(" NO DBINFO "))
            + CrLf;
    rs->Close();
    return text + QStringLiteral("  ");
}

QString AS400Utils::RetrieveProcedureDef(const QString &specificSchema, const QString &specificName,
    const QString &procedureName, const std::shared_ptr<AdoConnection> &connection, const QString &separator)
{
    const QString sep = HostCatalogQuery::separator(separator);
    const RetrievedBody body = retrievedBody(routineBody(connection, sep, specificSchema, specificName), false);
    return withLineEnd(ParseProcHeader(specificSchema, procedureName, specificName, connection, sep)
                   + QStringLiteral("/*Begin Procedure Code*/") + CrLf,
               body.lineEnd)
        + body.text;
}

QString AS400Utils::RetrieveFunctionDef(const QString &specificSchema, const QString &specificName,
    const QString &functionName, const std::shared_ptr<AdoConnection> &connection, const QString &separator)
{
    const QString sep = HostCatalogQuery::separator(separator);
    const RetrievedBody body = retrievedBody(routineBody(connection, sep, specificSchema, specificName), false);
    return withLineEnd(ParseFuncHeader(specificSchema, functionName, specificName, connection, sep)
                   + QStringLiteral("/*Begin Function Code*/") + CrLf,
               body.lineEnd)
        + body.text;
}

QString AS400Utils::ParseTrigger(const QString &triggerName, const QString &triggerSchema,
    const std::shared_ptr<AdoConnection> &connection, const QString &separator)
{
    const QString sep = HostCatalogQuery::separator(separator);
    const QString where = QStringLiteral(" where trigger_schema=? and trigger_name=? ");
    const QList<QString> keys { triggerSchema, triggerName };
    const AdoRecordsetPtr rs = HostCatalogQuery::open(connection,
        QStringLiteral("SELECT event_object_schema, event_object_table,event_manipulation,action_timing, "
                       "action_order,action_orientation,trigger_mode, trigger_program_name,trigger_program_library,"
                       "operative,threadsafe,multithreaded_job_action, allow_repeated_change , "
                       "trigger_update_condition, trigger_schema, trigger_name,action_reference_old_row, "
                       "action_reference_new_row,action_reference_old_table,action_reference_new_table From qsys2")
            + sep + QStringLiteral("systriggers") + where,
        keys, 1);
    if (rs->Eof()) {
        rs->Close();
        return QString();
    }
    const QString programName = field(rs, 7).trimmed();
    const QString programLibrary = field(rs, 8).trimmed();
    const QString event = field(rs, 2);

    QString text = QStringLiteral("CREATE TRIGGER ") + qualified(field(rs, 14), sep, field(rs, 15)) + CrLf + Tab
        + field(rs, 3) + QLatin1Char(' ') + event + CrLf;
    if (event == QLatin1String("UPDATE")) {
        const AdoRecordsetPtr cols = HostCatalogQuery::open(connection,
            QStringLiteral("select triggered_update_columns from qsys2") + sep
                + QStringLiteral("systrigupd where trigger_schema = ? and trigger_name = ?"),
            keys, 100);
        QStringList names;
        for (; !cols->Eof(); cols->MoveNext())
            names.append(omb::db2Name(field(cols, 0).trimmed()));
        cols->Close();
        if (!names.isEmpty()) {
            text += QStringLiteral(" OF ") + CrLf;
            for (int k = 0; k + 1 < names.size(); ++k)
                text += Tab + names.at(k) + QStringLiteral(", ") + CrLf;
            text += names.last() + CrLf;
        }
    }
    text += Tab + QStringLiteral("ON ") + qualified(field(rs, 0), sep, field(rs, 1)) + CrLf;
    static const char *const refs[] = { " OLD ROW AS ", " NEW ROW AS ", " OLD TABLE AS ", " NEW TABLE AS " };
    bool referencing = false;
    for (int k = 0; k < 4; ++k) {
        const QVariant v = rs->Fields().Item(16 + k).Value();
        if (HostCatalogQuery::isNull(v))
            continue;
        if (!referencing)
            text += Tab + QStringLiteral("REFERENCING");
        referencing = true;
        text += Tab + QLatin1String(refs[k]) + omb::db2Name(HostCatalogQuery::text(v).trimmed()) + CrLf;
    }
    text += Tab + QStringLiteral("FOR EACH ") + field(rs, 5) + CrLf + Tab + QStringLiteral("MODE ") + field(rs, 6)
        + CrLf;
    rs->Close();

    const AdoRecordsetPtr cond = HostCatalogQuery::open(connection,
        QStringLiteral("select action_condition from qsys2") + sep + QStringLiteral("systriggers") + where, keys, 1);
    QString condition;
    if (!cond->Eof())
        condition = field(cond, 0);
    cond->Close();

    const AdoRecordsetPtr action = HostCatalogQuery::open(connection,
        QStringLiteral("select action_statement from qsys2") + sep + QStringLiteral("systriggers") + where, keys, 1);
    const bool found = !action->Eof();
    const QString stored = found ? field(action, 0) : QString();
    action->Close();

    // The rebuilt lines end as the body's do; the condition is the catalog's text.
    const RetrievedBody body = retrievedBody(stored, true);
    text = withLineEnd(text, body.lineEnd);
    if (!condition.isEmpty())
        text += withLineEnd(QStringLiteral("/*WHEN CONDITION*/") + CrLf + QStringLiteral("WHEN ") + CrLf, body.lineEnd)
            + condition;
    if (found) {
        if (!stored.isEmpty()) {
            text += withLineEnd(QStringLiteral("/*Procedure Definition*/") + CrLf, body.lineEnd) + body.text;
        } else {
            text += CrLf + QStringLiteral("/*This trigger is an external program and was") + CrLf
                + QStringLiteral("created using the ADDPFTRG command.  The external") + CrLf
                + QStringLiteral("program name is ") + programLibrary + QLatin1Char('/') + programName
                + QStringLiteral(" */");
        }
    }
    return text + QStringLiteral("  ");
}
