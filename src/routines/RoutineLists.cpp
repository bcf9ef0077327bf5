#include "RoutineLists.h"

#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoField.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoParameter.h>
#include <ombRuntime/AdoParameters.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/SqlText.h>

#include <QSet>

namespace {

QStringList headings(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    QStringList out;
    for (const auto &[first, second] : pairs) {
        QString h = QString::fromLatin1(first);
        if (second)
            h += QLatin1Char('\r') + QString::fromLatin1(second);
        out << h;
    }
    return out;
}

// A host list read whole into a client recordset that no longer needs the
// connection; the library goes in as a parameter, never into the text.
AdoRecordsetPtr readDetached(
    const AdoConnectionPtr &connection, const QString &sql, const LibraryChoice &choice, bool filtered)
{
    const AdoCommandPtr cmd = AdoCommand::create();
    cmd->setActiveConnection(connection);
    cmd->setCommandTimeout(0);
    cmd->setCommandText(sql);
    if (filtered) {
        cmd->Parameters().Append(cmd->CreateParameter(QStringLiteral("Library"), adVarChar, adParamInput,
            long(qMax<qsizetype>(1, choice.library.size())), choice.library));
    }
    const AdoRecordsetPtr rs = AdoRecordset::create();
    rs->setCacheSize(100);
    rs->setCursorLocation(adUseClient);
    rs->Open(cmd);
    if (!rs->Eof()) {
        rs->MoveLast();
        rs->MoveFirst();
    }
    rs->setActiveConnection(nullptr);
    return rs;
}

AdoRecordsetPtr readAttached(const AdoConnectionPtr &connection, const QString &sql, long cacheSize)
{
    const AdoRecordsetPtr rs = AdoRecordset::create();
    rs->setCacheSize(cacheSize);
    rs->Open(sql, connection);
    return rs;
}

bool allInDb2(const LibraryChoice &choice)
{
    return choice.library == RoutineLists::allLibraries();
}

} // namespace

QString RoutineLists::procedureSql400(const QString &separator, bool filtered)
{
    return QStringLiteral("select SPECIFIC_SCHEMA, SPECIFIC_NAME, EXTERNAL_NAME, IN_PARMS,OUT_PARMS,"
                          "INOUT_PARMS, ifnull(EXTERNAL_LANGUAGE,'SQL') as LNG, ROUTINE_NAME from qsys2")
        + separator
        + (filtered ? QStringLiteral("sysprocs  where specific_schema=? order by 1,2")
                    : QStringLiteral("sysprocs order by 1,2"));
}

QString RoutineLists::procedureRowsSql400(const QString &separator, bool filtered)
{
    return QStringLiteral("select SPECIFIC_SCHEMA, SPECIFIC_NAME, EXTERNAL_NAME, IN_PARMS,OUT_PARMS,INOUT_PARMS, "
                          "ifnull(EXTERNAL_LANGUAGE,'SQL'), ROUTINE_NAME from qsys2")
        + separator
        + (filtered ? QStringLiteral("sysprocs where SPECIFIC_SCHEMA=? order by 1,2")
                    : QStringLiteral("sysprocs order by 1,2"));
}

QStringList RoutineLists::procedureRows400(
    const AdoConnectionPtr &connection, const QString &separator, const QString &library)
{
    const bool filtered = !library.isEmpty();
    const AdoCommandPtr cmd = AdoCommand::create();
    cmd->setActiveConnection(connection);
    cmd->setCommandText(procedureRowsSql400(separator, filtered));
    if (filtered) {
        cmd->Parameters().Append(cmd->CreateParameter(
            QStringLiteral("Library"), adVarChar, adParamInput, long(library.size()), library.toUpper()));
    }
    const AdoRecordsetPtr rs = AdoRecordset::create();
    rs->setCacheSize(1000);
    rs->Open(cmd);
    QStringList rows;
    for (; !rs->Eof(); rs->MoveNext()) {
        QStringList values;
        AdoFields &fields = rs->Fields();
        for (int i = 0; i < fields.Count(); ++i) {
            const QVariant v = fields.Item(i).Value();
            values << (omb::isDbNull(v) || v.isNull() ? QStringLiteral(" ") : v.toString());
        }
        rows << values.join(QLatin1Char('\t'));
    }
    rs->Close();
    return rows;
}

