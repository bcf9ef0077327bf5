#include "myJobLog.h"

#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "FlexGridTypes.h"
#include "WYKJobLog.h"
#include <ombRuntime/AdoField.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/Twips.h>
#include <ombRuntime/Windows.h>

#include <QCloseEvent>
#include <QDateTime>
#include <QLocale>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int RowHeightMin = 440;

struct Column
{
    const char *heading;
    int width;
    const char *field;
};

const Column Columns[] = {
    { "Msg #", 570, "LastMessageNumber" },
    { "Msg ID", 912, "Message_ID" },
    { "Sev", 456, "Message_Severity" },
    { "Brief Description", 5700, "Message" },
    { "Time", 1824, "Time_Sent" },
    { "Msg File", 1368, "Message_File_Name" },
    { "Msg Lib", 1368, "Message_File_Library" },
};

WYKJobLog *hostJobLog()
{
    return dynamic_cast<WYKJobLog *>(Windows::service<IHostJobLog>());
}

QString cellText(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return QLocale().toString(value.toDateTime(), QLocale::ShortFormat);
    // Tabs and line ends inside a value would split or break the row.
    QString text = value.toString().trimmed();
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

namespace {
int &openViewers()
{
    static int count = 0;
    return count;
}
} // namespace

myJobLog::myJobLog(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("myJobLog"));
    setWindowTitle(QStringLiteral("Job Log Viewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    resize(omb::twipsToPixels(10230), omb::twipsToPixels(3180));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    m_grid = new omb::FlexGrid;
    m_grid->setObjectName(QStringLiteral("JLView"));
    m_help = new QTextEdit;
    m_help->setObjectName(QStringLiteral("MsgHelp"));
    m_help->setAcceptRichText(false);
    m_tabs->addTab(m_grid, QStringLiteral("Job Log"));
    m_tabs->addTab(m_help, QStringLiteral("Message Help"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);

    connect(m_grid, &omb::FlexGrid::enterCell, this, &myJobLog::enterCell);
    connect(m_grid, &omb::FlexGrid::dblClick, this, &myJobLog::onDoubleClick);
    connect(m_tabs, &QTabWidget::currentChanged, this, &myJobLog::onTabChanged);

    WYKJobLog *log = hostJobLog();
    if (!log || !log->JobLogAvailable()) {
        ErrDisplay::ErrDisp(QStringLiteral("Information"),
            QStringLiteral("Job log viewer not available as stored procedures do not exist in the "
                           "%1 library.")
                .arg(log ? log->SPLIB() : QStringLiteral("KESTLIB")),
            QString(), QString());
        return;
    }
    m_loaded = true;
    ++openViewers();
    Session::instance().recall().JobLogViewerOpen = true;

    m_grid->setRedraw(false);
    m_grid->setFixedCols(1);
    m_grid->setFixedRows(0);
    m_grid->setRows(1);
    m_grid->setCols(7);
    for (int c = 0; c < 7; ++c) {
        m_grid->setTextMatrix(0, c, QString::fromLatin1(Columns[c].heading));
        m_grid->setColWidth(c, Columns[c].width);
        m_grid->setCell(omb::FlexGridModel::CellAlignment, 0, c, omb::flex::AlignCenterCenter);
    }
    m_grid->setColAlignment(3, omb::flex::AlignLeftCenter);

    log->Refresh();

    AdoRecordsetPtr rs = log->JobLogMsg();
    if (rs && rs->State() && !(rs->Eof() && rs->Bof())) {
        rs->MoveFirst();
        while (!rs->Eof()) {
            addMessageRow();
            rs->MoveNext();
        }
    }
    m_grid->setRowHeight(0, RowHeightMin);
    m_grid->setRedraw(true);

    if (m_grid->fixedRows() == 0 && m_grid->rows() > 1) {
        m_grid->setFixedRows(1);
        m_grid->setRow(1);
        m_grid->setCol(1);
        enterCell();
    }
    m_grid->setAllowUserResizing(1 /* columns */);
    m_tabs->setCurrentIndex(0);
}

myJobLog::~myJobLog()
{
    unload();
}

void myJobLog::setMyJobLog(WYKJobLog *log)
{
    if (m_newMessage)
        disconnect(m_newMessage);
    m_jobLog = log;
    if (log)
        m_newMessage = connect(log, &WYKJobLog::NewJobLogMsg, this, &myJobLog::addMessageRow);
}

QString myJobLog::helpText() const
{
    return m_help->toPlainText();
}

void myJobLog::addMessageRow()
{
    WYKJobLog *log = hostJobLog();
    if (!log || !log->JobLogMsg())
        return;
    AdoFields &f = log->JobLogMsg()->Fields();
    QStringList cells;
    for (const Column &c : Columns)
        cells << cellText(f.Item(QString::fromLatin1(c.field)).Value());
    const int row = m_grid->addItem(cells.join(QLatin1Char('\t')));
    m_grid->setRowHeight(row >= 0 ? row : m_grid->rows() - 1, RowHeightMin);
    // The short columns (number, message id, time) grow to their widest text;
    // the description keeps its width and the rest shows in the help.
    const QFontMetrics fm(m_grid->font());
    const int margin = m_grid->textMargin() + 4;
    for (int c : { 0, 1, 4 }) {
        const int twips = int(omb::pixelsToTwips(fm.horizontalAdvance(cells.at(c)) + margin) + 0.5);
        if (twips > m_grid->colWidth(c))
            m_grid->setColWidth(c, twips);
    }
}

void myJobLog::enterCell()
{
    restoreCell();
    const int row = m_grid->row();
    const int col = m_grid->col();
    if (row < 0 || col < 0 || row >= m_grid->rows() || col >= m_grid->cols())
        return;
    m_hiRow = row;
    m_hiCol = col;
    m_savedBack = m_grid->cell(omb::FlexGridModel::CellBackColor, row, col);
    m_savedFore = m_grid->cell(omb::FlexGridModel::CellForeColor, row, col);
    m_grid->setCell(omb::FlexGridModel::CellBackColor, row, col, QColor(0, 0, 255));
    m_grid->setCell(omb::FlexGridModel::CellForeColor, row, col, QColor(Qt::white));
}

void myJobLog::restoreCell()
{
    if (m_hiRow < 0 || m_hiRow >= m_grid->rows() || m_hiCol >= m_grid->cols()) {
        m_hiRow = m_hiCol = -1;
        return;
    }
    m_grid->setCell(omb::FlexGridModel::CellBackColor, m_hiRow, m_hiCol, m_savedBack);
    m_grid->setCell(omb::FlexGridModel::CellForeColor, m_hiRow, m_hiCol, m_savedFore);
    m_hiRow = m_hiCol = -1;
}

void myJobLog::showHelp(int row)
{
    WYKJobLog *log = hostJobLog();
    if (!log)
        return;
    bool ok = false;
    const qint32 key = m_grid->textMatrix(row, 0).toInt(&ok);
    if (!ok)
        return;
    const HostJob &job = Session::instance().job();
    const QVariant help = log->RJobLogHelpMsg(job.HostJobUser, job.HostJobName, job.HostJobNumber, key);
    // No value: the host could not be asked, and the job log has said why.
    if (!help.isValid()) {
        m_help->clear();
        return;
    }
    const QString text = help.toString();
    m_help->setPlainText(
        text.trimmed().isEmpty() ? QStringLiteral("No help text is available for this message.") : text);
}

void myJobLog::onDoubleClick()
{
    const int row = m_grid->row();
    if (row <= 0)
        return;
    showHelp(row);
    m_tabs->setCurrentIndex(1);
}

void myJobLog::onTabChanged(int index)
{
    const int previous = m_shownTab;
    m_shownTab = index;
    if (previous != 0 || index == 0)
        return;
    const int row = m_grid->row();
    if (row > 0)
        showHelp(row);
}

void myJobLog::closeEvent(QCloseEvent *event)
{
    unload();
    QWidget::closeEvent(event);
}

void myJobLog::unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    // The runner refreshes the job log while any viewer is open.
    if (m_loaded)
        Session::instance().recall().JobLogViewerOpen = --openViewers() > 0;
    Parent = nullptr;
}
