// The results of a run after its first: further result sets in windows of
// their own, and the values a call returned in its parameters.
#include "SQLStmtRunner.h"

#include "IDataWindow.h"
#include "IProcedureStatus.h"
#include <ombRuntime/DbNull.h>
#include <ombRuntime/ResultCursor.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/SqlText.h>
#include <ombRuntime/Windows.h>

#include <QLocale>
#include <QSet>

void SQLStmtRunner::showFollowingResults()
{
    auto self = keepAlive();
    while (m_lastCursor) {
        const AdoRecordsetPtr current = m_lastCursor->recordset();
        // The driver reaches a call's next result only past this one's rows:
        // they are read in their window first, as a query's rows are, so that
        // the call holds no more of them than a query does. A window closed
        // first wants none of them: the next result is reached past them.
        if (!current->hasNextRecordset()
            && (StmtType != KindCall || !m_lastCursor->moreRows() || lastWindowOpen() || m_lastCursor->reading()
                || !resultSetsMayFollow()))
            break;
        AdoRecordsetPtr next;
        try {
            next = current->NextRecordset();
        } catch (const std::exception &e) {
            // The rows shown stay shown; the results after them cannot be reached.
            emit StatementWarning(QStringLiteral("Execution"), describe(e), QString(), QVariant(qlonglong(0)));
            m_lastCursor.reset();
            break;
        }
        reportWarnings(QStringLiteral("Execution"));
        if (!next || next->State() == adStateClosed) {
            // Nothing follows: no result set waits any longer.
            m_lastCursor.reset();
            break;
        }
        const auto cursor = std::make_shared<ResultCursor>(next);
        m_lastCursor = cursor;
        m_lastWindow = nullptr;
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
        m_lastWindow = window->qobject();
        window->setMyStmtRunner(keepAlive());
        window->SetupDW(cursor, CMD1);
        noteResultSet(cursor, window);
        if (mDw())
            window->Show();
    }
    refreshResultSets();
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

bool SQLStmtRunner::resultSetsMayFollow()
{
    if (m_declaredResultSets == -2)
        m_declaredResultSets = declaredResultSets();
    return m_declaredResultSets < 0 || m_declaredResultSets > m_resultSets;
}

bool SQLStmtRunner::resultSetsWaiting()
{
    return StmtType == KindCall && m_lastCursor && m_lastCursor->moreRows() && resultSetsMayFollow();
}

void SQLStmtRunner::readOnToNextResult()
{
    auto self = keepAlive();
    if (!resultSetsWaiting() || !lastWindowOpen() || m_lastCursor->reading())
        return;
    mDw()->readRest();
}

void SQLStmtRunner::noteResultSet(const std::shared_ptr<ResultCursor> &cursor, IDataWindow *window)
{
    ShownResult shown;
    shown.cursor = cursor;
    shown.read = cursor->rowsRead();
    shown.more = cursor->moreRows();
    shown.total = shown.more ? cursor->total() : shown.read;
    shown.number = m_resultSets;
    shown.window = window->qobject();
    m_shown.push_back(shown);
    // A statement's windows tell which of its results each shows, once it has shown two.
    if (m_shown.size() == 1) {
        m_firstWindow = window;
        m_firstWindowObject = window->qobject();
    } else {
        if (m_shown.size() == 2 && m_firstWindowObject)
            m_firstWindow->setResultSetNumber(m_shown.front().number);
        window->setResultSetNumber(shown.number);
    }
    connect(cursor.get(), &ResultCursor::advanced, this, [this] { refreshResultSets(); });
}

void SQLStmtRunner::refreshResultSets()
{
    for (ShownResult &r : m_shown) {
        if (const std::shared_ptr<ResultCursor> c = r.cursor.lock()) {
            r.read = c->rowsRead();
            r.more = c->moreRows();
            if (!r.more)
                r.total = r.read;
        }
    }
    if (!m_statusWindowObject || !m_statusWindow || StmtType != KindCall)
        return;
    m_statusWindow->showResultSets(resultSetLines());
    if (resultSetsWaiting() && lastWindowOpen()) {
        const std::weak_ptr<SQLStmtRunner> runner = weak_from_this();
        m_statusWindow->offerReadOn([runner] {
            if (const std::shared_ptr<SQLStmtRunner> r = runner.lock())
                r->readOnToNextResult();
        });
    } else {
        m_statusWindow->offerReadOn({});
    }
}

QStringList SQLStmtRunner::resultSetLines()
{
    QStringList lines;
    for (const ShownResult &r : m_shown) {
        const QString read = QLocale::system().toString(r.read);
        const bool closed = r.closed || !r.window;
        QString line = QStringLiteral("Result set %1: ").arg(r.number);
        if (!r.more)
            line += read + (r.read == 1 ? QStringLiteral(" record") : QStringLiteral(" records"));
        else if (closed)
            line += read + (r.read == 1 ? QStringLiteral(" record read") : QStringLiteral(" records read"));
        else if (r.total >= 0)
            line += QStringLiteral("%1 of %2 records read").arg(read, QLocale::system().toString(r.total));
        else
            line += read + QStringLiteral(" records read, more to read");
        if (closed)
            line += QStringLiteral(" (window closed)");
        lines << line;
    }
    // The sets after the one being read are still to come: as many as the
    // catalog declares at most, or an unknown number.
    if (resultSetsWaiting()) {
        const int next = m_resultSets + 1;
        const QString after
            = QStringLiteral("to come, once the rows of result set %1 have been read").arg(m_resultSets);
        if (m_declaredResultSets == next)
            lines << QStringLiteral("Result set %1: %2").arg(next).arg(after);
        else if (m_declaredResultSets > next)
            lines << QStringLiteral("Result sets %1 to %2: %3").arg(next).arg(m_declaredResultSets).arg(after);
        else
            lines << QStringLiteral("Further result sets, if the call returned any: %1").arg(after);
    }
    return lines;
}

QString SQLStmtRunner::RecordsText() const
{
    if (m_shown.size() < 2)
        return QString::number(TotalRecords());
    QStringList counts;
    for (const ShownResult &r : m_shown) {
        const std::shared_ptr<ResultCursor> c = r.cursor.lock();
        const qint64 read = c ? c->rowsRead() : r.read;
        const bool more = c ? c->moreRows() : r.more;
        counts << QString::number(read) + (more ? QStringLiteral("...") : QString());
    }
    return counts.join(QStringLiteral(", "));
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

int SQLStmtRunner::declaredResultSets() const
{
    if (!MyCon || !CMD1 || !Session::instance().AS400SpecificMode())
        return -1;
    QString text = stripLeading(CMD1->CommandText());
    if (text.startsWith(QLatin1Char('{')))
        text = text.mid(1).trimmed();
    if (!text.startsWith(QLatin1String("CALL"), Qt::CaseInsensitive) || text.size() < 5 || !text.at(4).isSpace())
        return -1;
    text = text.mid(4).trimmed();
    // The name ends at its argument list, a blank or the escape's end, outside delimiters.
    qsizetype end = 0;
    for (bool delimited = false; end < text.size(); ++end) {
        const QChar ch = text.at(end);
        if (ch == QLatin1Char('"'))
            delimited = !delimited;
        else if (!delimited && (ch == QLatin1Char('(') || ch.isSpace() || ch == QLatin1Char('}')))
            break;
    }
    QString name = text.left(end);
    const QString separator = catalogSeparator();
    if (separator != QLatin1String(".") && !name.contains(QLatin1Char('"')))
        name.replace(separator, QStringLiteral("."));
    const QStringList parts = omb::catalogNameParts(omb::sqlNameParts(name), omb::NameFold::Upper);
    if (parts.isEmpty() || parts.size() > 2)
        return -1;
    // An unqualified name may be any library's routine: the most any of them returns.
    QString sql = QStringLiteral("select max(RESULT_SETS) from qsys2") + separator
        + QStringLiteral("sysprocs where ROUTINE_NAME = ") + omb::sqlLiteral(parts.last());
    if (parts.size() == 2)
        sql += QStringLiteral(" and ROUTINE_SCHEMA = ") + omb::sqlLiteral(parts.first());
    try {
        const AdoRecordsetPtr r = MyCon->Execute(sql);
        if (r && r->State() != adStateClosed && !r->Eof()) {
            const QVariant v = r->Fields().Item(0).Value();
            bool ok = false;
            const int n = v.toInt(&ok);
            if (!omb::isDbNull(v) && ok)
                return n;
        }
    } catch (...) {
        MyCon->Errors().Clear();
    }
    return -1;
}