QString RoutineLists::procedureSqlDb2(const LibraryChoice &choice)
{
    QString sql = QStringLiteral("Select RoutineSchema, RoutineName, SpecificName, Parm_Count, Result_Cols, "
                                 "Language, parameter_style,SQL_DATA_ACCESS from syscat.routines where "
                                 "routinetype='P'");
    if (!allInDb2(choice))
        sql += QStringLiteral(" and routineschema=") + omb::sqlLiteral(choice.library);
    return sql;
}

QString RoutineLists::functionSql400(const QString &separator, bool filtered)
{
    return QStringLiteral("select routine_schema,routine_name,specific_name,function_type,external_name,"
                          " ifnull(external_language,'SQL') as LNG,number_of_results, in_parms,ROUTINE_DEFINER,"
                          "ROUTINE_CREATED,  parameter_style,is_deterministic,sql_data_access,external_action, "
                          " is_null_call , scratch_pad, final_call, PARALLELIZABLE, dbinfo, IS_USER_DEFINED_CAST "
                          " From qsys2")
        + separator
        + (filtered ? QStringLiteral("sysfuncs where routine_schema = ? ORDER BY ROUTINE_SCHEMA,routine_name ")
                    : QStringLiteral("sysfuncs ORDER BY ROUTINE_SCHEMA,routine_name "));
}

QString RoutineLists::functionSqlDb2(const LibraryChoice &choice)
{
    QString sql = QStringLiteral(
        "SELECT a.funcname,a.funcschema, a.specificname,a.TYPE, ' ' as ExternalName, a.LANGUAGE,result_cols,  "
        "a.parm_count,a.definer,Create_Time,parm_style,'?',Contains_SQL,'?',nullcall,scratchpad,final_call,"
        "parallelizable,dbinfo,cast_function FROM syscat.functions a ");
    if (!allInDb2(choice))
        sql += QStringLiteral(" Where a.funcschema = ") + omb::sqlLiteral(choice.library);
    return sql;
}

QString RoutineLists::triggerSql(const QString &separator, bool filtered)
{
    return QStringLiteral("SELECT event_object_schema, event_object_table,event_manipulation,action_timing, "
                          "action_order,action_orientation,trigger_mode,  trigger_program_name,"
                          "triggeR_program_library,operative,threadsafe,multithreaded_job_action,"
                          " allow_repeated_change , trigger_update_condition, trigger_schema, trigger_name"
                          " From qsys2")
        + separator + QStringLiteral("systriggers")
        + (filtered ? QStringLiteral(" where event_object_schema = ? ") : QString())
        + QStringLiteral(" ORDER BY event_object_schema,event_object_table,event_manipulation,action_timing");
}

QStringList RoutineLists::procedureHeadings400()
{
    return headings({ { "Procedure", "Library" }, { "Procedure", "Name" }, { "External", "Name" }, { "In", "Parms" },
        { "Out", "Parms" }, { "In/Out", "Parms" }, { "Language", nullptr }, { "Routine", "Name" } });
}

QStringList RoutineLists::procedureHeadingsDb2()
{
    return headings({ { "Procedure", "Library" }, { "Procedure", "Name" }, { "Specific", "Name" }, { "In", "Parms" },
        { "Out", "Parms" }, { "Language", nullptr }, { "Parameter", "Style" }, { "SQL", "Access" } });
}

QStringList RoutineLists::functionHeadings400()
{
    return headings({ { "Function", "Library" }, { "Function", "Name" }, { "Specific", "Name" }, { "Function", "Type" },
        { "External", "Name" }, { "Language", nullptr }, { "Number", "Results" }, { "Number", "Parms" },
        { "Creator", nullptr }, { "Creation", "Date/Time" }, { "Parm", "Passing" }, { "Deterministic?", nullptr },
        { "SQL", "Data" }, { "External", "Action" }, { "Called", "On Null" }, { "Scratch", "Pad" }, { "Final", "Call" },
        { "Parallel", nullptr }, { "DB", "Info" }, { "User", "Defined Cast" } });
}

