/*
 * Runs a target statement once for each row of a source query through a DrivenQuery engine, and
 * shows the progress and results in this window. CBRunClick clears the previous run, refuses empty
 * queries, opens the source recordset and prepares the parameterised command, then runEngine calls
 * the engine's Run and waits for it to return. During Run the engine calls QD_Exec, whose stop
 * flag ends the run, and PurgeLog, which hands over the lines it has logged. m_running,
 * m_pauseRequested and m_closeRequested let Pause, Continue and closing work with a run in
 * progress, while m_runClock and m_runNanos add up the running time across pauses for the rate.
 */
#include "QueryDriver.h"

#include "CodeEditor.h"
#include "DrivenQuery.h"
#include "Ombrix40MainMod.h"
#include "SQLPrs1.h"
#include "frmMain.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/Commands.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/Twips.h>
#include <ombRuntime/VbFormat.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// The row count given to every Run call.
const qint32 AllRows = 999999999;
// The log limit given to the engine; the log view keeps ten times this many lines.
const qint32 LogLimit = 100;

QString valueText(const QVariant &v)
{
    // A database null is shown as #NULL#, so it cannot be mistaken for an empty text.
    return omb::isDbNull(v) ? QStringLiteral("#NULL#") : v.toString();
}

} // namespace

QueryDriver::QueryDriver(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("QueryDriver"));
    setWindowTitle(tr("Driven Query"));

    auto *label1 = new QLabel(tr("Record Source Query"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_TxQry = new CodeEditor(this);
    m_TxQry->setObjectName(QStringLiteral("TxQry"));
    auto *label2 = new QLabel(tr("Target Query"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_TxCmd = new CodeEditor(this);
    m_TxCmd->setObjectName(QStringLiteral("TxCmd"));
    auto *frame1 = new QGroupBox(tr("Log Control"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    const char *options[3] = { "None", "Errors Only", "All" };
    for (int i = 0; i < 3; ++i) {
        m_option[i] = new QRadioButton(tr(options[i]), frame1);
        m_option[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
    }
    m_Check1 = new QCheckBox(tr("Stop on Errors"), this);
    m_Check1->setObjectName(QStringLiteral("Check1"));
    m_CBRun = new QPushButton(tr("Run"), this);
    m_CBRun->setObjectName(QStringLiteral("CBRun"));
    m_CBPause = new QPushButton(tr("Pause"), this);
    m_CBPause->setObjectName(QStringLiteral("CBPause"));
    m_CBContinue = new QPushButton(tr("Continue"), this);
    m_CBContinue->setObjectName(QStringLiteral("CBContinue"));
    auto *label3 = new QLabel(tr("Error List"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    m_Text1 = new QPlainTextEdit(this);
    m_Text1->setObjectName(QStringLiteral("Text1"));
    m_Text1->setReadOnly(true);
    m_Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *label4 = new QLabel(tr("Log"), this);
    label4->setObjectName(QStringLiteral("Label4"));
    m_txtLog = new QPlainTextEdit(this);
    m_txtLog->setObjectName(QStringLiteral("txtLog"));
    m_txtLog->setReadOnly(true);
    m_txtLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The engine's log is bounded; so is what the window keeps of it.
    m_txtLog->setMaximumBlockCount(10 * LogLimit);
    m_sb1 = new QStatusBar(this);
    m_sb1->setObjectName(QStringLiteral("sb1"));
    m_sb1->setSizeGripEnabled(false);
    // Panel 0 shows the state and has no caption. Panels 1 to 4 hold the counters, each with a
    // starting text.
    const char *tips[5] = { "", "Read", "Written", "Errors", "Recs per Second" };
    const char *texts[5] = { "", "0", "0", "0", "0.0000" };
    for (int i = 0; i < 5; ++i) {
        // A counter says what it counts: its tool tip's word before it.
        if (i > 0) {
            auto *caption = new QLabel(tr(tips[i]) + QLatin1Char(':'), m_sb1);
            caption->setObjectName(QStringLiteral("sb1_caption_%1").arg(i + 1));
            m_sb1->addWidget(caption);
        }
        m_panels[i] = new QLabel(QString::fromLatin1(texts[i]), m_sb1);
        m_panels[i]->setObjectName(QStringLiteral("sb1_%1").arg(i + 1));
        m_panels[i]->setToolTip(tr(tips[i]));
        m_panels[i]->setMinimumWidth(omb::twipsToPixels(i == 0 ? 1800 : 1100));
        // Only the state panel stretches, so it takes the spare width of the bar.
        m_sb1->addWidget(m_panels[i], i == 0 ? 1 : 0);
    }

    auto *frameLayout = new QVBoxLayout(frame1);
    for (QRadioButton *r : m_option)
        frameLayout->addWidget(r);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_Check1);
    buttons->addWidget(m_CBRun);
    buttons->addWidget(m_CBPause);
    buttons->addWidget(m_CBContinue);
    buttons->addStretch();
    auto *controls = new QHBoxLayout;
    controls->addWidget(frame1);
    controls->addLayout(buttons);
    auto *lists = new QGridLayout;
    lists->addWidget(label3, 0, 0);
    lists->addWidget(m_Text1, 1, 0);
    lists->addWidget(label4, 0, 1);
    lists->addWidget(m_txtLog, 1, 1);
    controls->addLayout(lists, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addWidget(m_TxQry, 1);
    layout->addWidget(label2);
    layout->addWidget(m_TxCmd, 1);
    layout->addLayout(controls);
    layout->addWidget(m_sb1);

    connect(m_CBRun, &QPushButton::clicked, this, &QueryDriver::CBRunClick);
    connect(m_CBPause, &QPushButton::clicked, this, &QueryDriver::CBPauseClick);
    connect(m_CBContinue, &QPushButton::clicked, this, &QueryDriver::CBContinueClick);

    // By default nothing is logged and the run stops on an error.
    m_option[0]->setChecked(true);
    m_Check1->setChecked(true);
    for (CodeEditor *editor : { m_TxQry, m_TxCmd }) {
        editor->setLanguage(QStringLiteral("SQL"));
        editor->setCaretLineVisible(true);
        editor->setIndentationGuides(false);
    }
    updateButtons();
    resize(omb::twipsToPixels(7710), omb::twipsToPixels(5670));
}

QueryDriver::~QueryDriver() = default;

void QueryDriver::registerWindow(QObject *owner)
{
    // Each use of the command opens a new window.
    Commands::registerHandler(
        CommandId::ShowDrivenQuery, [] { ShowDrivenQuery(); }, owner);
}

QueryDriver *QueryDriver::ShowDrivenQuery()
{
    auto *w = new QueryDriver;
    if (Ombrix40MainMod::MainFrame) {
        QMdiSubWindow *sub = Ombrix40MainMod::MainFrame->addChild(w);
        sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        sub->show();
    } else {
        // A window with no frame to hold it is deleted when it is closed.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
    return w;
}

QString QueryDriver::panelText(int panel) const
{
    // Panels are numbered from 1 here. A number outside 1 to 5 gives an empty text.
    return panel >= 1 && panel <= 5 ? m_panels[panel - 1]->text() : QString();
}

void QueryDriver::ShowStatus(const QString &s)
{
    m_panels[0]->setText(s);
    // repaint paints at once rather than waiting for the event loop, so the state shows while the
    // caller goes on working.
    repaint();
}

void QueryDriver::ShowErrors(const QString &fallback)
{
    QString text;
    // One line, ending in CRLF, for each error the main connection holds.
    if (const auto con = Session::instance().MainConnection())
        for (const AdoError &error : con->Errors())
            text += error.Description() + QStringLiteral("\r\n");
    // A failure the provider did not report (no connection, say) is shown too.
    if (text.isEmpty() && !fallback.isEmpty())
        text = fallback + QStringLiteral("\r\n");
    m_Text1->setPlainText(text);
    repaint();
}

QString QueryDriver::rateText(double recordsPerSecond)
{
    return omb::vbFormat(recordsPerSecond, QStringLiteral("##,###.0000"));
}

void QueryDriver::updateCounters()
{
    if (!m_qd)
        return;
    m_panels[1]->setText(QString::number(m_qd->RecordsRead()));
    m_panels[2]->setText(QString::number(m_qd->Taff()));
    m_panels[3]->setText(QString::number(m_qd->TotalErrors()));
    // The time of earlier runs plus that of the current one. For example, 2 s done, 1 s running
    // and 300 records written give 300 / 3 = 100.0000.
    qint64 nanos = m_runNanos;
    if (m_running && m_runClock.isValid())
        nanos += m_runClock.nsecsElapsed();
    // With no time measured, the rate panel keeps its last text instead of dividing by zero.
    if (nanos > 0) {
        const double rate = double(m_qd->Taff()) / (double(nanos) / 1e9);
        m_panels[4]->setText(rateText(rate));
    }
}

void QueryDriver::ShowStats()
{
    updateCounters();
}

void QueryDriver::QD_Exec(bool errors, bool *stopFlag)
{
    const bool stopOnErrors = m_Check1->isChecked();
    *stopFlag = (errors && stopOnErrors) || m_pauseRequested;
    if (errors && stopOnErrors)
        ShowErrors(m_qd ? m_qd->lastFailure() : QString());
    if (*stopFlag)
        ShowStatus(QStringLiteral("Paused"));
    // Counters are refreshed every tenth row read (10, 20, ...) instead of on every row.
    if (m_qd && m_qd->RecordsRead() % 10 == 0)
        updateCounters();
}

void QueryDriver::QD_PurgeLog()
{
    if (!m_qd)
        return;
    QStringList lines;
    // Log entries are numbered from 1, and each has one value per parameter. A line reads, for
    // example, "Row 7: 1 written; a, #NULL#", with the error text added after it.
    for (qint32 n = 1; n <= m_qd->LogCount(); ++n) {
        QStringList values;
        for (qint16 p = 0; p < m_qd->ParmCount(); ++p)
            values << valueText(m_qd->LogParmValue(n, p));
        QString line = QStringLiteral("Row %1: %2 written; %3")
                           .arg(m_qd->LogRecordNumber(n))
                           .arg(m_qd->LogRecordsAffected(n))
                           .arg(values.join(QStringLiteral(", ")));
        if (!m_qd->LogError(n).isEmpty())
            line += QStringLiteral("; ") + m_qd->LogError(n);
        lines << line;
    }
    // The lines go in as one append; once the view holds more lines than its limit, its oldest
    // lines drop out.
    m_txtLog->appendPlainText(lines.join(QLatin1Char('\n')));
}

void QueryDriver::updateButtons()
{
    // Continue is offered only for a run that stopped part-way: paused, or halted on an error,
    // with rows still left.
    const bool stopped = !m_running && m_qd && m_sourceRows && !m_qd->atEnd();
    m_CBRun->setEnabled(!m_running);
    m_CBPause->setEnabled(m_running);
    m_CBContinue->setEnabled(stopped);
}

void QueryDriver::dropRun()
{
    m_qd.reset();
    m_sourceRows.reset();
}

void QueryDriver::endRun(const QString &status)
{
    ShowStatus(status);
    dropRun();
    updateButtons();
}

void QueryDriver::CBRunClick()
{
    if (m_running)
        return;
    // A run left paused or stopped is given up here.
    dropRun();
    m_pauseRequested = false;
    m_Text1->clear();
    m_txtLog->clear();
    m_runNanos = 0;
    for (int i = 1; i < 4; ++i)
        m_panels[i]->setText(QStringLiteral("0"));
    m_panels[4]->setText(QStringLiteral("0.0000"));
    // A query of nothing but blanks and comments is named before any driver
    // sees it: each driver answers it in its own words (SQLite: "out of memory").
    QStringList empty;
    if (!SQLPrs1::holdsStatement(m_TxQry->text()))
        empty << tr("The Record Source Query is empty.");
    if (!SQLPrs1::holdsStatement(m_TxCmd->text()))
        empty << tr("The Target Query is empty.");
    if (!empty.isEmpty()) {
        m_Text1->setPlainText(empty.join(QLatin1Char('\n')));
        endRun(empty.size() == 1 ? empty.first() : tr("Both queries are empty."));
        return;
    }
    ShowStatus(QStringLiteral("Selecting records"));
    const auto con = Session::instance().MainConnection();
    // A new engine for each run, with its callbacks connected before it is given anything.
    m_qd = std::make_unique<DrivenQuery>();
    connect(m_qd.get(), &DrivenQuery::Exec, this, &QueryDriver::QD_Exec);
    connect(m_qd.get(), &DrivenQuery::PurgeLog, this, &QueryDriver::QD_PurgeLog);
    try {
        if (!con)
            throw OmbError(
                AdoErrorCode::adErrObjectClosed, QStringLiteral("Driven Query"), QStringLiteral("Not connected."));
        // Cleared so that ShowErrors reports only this run's errors.
        con->Errors().Clear();
        m_sourceRows = AdoRecordset::create();
        m_sourceRows->setCacheSize(1000);
        m_sourceRows->setCursorLocation(adUseClient);
        m_sourceRows->Open(m_TxQry->text(), con, adOpenUnspecified, adLockOptimistic);
        // Until the engine reports, the Read panel shows the source's row count.
        m_panels[1]->setText(QString::number(m_sourceRows->RecordCount()));
        repaint();
        m_qd->setRs(m_sourceRows);
    } catch (const std::exception &e) {
        ShowErrors(DrivenQuery::describe(e));
        endRun(QStringLiteral("Select failed"));
        return;
    }
    try {
        ShowStatus(QStringLiteral("Prepare"));
        const AdoCommandPtr cmd = AdoCommand::create();
        cmd->setActiveConnection(con);
        cmd->setCommandText(m_TxCmd->text());
        // The provider is asked for the statement's parameters. With none, there would be nothing
        // to bind the source fields to, so the run is refused.
        cmd->Parameters().Refresh();
        if (cmd->Parameters().Count() == 0) {
            m_Text1->setPlainText(QStringLiteral("No parameters in query"));
            endRun(QStringLiteral("Prepare failed"));
            return;
        }
        m_qd->setCommand(cmd);
        // "All" logs every row and errors, "Errors Only" logs errors alone, and "None" logs
        // neither.
        m_qd->Logall = m_option[2]->isChecked();
        m_qd->LogErrors = m_option[1]->isChecked() || m_option[2]->isChecked();
        m_qd->setLoglimit(LogLimit);
    } catch (const std::exception &e) {
        ShowErrors(DrivenQuery::describe(e));
        endRun(QStringLiteral("Prepare failed"));
        return;
    }
    runEngine();
}

void QueryDriver::CBPauseClick()
{
    if (m_running)
        m_pauseRequested = true;
}

void QueryDriver::CBContinueClick()
{
    if (m_running || !m_qd || !m_sourceRows || m_qd->atEnd())
        return;
    runEngine();
}

void QueryDriver::runEngine()
{
    m_pauseRequested = false;
    ShowStatus(QStringLiteral("Running"));
    m_running = true;
    updateButtons();
    // The clock covers only the Run call itself, so time spent paused never counts toward the
    // rate.
    m_runClock.start();
    bool failed = false;
    try {
        m_qd->Run(AllRows);
    } catch (const std::exception &e) {
        failed = true;
        ShowErrors(DrivenQuery::describe(e));
    }
    m_runNanos += m_runClock.nsecsElapsed();
    m_runClock.invalidate();
    m_running = false;
    ShowStats();
    // A failure inside Run gives up the engine. A run that reached the end is finished. A stopped
    // run keeps its engine and rows so that Continue can resume.
    if (failed) {
        ShowStatus(QStringLiteral("Prepare failed"));
        dropRun();
    } else if (m_qd->atEnd()) {
        finishRun();
    }
    updateButtons();
    // A close asked for during the run is carried out now that Run has returned.
    if (m_closeRequested)
        close();
}

void QueryDriver::finishRun()
{
    ShowStatus(QStringLiteral("Done"));
    try {
        if (m_sourceRows && m_sourceRows->State() != adStateClosed)
            m_sourceRows->Close();
    } catch (...) {
        // The rows are read; a source that will not close changes nothing here.
    }
    // Log lines still held by the engine are written out before the engine is dropped.
    if (m_qd->LogCount() > 0) {
        QD_PurgeLog();
        m_qd->ClearLog();
    }
    dropRun();
}

void QueryDriver::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        // The engine is inside its run: stop it after the current row and close then.
        m_closeRequested = true;
        m_pauseRequested = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
