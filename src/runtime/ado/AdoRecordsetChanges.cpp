// A recordset's rows added, updated and deleted, and a table opened by name
// given its new rows.
#include <ombRuntime/AdoRecordset.h>

#include "AdoOdbc.h"
#include "AdoRowStore.h"
#include "AdoServerCursor.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoParameter.h>
#include <ombRuntime/AdoParameters.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/SqlText.h>

namespace {

[[noreturn]] void raiseNotUpdatable()
{
    AdoOdbc::raise(AdoErrorCode::adErrFeatureNotAvailable,
        QStringLiteral("Current Recordset does not support updating. This may be a limitation of the "
                       "provider, or of the selected locktype."),
        QStringLiteral("ADODB.Recordset"));
}

} // namespace

QList<QVariant> AdoRecordset::emptyRow() const
{
    // Starts from the field defaults and turns any unset default into DbNull.
    QList<QVariant> row = m_fields.m_defaults;
    for (QVariant &v : row)
        if (!v.isValid())
            v = omb::dbNull();
    return row;
}

void AdoRecordset::AddNew()
{
    checkOpen();
    leaveEditMode();
    // Server cursors are refused, as are read-only recordsets with a source that were not opened
    // by table name; m_table is set only for changeable opens.
    if (m_server || (m_table.isEmpty() && m_lockType == adLockReadOnly && !m_source.isEmpty()))
        raiseNotUpdatable();
    m_edit = emptyRow();
    m_editMode = adEditAdd;
}

void AdoRecordset::AddNew(const QStringList &fields, const QList<QVariant> &values)
{
    AddNew();
    for (int i = 0; i < fields.size() && i < values.size(); ++i)
        m_fields.Item(fields[i]).setValue(values[i]);
    Update();
}

void AdoRecordset::Update()
{
    checkOpen();
    if (m_editMode == adEditNone)
        return;
    if (m_editMode == adEditAdd) {
        // The table insert runs first. If it raises, the row is not stored and the recordset stays
        // in add mode.
        if (!m_table.isEmpty())
            insertRowIntoTable(m_edit);
        m_store->rows.push_back(m_edit);
        m_pos = long(m_store->rows.size()) - 1;
    } else {
        // An edit in progress replaces the row at m_pos.
        m_store->rows[size_t(m_pos)] = m_edit;
    }
    m_edit.clear();
    m_editMode = adEditNone;
}

void AdoRecordset::Update(const QStringList &fields, const QList<QVariant> &values)
{
    for (int i = 0; i < fields.size() && i < values.size(); ++i)
        m_fields.Item(fields[i]).setValue(values[i]);
    Update();
}

void AdoRecordset::CancelUpdate()
{
    // Discards the buffer without any checks, and for an add leaves m_pos where it was.
    m_edit.clear();
    m_editMode = adEditNone;
}

void AdoRecordset::Delete()
{
    checkCurrent();
    if (m_server || !m_table.isEmpty() || (m_lockType == adLockReadOnly && !m_source.isEmpty()))
        raiseNotUpdatable();
    // After the erase, m_pos points to the following row, or to EOF if the last row was deleted.
    m_store->rows.erase(m_store->rows.begin() + m_pos);
    m_editMode = adEditNone;
}

void AdoRecordset::insertRowIntoTable(const QList<QVariant> &row)
{
    AdoCommandPtr cmd = AdoCommand::create();
    cmd->setActiveConnection(m_connection);
    QStringList names, marks;
    for (int i = 0; i < m_fields.Count(); ++i) {
        const QVariant &v = row.value(i);
        // DbNull is left out only when the field has no default of its own, so a DbNull in a field
        // that has a default is sent as an explicit NULL.
        if (!v.isValid() || (omb::isDbNull(v) && !m_fields.m_defaults.value(i).isValid()))
            continue; // unset fields keep the table's default
        const AdoField &f = m_fields.Item(i);
        names << m_connection->quoteName(omb::sqlDelimitedName(f.Name()));
        marks << QStringLiteral("?");
        cmd->Parameters().Append(cmd->CreateParameter(f.Name(), f.Type(), adParamInput, f.DefinedSize(), v));
    }
    // A row with no values at all still inserts, using the table's defaults.
    if (names.isEmpty())
        cmd->setCommandText(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_table));
    else
        cmd->setCommandText(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(m_table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    long affected = 0;
    cmd->Execute(&affected);
}