QStringList RoutineLists::triggerHeadings()
{
    return headings({ { "Table", "Library" }, { "Table", "Name" }, { "Event", nullptr }, { "Timing", nullptr },
        { "Action", "Order" }, { "Orientation", nullptr }, { "Trigger", "Mode" }, { "Program", "Name" },
        { "Program", "Library" }, { "Operative?", nullptr }, { "Threadsafe?", nullptr }, { "MT", "Job Action" },
        { "Repeated", "Change?" }, { "Update", "Condition" }, { "Trigger", "Library" }, { "Trigger", "Name" } });
}

bool RoutineLists::isSystemSchema(const QString &schema)
{
    static const QSet<QString> system = { QStringLiteral("information_schema"), QStringLiteral("sys"),
        QStringLiteral("sysibm"), QStringLiteral("sysibmadm"), QStringLiteral("syscat"), QStringLiteral("sysfun"),
        QStringLiteral("sysproc"), QStringLiteral("sysstat"), QStringLiteral("systools"), QStringLiteral("mysql"),
        QStringLiteral("performance_schema") };
    const QString name = schema.trimmed().toLower();
    return name.startsWith(QLatin1String("pg_")) || system.contains(name);
}

AdoRecordsetPtr RoutineLists::procedures(const AdoConnectionPtr &connection, const QString &separator,
    RoutineSource source, const LibraryChoice &choice, bool includeSystemSchemas)
{
    switch (source) {
    case RoutineSource::Host:
        return readDetached(connection, procedureSql400(separator, !choice.allItem), choice, !choice.allItem);
    case RoutineSource::Db2Nt:
        return readAttached(connection, procedureSqlDb2(choice), 100);
    case RoutineSource::SqlServer:
    case RoutineSource::Other:
        break;
    }
    QList<QVariant> restrictions;
    if (!choice.allItem)
        restrictions = { QVariant(), choice.library, QVariant(), QVariant() };
    const AdoRecordsetPtr rs = connection->OpenSchema(adSchemaProcedures, restrictions);
    // A library chosen by name is listed whatever it is.
    if (choice.allItem && !includeSystemSchemas && !(rs->Bof() && rs->Eof())) {
        rs->MoveFirst();
        while (!rs->Eof()) {
            if (isSystemSchema(rs->Fields().Item(QStringLiteral("PROCEDURE_SCHEMA")).Value().toString())) {
                rs->Delete();
                if (rs->Eof())
                    break;
            } else {
                rs->MoveNext();
            }
        }
        if (!(rs->Bof() && rs->Eof()))
            rs->MoveFirst();
    }
    return rs;
}

AdoRecordsetPtr RoutineLists::functions(
    const AdoConnectionPtr &connection, const QString &separator, RoutineSource source, const LibraryChoice &choice)
{
    switch (source) {
    case RoutineSource::Host:
        return readDetached(connection, functionSql400(separator, !choice.allItem), choice, !choice.allItem);
    case RoutineSource::Db2Nt:
        return readAttached(connection, functionSqlDb2(choice), 1000);
    case RoutineSource::SqlServer:
    case RoutineSource::Other:
        break;
    }
    // The functions rowset takes no library; the list shows every function.
    return connection->OpenSchema(adSchemaFunctions);
}

AdoRecordsetPtr RoutineLists::triggers(
    const AdoConnectionPtr &connection, const QString &separator, const LibraryChoice &choice)
{
    return readDetached(connection, triggerSql(separator, !choice.allItem), choice, !choice.allItem);
}

QString RoutineLists::GetProcName(const QString &text)
{
    const QString keyword = QStringLiteral("CREATE PROCEDURE");
    const qsizetype k = text.indexOf(keyword, 0, Qt::CaseInsensitive);
    const qsizetype open = k < 0 ? -1 : text.indexOf(QLatin1Char('('), k + keyword.size());
    if (k < 0 || open < 0)
        throw OmbError(5, QStringLiteral("GetProcName"), QStringLiteral("Invalid procedure call or argument"));
    QString name = text.mid(k + keyword.size(), open - k - keyword.size()).trimmed();
    if (const qsizetype slash = name.indexOf(QLatin1Char('/')); slash >= 0)
        name = name.mid(slash + 1);
    if (const qsizetype dot = name.indexOf(QLatin1Char('.')); dot >= 0)
        name = name.mid(dot + 1);
    return name;
}
