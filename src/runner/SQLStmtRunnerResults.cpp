// The results of a run after its first: further result sets in windows of
// their own, and the values a call returned in its parameters.
#include "SQLStmtRunner.h"

#include "IDataWindow.h"
#include "IProcedureStatus.h"
#include <ombRuntime/ResultCursor.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/Windows.h>

#include <QSet>

void SQLStmtRunner::showFollowingResults()
{
    auto self = keepAlive();
    // A result's successor is reached once its rows are all read: a small
    // one's window has read them with its first batch, a large one's when the
    // user reads it to its end, and the next window opens then.
    while (m_lastCursor && m_lastCursor->atEnd() && m_lastCursor->recordset()->hasNextRecordset()) {
        const AdoRecordsetPtr next = m_lastCursor->recordset()->NextRecordset();
        reportWarnings(QStringLiteral("Execution"));
        if (!next || next->State() == adStateClosed)
            break;
        const auto cursor = std::make_shared<ResultCursor>(next);
        m_lastCursor = cursor;
        ++m_resultSets;
        const QString duplicate = duplicateFieldName(*next);
        if (!duplicate.isEmpty()) {
            emit StatementWarning(QStringLiteral("Non Unique Fields"),
                QStringLiteral("Result set %1 of the statement names the field %2 twice and is not shown.")
                    .arg(m_resultSets)
                    .arg(duplicate),
                QString(), QVariant(qlonglong(0)));
            continue;
        }
        IDataWindow *window = Windows::create<IDataWindow>();
        if (!window)
            break;
        m_dw = window;
        m_dwObject = window->qobject();
        window->setMyStmtRunner(keepAlive());
        window->SetupDW(cursor, CMD1);
        if (mDw())
            window->Show();
    }
    if (m_lastCursor && m_lastCursor->moreRows() && !m_lastCursor->property("omb.follows").toBool()) {
        m_lastCursor->setProperty("omb.follows", true);
        const std::weak_ptr<ResultCursor> watched = m_lastCursor;
        connect(
            m_lastCursor.get(), &ResultCursor::advanced, this,
            [this, watched] {
                const std::shared_ptr<ResultCursor> cursor = watched.lock();
                if (cursor && cursor == m_lastCursor && cursor->atEnd() && cursor->recordset()->hasNextRecordset())
                    showFollowingResults();
            },
            Qt::QueuedConnection);
    }
}

void SQLStmtRunner::noteReturnedRow()
{
    if (StmtType != KindCall || !mvarParmsBound || rs->State() == adStateClosed || rs->Eof())
        return;
    QSet<QString> outputs;
    for (int i = 0; i < CMD1->Parameters().Count(); ++i) {
        const AdoParameter &p = CMD1->Parameters().Item(i);
        if (p.Direction() == adParamOutput || p.Direction() == adParamInputOutput)
            outputs.insert(p.Name().toUpper());
    }
    QHash<QString, QVariant> row;
    for (int i = 0; i < rs->Fields().Count(); ++i) {
        const QString name = rs->Fields().Item(i).Name().toUpper();
        if (outputs.contains(name))
            row.insert(name, rs->Fields().Item(i).Value());
    }
    // Only a row that holds every output parameter is the call's own row of them.
    if (!outputs.isEmpty() && row.size() == outputs.size())
        m_returnedRow = row;
}

bool SQLStmtRunner::isParameterRow(const AdoRecordset &result) const
{
    if (result.State() == adStateClosed || !mvarParmsBound)
        return false;
    QStringList outputs;
    for (int i = 0; i < CMD1->Parameters().Count(); ++i) {
        const AdoParameter &p = CMD1->Parameters().Item(i);
        if (p.Direction() == adParamOutput || p.Direction() == adParamInputOutput)
            outputs << p.Name().toUpper();
    }
    if (outputs.isEmpty() || outputs.size() != result.Fields().Count())
        return false;
    for (int i = 0; i < outputs.size(); ++i)
        if (result.Fields().Item(i).Name().toUpper() != outputs[i])
            return false;
    return true;
}

QString SQLStmtRunner::duplicateFieldName(const AdoRecordset &result)
{
    QSet<QString> names;
    for (const AdoField &f : result.Fields()) {
        const QString key = f.Name().toLower();
        if (names.contains(key))
            return f.Name();
        names.insert(key);
    }
    return QString();
}

void SQLStmtRunner::writeBackParameters()
{
    const AdoRecordsetPtr lastBound = Session::instance().recall().LastBoundParms;
    if (!mvarParmsBound || !lastBound || lastBound->State() == adStateClosed)
        return;
    lastBound->MoveFirst();
    int counter = 0;
    QStringList notReturned;
    while (!lastBound->Eof() && counter < CMD1->Parameters().Count()) {
        const AdoParameter &p = CMD1->Parameters().Item(counter);
        const bool output = p.Direction() == adParamOutput || p.Direction() == adParamInputOutput;
        // The server's row names each value: the driver fills the parameters
        // from it in order, which a literal in an INOUT place shifts.
        const auto returned = m_returnedRow.constFind(p.Name().toUpper());
        const QVariant value = output && returned != m_returnedRow.constEnd() ? *returned : p.Value();
        // An output parameter the driver left unset shows no value, and the
        // user hears that none came back rather than reading the bound one.
        if (p.Direction() == adParamOutput && !value.isValid())
            notReturned << p.Name();
        lastBound->Fields().Item(QStringLiteral("ReturnVal")).setValue(value);
        lastBound->Update();
        lastBound->MoveNext();
        ++counter;
    }
    if (!notReturned.isEmpty()) {
        const QString note
            = QStringLiteral("The driver returned no value in the OUT parameter%1 %2; a row of the call's result may "
                             "hold %3.")
                  .arg(notReturned.size() > 1 ? QStringLiteral("s") : QString(), notReturned.join(QStringLiteral(", ")),
                      notReturned.size() > 1 ? QStringLiteral("them") : QStringLiteral("it"));
        m_executionWarnings << note;
        emit StatementWarning(QStringLiteral("Parameters"), note, QString(), QVariant(qlonglong(0)));
    }
    if (StmtType == KindCall) {
        if (IProcedureStatus *status = ProcStatus()) {
            status->showParameters(lastBound);
            status->showWarnings(m_executionWarnings);
        }
    }
}
