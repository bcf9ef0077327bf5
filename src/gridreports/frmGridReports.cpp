#include "frmGridReports.h"

#include "CommonDialog.h"
#include "DataWindow.h"
#include "EditorFileCommands.h"
#include "FlexGrid.h"
#include "GridReportRun.h"
#include "Ombrix40MainMod.h"
#include "frmMain.h"
#include "frmUserParm.h"
#include <ombGridReport/ombGridReport.h>
#include <ombGridReport/ombGridReportFile.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/UserPrompt.h>

#include <pugixml.hpp>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMdiSubWindow>

#include <QVBoxLayout>
#include <optional>

namespace {

constexpr int DescriptionCol = 2;

// The frame's caption and state while a report's statement runs, put back however the run ends.
class FrameRunningState
{
public:
    FrameRunningState()
        : m_frame(Ombrix40MainMod::MainFrame)
    {
        if (!m_frame)
            return;
        m_caption = m_frame->windowTitle();
        m_state = m_frame->windowState();
        m_frame->setWindowTitle(QStringLiteral("Query Running!"));
        m_frame->setWindowState(m_state | Qt::WindowMinimized);
    }
    ~FrameRunningState()
    {
        if (!m_frame)
            return;
        m_frame->setWindowState(m_state);
        m_frame->setWindowTitle(m_caption);
    }
    FrameRunningState(const FrameRunningState &) = delete;
    FrameRunningState &operator=(const FrameRunningState &) = delete;

private:
    QPointer<QWidget> m_frame;
    QString m_caption;
    Qt::WindowStates m_state;
};

} // namespace

frmGridReports::frmGridReports(QWidget *parent)
    : QWidget(parent)
    , m_file(std::make_unique<ombGridReportFile>())
{
    m_list = new omb::FlexGrid(this);
    m_label = new QLabel(QStringLiteral("Double click on the desired report title to run a Grid Report"), this);

    setObjectName(QStringLiteral("frmGridReports"));
    m_list->setObjectName(QStringLiteral("fgList"));
    m_label->setObjectName(QStringLiteral("Label1"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_label);

    connect(m_list, &omb::FlexGrid::dblClick, this, &frmGridReports::fgList_DblClick);

    m_list->setCols(3);
    m_list->setRows(1);
    m_list->setFixedRows(1);
    m_list->setFixedCols(0);
    m_list->setTextMatrix(0, 0, QStringLiteral("Class"));
    m_list->setTextMatrix(0, 1, QStringLiteral("Subclass"));
    m_list->setTextMatrix(0, DescriptionCol, QStringLiteral("Description"));
    m_list->setEditable(false);
    resize(560, 360);
}

frmGridReports::~frmGridReports() = default;

void frmGridReports::Setup(const QString &fileName)
{
    const ombGridReportFile::Status status = m_file->load(fileName);
    if (status == ombGridReportFile::Unreadable) {
        UserPrompt::current().ask(
            { .text = m_file->errorString(), .title = QStringLiteral("Error"), .icon = UserPrompt::Icon::Critical });
        return;
    }
    // Any root element is listed; a file without one is not a report file.
    if (status == ombGridReportFile::NotXml || !m_file->root()) {
        UserPrompt::current().ask(
            { .text = QStringLiteral("This file is not in the proper Ombrix Grid Reports XML Format"),
                .title = QStringLiteral("Error"),
                .icon = UserPrompt::Icon::Critical });
        return;
    }
    m_list->setRows(1);
    for (const ombGridReportFile::Entry &e : m_file->reports())
        m_list->addRow({ e.StmtClass, e.StmtSubClass, e.StmtDesc });
    if (m_list->rows() > 1)
        m_list->sortRange(1, 0, m_list->rows() - 1, 2, omb::flex::SortStringAscending);
    m_list->setMergeCells(omb::flex::MergeFree);
    for (int c = 0; c < 2; ++c) {
        m_list->setMergeCol(c, true);
        m_list->setColAlignment(c, omb::flex::AlignLeftTop);
        if (m_list->rows() > 1)
            m_list->setCell(omb::FlexGridModel::CellFontBold, 1, c, m_list->rows() - 1, c, true);
    }
    m_list->autoSize(0, 2);
}

void frmGridReports::fgList_DblClick()
{
    const int row = m_list->row();
    if (row < 1 || m_list->col() != DescriptionCol)
        return;
    RunReport(m_list->textMatrix(row, DescriptionCol));
}

DataWindow *frmGridReports::RunReport(const QString &description)
{
    // One run at a time: a second would share the prompt values of the first.
    if (m_running)
        return nullptr;
    m_running = true;
    // The list may be closed while the prompt dialog waits.
    QPointer<frmGridReports> self(this);
    struct Reset
    {
        QPointer<frmGridReports> &list;
        ~Reset()
        {
            if (list)
                list->m_running = false;
        }
    } reset { self };

    const QList<pugi::xml_node> nodes = m_file->findReports(description);
    if (nodes.isEmpty())
        return nullptr;
    const AdoConnectionPtr connection = Session::instance().MainConnection();
    // Only this run's failures may be reported from the error list.
    if (connection)
        connection->Errors().Clear();
    std::optional<FrameRunningState> frame;
    try {
        auto report = std::make_shared<ombGridReport>();
        for (const pugi::xml_node &n : nodes)
            report->LoadNode(n);
        if (report->PromptCount() > 0 && !frmUserParm::ask(report))
            return nullptr;
        if (!self)
            return nullptr;
        if (!connection)
            throw OmbError(3709, QStringLiteral("Grid Reports"),
                QStringLiteral("The connection cannot be used to perform this operation. It is either closed or "
                               "invalid in this context."));
        frame.emplace();
        repaint();
        QCoreApplication::processEvents();
        const AdoRecordsetPtr rs = GridReportRun::open(*report, connection);
        if (rs->Eof())
            return nullptr;
        auto *window = new DataWindow;
        window->SetupDWGR(rs, report);
        window->Show();
        return window;
    } catch (const std::exception &e) {
        frame.reset();
        UserPrompt::current().ask({ .text = GridReportRun::failureText(e, connection),
            .title = QApplication::applicationName(),
            .icon = UserPrompt::Icon::Critical });
    }
    return nullptr;
}

frmGridReports *frmGridReports::OpenGridReports()
{
    CommonDialog &dlg = EditorFileCommands::commonDialog();
    dlg.DialogTitle = QStringLiteral("Open");
    dlg.CancelError = false;
    dlg.Filter = QStringLiteral("XML Files (*.XML)|*.XML");
    dlg.FileName.clear();
    // Only a confirmed choice counts: a cancelled dialog may still hold an older name.
    if (!dlg.ShowOpen() || dlg.FileName.isEmpty())
        return nullptr;
    auto *window = new frmGridReports;
    window->setWindowTitle(QStringLiteral("Grid Reports: ") + dlg.FileName);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Setup(dlg.FileName);
    if (Ombrix40MainMod::MainFrame) {
        QMdiSubWindow *sub = Ombrix40MainMod::MainFrame->addChild(window);
        sub->show();
        sub->raise();
    }
    window->show();
    window->raise();
    return window;
}
