#include "DataWindowReportCommands.h"

#include "AdoHelpers.h"
#include "CommonDialog.h"
#include "DataWindow.h"
#include "EditorFileCommands.h"
#include "FlexGrid.h"
#include "FlexGridPrintable.h"
#include "GridReportFileStore.h"
#include "IGridDesigner.h"
#include "IGridOutputConfigure.h"
#include "IGridReportSave.h"
#include "PrintPreview.h"
#include "ShellUtilities.h"
#include <ombGridReport/ombGridField.h>
#include <ombGridReport/ombGridGroup.h>
#include <ombGridReport/ombGridReport.h>
#include <ombGridReport/ombGridReportFile.h>
#include <ombGridReport/ombGridSubtotal.h>
#include <ombRuntime/UserPrompt.h>
#include <ombRuntime/Windows.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

void showUserError(const QString &text)
{
    UserPrompt::current().ask(
        { .text = text, .title = QStringLiteral("User Error"), .icon = UserPrompt::Icon::Warning });
}

} // namespace

DataWindowReportCommands::DataWindowReportCommands(DataWindow &window)
    : m_window(window)
{
    auto bind = [&window](const char *name, std::function<void()> action) {
        window.bindItem(window.menuAction(QString::fromLatin1(name)), std::move(action));
    };
    const struct
    {
        const char *name;
        int kind;
    } totals[] = { { "mnuDWTotalSum", 0 }, { "mnuDWTotalMin", 5 }, { "mnuDWTotalMax", 4 }, { "mnuDWTotalPercent", 2 },
        { "mnuDWTotalStdDev", 6 }, { "mnuDWTotalVar", 8 }, { "mnuDWTotalCount", 1 } };
    for (const auto &t : totals)
        bind(t.name, [this, kind = t.kind] { TotalSelectedColumns(kind); });
    const struct
    {
        const char *name;
        const char *format;
    } formats[] = { { "mnuDWFormatPercentage", "###,###.00%" }, { "mnuDWFormatNoDecimals", "###,###,###,###" },
        { "mnuDWFormatFixed2", "#,###,###,###.00" }, { "mnuDWFormatCurrency", "$#,###,###,###.00" } };
    for (const auto &f : formats)
        bind(f.name, [this, format = QString::fromLatin1(f.format)] { FormatSelectedColumns(format); });
    bind("mnuDWGroupBy", [this] { GroupSelectedColumns(); });
    bind("mnuDWHideRecordNumbers", [this] { ToggleRecordNumbers(); });
    bind("mnuDWMergeColumn", [this] { MergeSelectedColumns(); });

    auto key = [&window](const char *name, std::function<void()> action) {
        window.bindItem(window.toolbarButton(QString::fromLatin1(name)), std::move(action));
    };
    key("Print", [this] { Print(); });
    key("Save", [this] { SaveAsGridReport(); });
    key("SortRec", [this] { SortDWRec(); });
    key("ViewReport", [this] { ViewReport(); });

    // "SortAsc": its face does nothing, its menu sets what a heading click does.
    if (QAction *sortAsc = window.toolbarButton(QStringLiteral("SortAsc"))) {
        auto *menu = new QMenu(&window);
        menu->setObjectName(QStringLiteral("SortAscMenu"));
        const char *items[] = { "Select Column", "Sort", "Move" };
        for (int i = 0; i < 3; ++i) {
            QAction *item = menu->addAction(QString::fromLatin1(items[i]));
            item->setObjectName(QStringLiteral("SortAsc%1").arg(i + 1));
            QObject::connect(item, &QAction::triggered, &window, [this, i] { setHeadingClickMode(i + 1); });
        }
        sortAsc->setMenu(menu);
        sortAsc->setEnabled(true);
        if (auto *button = qobject_cast<QToolButton *>(window.toolBar()->widgetForAction(sortAsc)))
            button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    refreshAvailability();
}

DataWindowReportCommands::~DataWindowReportCommands() = default;

void DataWindowReportCommands::refreshAvailability()
{
    // The designer and the save dialog are windows of their own module: the
    // keys work exactly when one is registered.
    if (QAction *a = m_window.toolbarButton(QStringLiteral("ViewReport")))
        a->setEnabled(Windows::available<IGridDesigner>());
    if (QAction *a = m_window.toolbarButton(QStringLiteral("Save")))
        a->setEnabled(Windows::available<IGridReportSave>());
}

QList<ombGridFieldPtr> DataWindowReportCommands::selectedFields() const
{
    QList<ombGridFieldPtr> out;
    const omb::FlexGrid &grid = *m_window.grid();
    const std::shared_ptr<ombGridReport> report = m_window.gridReport();
    if (!report)
        return out;
    const int c1 = std::min(grid.col(), grid.colSel());
    const int c2 = std::max(grid.col(), grid.colSel());
    for (int c = std::max(c1, 0); c <= c2 && c < grid.cols(); ++c) {
        // Columns are known by their keys, which follow the user's column moves.
        const QString key = grid.colKey(c);
        if (report->Fields()->Contains(key))
            out << report->Field(key);
    }
    return out;
}

void DataWindowReportCommands::FormatSelectedColumns(const QString &format)
{
    for (const ombGridFieldPtr &f : selectedFields())
        if (AdoHelpers::isNumericType(f->DataType()))
            f->setFormatString(format);
    m_window.ApplyGridReport();
}

void DataWindowReportCommands::TotalSelectedColumns(int kind)
{
    const std::shared_ptr<ombGridReport> report = m_window.gridReport();
    for (const ombGridFieldPtr &f : selectedFields()) {
        if (report->Subtotals()->Contains(f->FieldName()))
            continue;
        auto s = std::make_shared<ombGridSubtotal>();
        s->setGrandTotal(true);
        s->setSubtotalField(f->FieldName());
        s->setTotalType(kind);
        report->AddSubTotal(s);
    }
    m_window.ApplyGridReport();
}

void DataWindowReportCommands::GroupSelectedColumns()
{
    const std::shared_ptr<ombGridReport> report = m_window.gridReport();
    for (const ombGridFieldPtr &f : selectedFields()) {
        // Levels added for earlier columns of the selection show at the next layout.
        if (report->Groups()->Contains(f->FieldName()))
            return;
        auto g = std::make_shared<ombGridGroup>();
        g->setGroupField(f->FieldName());
        g->setBackcolor(report->TotalRowBackgroundColor());
        g->setForeColor(report->TotalRowForeGroundColor());
        g->setCaption(QStringLiteral("Totals for %s"));
        report->AddGroup(g);
    }
    m_window.ApplyGridReport();
}

void DataWindowReportCommands::MergeSelectedColumns()
{
    const std::shared_ptr<ombGridReport> report = m_window.gridReport();
    if (report->MergeType() != 1)
        report->setMergeType(1);
    for (const ombGridFieldPtr &f : selectedFields())
        f->setMergeCol(true);
    m_window.ApplyGridReport();
}

void DataWindowReportCommands::ToggleRecordNumbers()
{
    const std::shared_ptr<ombGridReport> report = m_window.gridReport();
    QAction *item = m_window.menuAction(QStringLiteral("mnuDWHideRecordNumbers"));
    // The action toggles its own check mark before this runs: checked now means "hide".
    const bool hide = item ? item->isChecked() : report->FirstColumnFixed();
    report->setFirstColumnFixed(!hide);
    if (report->Fields()->Contains(QStringLiteral("R#")))
        report->Field(QStringLiteral("R#"))->setHidden(hide);
    m_window.ApplyGridReport();
}

void DataWindowReportCommands::SortDWRec()
{
    omb::FlexGrid &grid = *m_window.grid();
    const int record = grid.colIndex(QStringLiteral("R#"));
    if (record < 0)
        return;
    const int current = grid.col();
    grid.setCol(record);
    grid.sort(omb::flex::SortNumericAscending);
    grid.setCol(current);
    // The rows are in record order now: a heading's arrow from an earlier sort would say otherwise.
    grid.horizontalHeader()->setSortIndicator(record, Qt::AscendingOrder);
}

void DataWindowReportCommands::setHeadingClickMode(int position)
{
    if (position >= 1 && position <= 3)
        m_window.grid()->setExplorerBar(position - 1);
}

void DataWindowReportCommands::ViewReport()
{
    IGridDesigner *designer = Windows::create<IGridDesigner>();
    if (!designer)
        return;
    // A designer opened earlier stays open but no longer reaches this window.
    QObject *object = designer->qobject();
    m_designer = object;
    QPointer<DataWindow> window(&m_window);
    designer->Setup(
        &m_window, m_window.gridReport(), *m_window.grid(),
        [window, object] {
            if (window && window->reportCommands().gridDesigner() == object)
                window->ApplyGridReport();
        },
        [window, object] {
            if (window && window->reportCommands().gridDesigner() == object)
                window->reportCommands().designerGone();
        });
    designer->Show();
}

bool DataWindowReportCommands::readAllBeforePrinting()
{
    // A print holds the grid's rows, so a result read only in part asks, as
    // the read of all rows is named: Yes reads them all first, No prints the
    // rows read so far, Cancel prints nothing.
    if (m_window.fetchingAll()) {
        UserPrompt::current().ask({ .text = QStringLiteral("The remaining records are still being fetched. Print "
                                                           "when Fetch Remaining Records has ended."),
            .icon = UserPrompt::Icon::Information });
        return false;
    }
    const std::shared_ptr<ResultCursor> cursor = m_window.cursor();
    if (m_window.reportMode() || !m_window.myStmtRunner() || !cursor || !cursor->moreRows())
        return true;
    const UserPrompt::Answer answer = UserPrompt::current().ask(
        { .text = QStringLiteral("Only the first %1 records have been fetched. Fetch Remaining Records before "
                                 "printing?")
                      .arg(cursor->rowsRead()),
            .buttons = UserPrompt::Yes | UserPrompt::No | UserPrompt::Cancel,
            .icon = UserPrompt::Icon::Question,
            .defaultButton = UserPrompt::Yes });
    if (answer == UserPrompt::No)
        return true;
    if (answer != UserPrompt::Yes)
        return false;
    QPointer<DataWindow> window(&m_window);
    m_window.FetchRest();
    // A read the user stopped, or one that failed (and said so), prints
    // nothing rather than a part taken for the whole; nor does a window that
    // closed meanwhile.
    return window && !window->closed() && !cursor->moreRows() && !cursor->failed();
}

void DataWindowReportCommands::Print()
{
    if (!readAllBeforePrinting())
        return;
    const QString sql = m_window.gridReport() ? m_window.gridReport()->SQLStatement() : QString();
    auto *preview = new PrintPreview;
    PrintDoc &doc = preview->VP();
    bool show = true;
    if (auto *configure = Windows::service<IGridOutputConfigure>()) {
        const IGridOutputConfigure::Result result
            = configure->configure(*preview, sql, QStringLiteral("Configure Grid Report Printing"));
        // A dialog closed by its box started no document: nothing is rendered then.
        if (!result.confirmed || !doc.isDocOpen()) {
            delete preview;
            return;
        }
        show = result.route == 0;
    } else {
        doc.startDoc();
    }
    if (show)
        preview->showPreview();
    FlexGridPrintable grid(*m_window.grid());
    grid.renderInto(doc);
    doc.endDoc();
    if (!show)
        delete preview;
}

void DataWindowReportCommands::SaveAsGridReport()
{
    // The report is added to the file, so choosing an existing file replaces nothing:
    // the file dialog does not ask, the save dialog asks when a report would be replaced.
    // The Grid Reports Open dialog lists *.XML files only: a name typed without an
    // extension is given the filter's by the dialog, as a save dialog does, so
    // that the dialog names the file written; a name with another extension
    // still gets ".XML" after it.
    CommonDialog &dlg = EditorFileCommands::commonDialog();
    const QString filter = QStringLiteral("Ombrix XML (*.XML)|*.XML");
    const std::optional<QString> chosen
        = UserPrompt::current().openFile({ .title = QStringLiteral("Choose a File or enter a new file name"),
            .filter = filter,
            .initialFolder = dlg.InitDir,
            .mode = UserPrompt::FileMode::AnyFile,
            .defaultSuffix = UserPrompt::filterSuffix(filter) });
    if (!chosen)
        return;
    const std::optional<QString> fileName = GridReportFileStore::fileNameFor(*chosen);
    if (!fileName)
        return;
    const QString name = *fileName;
    if (FileExists(name)) {
        ombGridReportFile file;
        switch (file.load(name)) {
        case ombGridReportFile::Unreadable:
            showUserError(file.errorString());
            return;
        case ombGridReportFile::NotXml:
            showUserError(QStringLiteral("File is not an Valid XML File, Pick another file."));
            return;
        case ombGridReportFile::NotOmbrix:
            showUserError(
                QStringLiteral("File is not an Ombrix XML file, either pick and OMBX file or create a new file."));
            return;
        case ombGridReportFile::Ok:
            break;
        }
    }
    IGridReportSave *save = Windows::create<IGridReportSave>();
    if (!save)
        return;
    save->Setup(m_window.gridReport(), name);
    save->Show();
}
