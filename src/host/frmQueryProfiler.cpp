/*
 * Shows optimizer messages from the job log in a four-column grid. setJobLog ties the window to a
 * WYKJobLog's NewMessageWithData signal; onMessage trims the message ID and asks recommendation
 * for a text, and each recognized message adds one row.
 */
#include "frmQueryProfiler.h"

#include "WYKJobLog.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

frmQueryProfiler::frmQueryProfiler(QWidget *parent)
    : QWidget(parent)
    , m_fgSQLProfiler(new QTableWidget(0, 4, this))
{
    setObjectName(QStringLiteral("frmQueryProfiler"));
    setWindowTitle(tr("Query Profiler"));
    m_fgSQLProfiler->setObjectName(QStringLiteral("fgSQLProfiler"));
    m_fgSQLProfiler->setHorizontalHeaderLabels({ tr("Msg #"), tr("Message\nID"), tr("Details"), tr("Recommendation") });
    m_fgSQLProfiler->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fgSQLProfiler->verticalHeader()->hide();
    m_fgSQLProfiler->horizontalHeader()->setStretchLastSection(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_fgSQLProfiler);
    resize(640, 240);
}

void frmQueryProfiler::setJobLog(WYKJobLog *log)
{
    // The old log is disconnected first, so switching logs never delivers a message twice; the
    // QPointer turns null if the log is destroyed.
    if (m_myJobLogMonitor)
        disconnect(m_myJobLogMonitor, nullptr, this, nullptr);
    m_myJobLogMonitor = log;
    if (log)
        connect(log, &WYKJobLog::NewMessageWithData, this, &frmQueryProfiler::onMessage);
}

bool frmQueryProfiler::recommendation(const QString &messageId, const QString &data, QString *text)
{
    // CPI4321 and CPI4323 show their data unchanged, CPI4329 gets a TABLE SCAN! prefix and CPI432E
    // an Attribute Mapping Problem prefix; any other ID returns false and leaves text untouched.
    if (messageId == QLatin1String("CPI432E"))
        *text = QStringLiteral("Attribute Mapping Problem") + data;
    else if (messageId == QLatin1String("CPI4321") || messageId == QLatin1String("CPI4323"))
        *text = data;
    else if (messageId == QLatin1String("CPI4329"))
        *text = QStringLiteral("TABLE SCAN! ") + data;
    else
        return false;
    return true;
}

void frmQueryProfiler::onMessage(const QString &messageId, const QString &messageNumber, const QString &messageData)
{
    QString text;
    // The job log pads message IDs to their field's width.
    const QString id = messageId.trimmed();
    if (!recommendation(id, messageData, &text))
        return;
    const int row = m_fgSQLProfiler->rowCount();
    m_fgSQLProfiler->insertRow(row);
    // The Details column always holds a single space.
    const QStringList cells { messageNumber, id, QStringLiteral(" "), text };
    for (int c = 0; c < cells.size(); ++c)
        m_fgSQLProfiler->setItem(row, c, new QTableWidgetItem(cells.at(c)));
}
