/*
 * Binds the Data Window menu's information and chart items to handlers. Most handlers take the
 * recordset from the window's cursor, do nothing when there is none, and run inside guarded, which
 * reports a std::exception in the error window. The parameter sheet and the chart deal with their
 * own failures. noteBoundParameters must have supplied parameters before the parameter item can
 * show any. The chart item is bound only if a chart window is registered when this object is
 * built; otherwise it stays disabled as the menus built it.
 */
#include "DataWindowInfoCommands.h"

#include "AdoHelpers.h"
#include "AdoPropertySheets.h"
#include "ChartControl.h"
#include "CodeWindow.h"
#include "DataWindow.h"
#include "DataWindowClipboard.h"
#include "ErrDisplay.h"
#include "FlexGrid.h"
#include "G.h"
#include "IChartWindow.h"
#include "ResultGridRows.h"
#include "SharedMenus.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/Commands.h>
#include <ombRuntime/ResultCursor.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/SqlText.h>
#include <ombRuntime/UserPrompt.h>
#include <ombRuntime/VbFormat.h>
#include <ombRuntime/Windows.h>

#include <QAction>
#include <QRegularExpression>

#include <exception>

namespace {

// In AS400 mode db2Name decides the form. Otherwise a plain identifier such as ORDER_ID is kept as
// it is, and a name such as "unit price" is delimited.
QString columnName(const QString &name)
{
    if (Session::instance().AS400SpecificMode())
        return omb::db2Name(name);
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch() ? name : omb::sqlDelimitedName(name);
}

QString describe(const std::exception &e)
{
    // The exception text is read as UTF-8.
    return QString::fromUtf8(e.what());
}

} // namespace

DataWindowInfoCommands::DataWindowInfoCommands(DataWindow &window)
    : m_window(window)
{
    // The action is looked up by its object name; bindItem ignores a null item, so a missing item
    // stays disabled.
    auto bind = [&window](const char *name, std::function<void()> action) {
        window.bindItem(window.menuAction(QString::fromLatin1(name)), std::move(action));
    };
    bind("mnuDWBuildSQLCreate", [this] { mnuDWBuildSQLCreate_Click(); });
    bind("mnuDWConnectionProperties", [this] { mnuDWConnectionProperties_Click(); });
    bind("mnuDWCommandProperties", [this] { mnuDWCommandProperties_Click(); });
    bind("mnuDWRecordsetProperties", [this] { mnuDWRecordsetProperties_Click(); });
    bind("mnuDWFieldInformation", [this] { mnuDWFieldInformation_Click(); });
    bind("mnuDWParmInformation", [this] { mnuDWParmInformation_Click(); });
    // The chart window is the cross-tab module's: the item works while it is registered.
    if (Windows::available<IChartWindow>())
        bind("mnuDWGraphSelectedCells", [this] { mnuDWGraphSelectedCells_Click(); });
}

AdoRecordsetPtr DataWindowInfoCommands::recordset() const
{
    // The shared_ptr copy keeps the cursor alive while its recordset is read.
    const std::shared_ptr<ResultCursor> cursor = m_window.cursor();
    return cursor ? cursor->recordset() : AdoRecordsetPtr();
}

// Only std::exception is caught; any other exception passes on to the caller.
void DataWindowInfoCommands::guarded(const QString &operation, const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &e) {
        ErrDisplay::ErrDisp(operation, describe(e), QString(), QString());
    }
}

QString DataWindowInfoCommands::createTableText(const AdoRecordset &rs)
{
    // Each column goes on its own line, with CR LF and a tab indent.
    const QString l = QStringLiteral("\r\n\t");
    QString out = QStringLiteral("CREATE TABLE <table-name> (") + l;
    const AdoFields &fields = rs.Fields();
    // Fields ID and Name give "CREATE TABLE <table-name> (", then "ID  <type>," and "Name
    // <type>)". With zero fields only the first line is written, and no closing parenthesis.
    for (int i = 0; i < fields.Count(); ++i) {
        const AdoField &f = fields.Item(i);
        out += columnName(f.Name()) + QStringLiteral("  ") + AdoHelpers::ADOtoSQLType(f)
            + (i + 1 < fields.Count() ? QStringLiteral(",") : QStringLiteral(")")) + l;
    }
    return out;
}

void DataWindowInfoCommands::mnuDWBuildSQLCreate_Click()
{
    guarded(QStringLiteral("Build Create Table"), [this] {
        const AdoRecordsetPtr rs = recordset();
        if (!rs)
            return;
        CodeWindow::OpenCode(createTableText(*rs), QStringLiteral("Create table to contain result set"));
    });
}

void DataWindowInfoCommands::mnuDWConnectionProperties_Click()
{
    guarded(QStringLiteral("Connection Properties"), [this] {
        const AdoRecordsetPtr rs = recordset();
        // Both the recordset and its active connection are needed; without either, nothing is
        // shown.
        if (rs && rs->ActiveConnection())
            AdoHelpers::ShowProperties(rs->ActiveConnection()->Properties());
    });
}

void DataWindowInfoCommands::mnuDWCommandProperties_Click()
{
    guarded(QStringLiteral("Command Properties"), [this] {
        const AdoRecordsetPtr rs = recordset();
        // The recordset's own command is preferred, and the window's command is the fallback.
        AdoCommandPtr command = rs ? rs->ActiveCommand() : AdoCommandPtr();
        if (!command)
            command = m_window.command();
        if (command)
            AdoHelpers::ShowProperties(command->Properties());
    });
}

void DataWindowInfoCommands::mnuDWRecordsetProperties_Click()
{
    guarded(QStringLiteral("Recordset Properties"), [this] {
        if (const AdoRecordsetPtr rs = recordset())
            AdoHelpers::ShowProperties(rs->Properties());
    });
}

void DataWindowInfoCommands::mnuDWFieldInformation_Click()
{
    guarded(QStringLiteral("Field Information"), [this] {
        if (const AdoRecordsetPtr rs = recordset())
            G::fieldListSheet()->ShowFields(rs);
    });
}

void DataWindowInfoCommands::mnuDWParmInformation_Click()
{
    try {
        // Throwing here sends a missing parameter set to the same warning as a failed display.
        if (!m_boundParameters)
            throw std::runtime_error("no parameters");
        // An empty parameter set returns silently, with no warning.
        if (m_boundParameters->RecordCount() <= 0)
            return;
        // The sheet is deleted, later, only if ShowParameters throws; the error is then rethrown
        // to the warning below.
        auto *sheet = new G;
        try {
            sheet->ShowParameters(m_boundParameters);
        } catch (...) {
            sheet->deleteLater();
            throw;
        }
    } catch (const std::exception &) {
        ErrDisplay::ErrDisp(
            QStringLiteral("Warning"), QStringLiteral("Last parameters not available"), QString(), QString());
    }
}

void DataWindowInfoCommands::mnuDWGraphSelectedCells_Click()
{
    const omb::FlexGrid &grid = *m_window.grid();
    const omb::FlexCellRange range = DataWindowClipboard::selection(grid);
    // A one-cell selection only gets an information box, and no chart is opened.
    if (range.isSingleCell()) {
        // A hint, not a statement failure: it goes to an information box, not the error window.
        UserPrompt::current().ask({ .text = QStringLiteral("Only selecting one cell would make a boring graph....."),
            .title = QStringLiteral("Information..."),
            .icon = UserPrompt::Icon::Information });
        return;
    }
    // Only a Yes answer counts; any other button means the first column is a series too.
    const bool labels = UserPrompt::current().ask({ .text = QStringLiteral("Is the first Column Labels?"),
                            .title = QStringLiteral("User Input"),
                            .buttons = UserPrompt::Yes | UserPrompt::No,
                            .icon = UserPrompt::Icon::Question })
        == UserPrompt::Yes;
    // The question has already been asked, so a missing chart window just ends the command.
    IChartWindow *window = Windows::service<IChartWindow>();
    if (!window)
        return;
    // From here on a failing step is passed over, as with a chart that refuses a value.
    auto step = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const std::exception &) {
        }
    };
    // With col1=2 and col2=5, labels give series in columns 3..5 (3 series); without labels they
    // are columns 2..5 (4 series).
    const int firstSeriesCol = labels ? range.col1 + 1 : range.col1;
    const int series = range.col2 - firstSeriesCol + 1;
    // A heading or a total is no point of the data: a grand total would stand
    // beside the values it adds up.
    const QList<int> rows = ResultGridRows::dataRows(grid, range.row1, range.row2);
    // The number of points is the count of rows kept by dataRows, not the number of selected rows.
    const int points = int(rows.size());
    omb::ChartControl *chart = window->ChartFX1();
    step([&] { window->moveTo(20, 20); });
    step([&] { chart->openData(series, points); });
    step([&] { chart->setTitle(omb::ChartControl::TitleTop, QStringLiteral("Grid Chart")); });
    for (int k = 0; k < series; ++k) {
        const int col = firstSeriesCol + k;
        step([&] { chart->setCurrentSeries(k); });
        // Each series is named from the column's row-0 text.
        step([&] { chart->setSeriesLegend(k, grid.textMatrix(0, col)); });
        for (int p = 0; p < points; ++p) {
            const QString text = grid.textMatrix(rows[p], col);
            // A cell that is not numeric is charted as 0.
            const double value = omb::vbIsNumeric(text) ? omb::vbVal(text) : 0.0;
            step([&] { chart->setValue(p, value); });
        }
    }
    // The point labels come from the first column whether or not it is a series.
    for (int p = 0; p < points; ++p)
        step([&] { chart->setPointLegend(p, grid.textMatrix(rows[p], range.col1)); });
    // closeData runs only after every value and label is set, and the window is shown last.
    step([&] { chart->closeData(); });
    step([&] { window->Show(); });
}
