#pragma once
// A value domain's table (tests/support/ValueDomain.h) through every path the
// program shows or writes a value by: the result grid, its copy as text and as
// an HTML table, its print, the parameter property sheet, the saved recordset
// and all fifteen export types, each file read back by a reader that shares no
// code with the program. The table has a key column K and one column per
// type of the domain, one row per value (the row's other columns NULL, so
// every column shows NULL too), in the order of the domain's values.
#include "DataWindow.h"
#include "DataWindowInfoCommands.h"
#include "ExportRun.h"
#include "ExportTableStructure.h"
#include "ExportTypeList.h"
#include "ExportValueChecks.h"
#include "FlexGrid.h"
#include "G.h"
#include "IsamReadBack.h"
#include "IsamTarget.h"
#include "OpenWidgets.h"
#include "PrintDoc.h"
#include "PrintPreview.h"
#include "ResultCellText.h"
#include "ScriptedUserPrompt.h"
#include "ValueDomain.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/Progress.h>
#include <ombRuntime/ResultCursor.h>
#include <ombRuntime/ValueText.h>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace valuedomain {

using ValueDomain::Kept;
using ValueDomain::Value;

// A domain: its columns and its values, in the table's order.
struct Domain
{
    const QList<ValueDomain::Column> &columns;
    const QList<Value> &values;

    // What the server gives of the value, as the grid shows it.
    static QString shows(const Value &v) { return QString::fromUtf8(v.standInShows ? v.standInShows : v.shows); }
    // The value's cross-tab heading.
    static QString heading(const Value &v)
    {
        return v.standInHeading ? QString::fromUtf8(v.standInHeading)
            : v.heading         ? QString::fromUtf8(v.heading)
                                : shows(v);
    }
    // The column's field in the table (K is field 0).
    int columnIndex(const QString &name) const
    {
        for (int i = 0; i < columns.size(); ++i)
            if (name == QLatin1String(columns[i].name))
                return i + 1;
        return -1;
    }
};

// Every value's grid texts under the C locale: ISO dates and times.
class CLocale
{
public:
    CLocale() { QLocale::setDefault(QLocale::c()); }
    ~CLocale() { QLocale::setDefault(m_saved); }
    CLocale(const CLocale &) = delete;
    CLocale &operator=(const CLocale &) = delete;

private:
    QLocale m_saved;
};

// The one open preview's document, or null.
inline PrintDoc *printedDocument()
{
    const QList<PrintPreview *> previews = openWindows<PrintPreview>();
    return previews.size() == 1 ? &previews[0]->VP() : nullptr;
}

// Each value of the domain in the window's grid, copied and printed as the
// grid shows it; every other cell of its row "#NULL#".
inline void checkWindow(DataWindow *w, const Domain &domain)
{
    ASSERT_TRUE(w);
    omb::FlexGrid *g = w->grid();
    const QList<Value> &values = domain.values;
    ASSERT_EQ(g->rows() - 1, values.size());
    for (int k = 0; k < values.size(); ++k) {
        const Value &v = values[k];
        SCOPED_TRACE(v.label);
        const int c = g->colIndex(QString::fromLatin1(v.column));
        ASSERT_GE(c, 0);
        EXPECT_EQ(g->textMatrix(k + 1, c), Domain::shows(v));
        for (const ValueDomain::Column &column : domain.columns) {
            const int other = g->colIndex(QString::fromLatin1(column.name));
            if (other != c) {
                EXPECT_EQ(g->textMatrix(k + 1, other), ValueDomain::nullText()) << column.name;
            }
        }
        // Copy: the cell alone.
        g->select(k + 1, c, k + 1, c);
        w->menuAction("mnuEditCopy")->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), Domain::shows(v));
    }
    // The whole grid as an HTML table: each cell escaped, never changed.
    g->select(1, 1, g->rows() - 1, g->cols() - 1);
    ScriptedUserPrompt prompt;
    prompt.answer(UserPrompt::Ok);
    w->menuAction("mnuEditHTMLCopy")->trigger();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    for (const Value &v : values)
        EXPECT_TRUE(data->html().contains("<td>" + Domain::shows(v).toHtmlEscaped() + "</td>")) << v.label;

    // Print: the print document holds each value's whole text.
    w->toolbarButton("Print")->trigger();
    PrintDoc *doc = printedDocument();
    ASSERT_TRUE(doc);
    for (const Value &v : values) {
        if (!Domain::shows(v).isEmpty()) {
            EXPECT_TRUE(doc->find(Domain::shows(v), 1, 0, true, false).found()) << v.label << " is not printed whole";
        }
    }
    closeAll<PrintPreview>();
}

// The parameter list of the property sheet: each value of `source` (the
// table's rows, opened on the window's connection) bound and returned shows
// as the grid shows it.
inline void checkPropertySheet(DataWindow *w, AdoRecordset &source, const Domain &domain)
{
    ASSERT_TRUE(w);
    auto bound = AdoRecordset::create();
    for (const char *name :
        { "ParmNum", "Name", "Type", "TextType", "NumericScale", "Precision", "Size", "Value", "ReturnVal" })
        bound->Fields().Append(name, adVariant);
    bound->Open();
    const QList<Value> &values = domain.values;
    QList<int> types;
    for (int k = 0; k < values.size(); ++k, source.MoveNext()) {
        const int col = domain.columnIndex(QString::fromLatin1(values[k].column));
        types << source.Fields().Item(col).Type();
        bound->AddNew();
        bound->Fields().Item(0).setValue(k + 1);
        bound->Fields().Item(1).setValue(QString::fromLatin1(values[k].label));
        // A value the provider cannot deliver is bound as nothing.
        QVariant value;
        try {
            value = source.fieldExactValue(col);
        } catch (const std::exception &) {
        }
        bound->Fields().Item(7).setValue(value);
        bound->Fields().Item(8).setValue(value);
        bound->Update();
    }
    w->infoCommands().noteBoundParameters(bound);
    w->menuAction("mnuDWParmInformation")->trigger();
    const QList<G *> sheets = openWindows<G>();
    ASSERT_EQ(sheets.size(), 1);
    const omb::FlexGrid *pg = sheets[0]->grid();
    for (int k = 0; k < values.size(); ++k) {
        SCOPED_TRACE(values[k].label);
        if (Domain::shows(values[k]) == ResultCellText::errorText())
            continue;
        // A parameter's value is listed whole: a CHAR's padding too, which
        // the grid leaves out of a column it knows to be fixed-width.
        for (const int sheetColumn : { 7, 8 }) {
            const QString listed = pg->textMatrix(k + 1, sheetColumn);
            EXPECT_EQ(ValueText::unpadded(types[k], listed).toString(), Domain::shows(values[k]));
        }
    }
}

// The saved recordset ("Output XML Recordset") of the rows `select` gives:
// each value in the form its declared type reads, checked by the independent
// reader, and opened again each shows as it showed before the save. `rows`
// are the domain's values the select gives, in its order.
inline void checkSavedRecordset(
    const AdoConnectionPtr &con, const QString &select, const QString &file, const Domain &domain, QList<int> rows)
{
    {
        AdoRecordsetPtr rs = AdoRecordset::create();
        rs->setCursorLocation(adUseClient);
        rs->Open(select, con);
        rs->Save(file, adPersistXML);
        rs->Close();
    }
    const IsamReadBack x = IsamReadBack::file(QStringLiteral("xml"), file);
    ASSERT_TRUE(x.failure.isEmpty()) << x.failure.toStdString();
    ASSERT_EQ(x.rows.size(), rows.size());
    AdoRecordsetPtr rs = AdoRecordset::create();
    rs->Open(file, nullptr, adOpenUnspecified, adLockUnspecified, adCmdFile);
    for (const int k : rows) {
        const Value &v = domain.values[k];
        SCOPED_TRACE(v.label);
        ASSERT_FALSE(rs->Eof());
        const int col = domain.columnIndex(QString::fromLatin1(v.column));
        EXPECT_EQ(ResultCellText::text(rs->fieldExactValue(col)), Domain::shows(v));
        rs->MoveNext();
    }
}

struct TargetEntry
{
    const char *entry;
    const char *reader;
    unsigned family;
    exportchecks::Keeps keeps;
    int fractionDigits; // of a time or timestamp the target writes: 12 all the grid shows, 3 milliseconds
};

inline const QList<TargetEntry> &targets()
{
    using exportchecks::Keeps;
    static const QList<TargetEntry> t {
        { "Text;", "text", ValueDomain::Text, Keeps::Text, 12 },
        { "HTML Export;", "html", ValueDomain::Html, Keeps::Text, 12 },
        { "Access", "sqlite", ValueDomain::Sqlite, Keeps::Binary, 12 },
        { "dBASE III;", "dbf", ValueDomain::Dbase, Keeps::Digits, 3 },
        { "dBASE IV;", "dbf", ValueDomain::Dbase, Keeps::Digits, 3 },
        { "dBASE 5.0;", "dbf", ValueDomain::Dbase, Keeps::Digits, 3 },
        { "Paradox 3.x;", "px", ValueDomain::Paradox34, Keeps::Binary, 3 },
        { "Paradox 4.x;", "px", ValueDomain::Paradox34, Keeps::Binary, 3 },
        { "Paradox 5.x;", "px", ValueDomain::Paradox5, Keeps::Binary, 3 },
        { "Excel 3.0;", "xlsx", ValueDomain::Xlsx, Keeps::Binary, 3 },
        { "Excel 4.0;", "xlsx", ValueDomain::Xlsx, Keeps::Binary, 3 },
        { "Excel 5.0;", "xlsx", ValueDomain::Xlsx, Keeps::Binary, 3 },
        { "Excel 8.0;", "xlsx", ValueDomain::Xlsx, Keeps::Binary, 3 },
        { "Lotus WK1;", "wk1", ValueDomain::Lotus, Keeps::Binary, 12 },
        { "Lotus WK3;", "wk3", ValueDomain::Lotus, Keeps::Binary, 12 },
    };
    return t;
}

// How the domain says the targets of `family` keep the value: nothing where
// they write the grid's text (as far as their types keep it).
inline std::optional<Kept> keptBy(const Value &v, unsigned family)
{
    for (const Kept &k : v.kept)
        if (k.families & family)
            return k;
    return std::nullopt;
}

// The double a value's text is, where it is a number (NaN and the infinities too).
inline std::optional<double> numberOf(const QString &text)
{
    if (text == u"NaN")
        return std::nan("");
    if (text == u"Infinity" || text == u"-Infinity")
        return text.startsWith(u'-') ? -HUGE_VAL : HUGE_VAL;
    if (!exportchecks::decimalOf(text))
        return std::nullopt;
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// Whether a column holds moments, which the targets write in their own forms:
// a timestamp's, and whether its type has digits of a second (a worksheet's
// column format then shows them).
struct Moments
{
    bool moment = false;
    bool timestamp = false;
    bool fraction = false;
};
using MomentColumn = Moments (*)(const QString &column);

// Every export type of the rows `select` gives (the domain's values in their
// order), each value read back from the written file: the grid's text as far
// as the target's types keep it, or what the domain says the target keeps,
// with the note it lists the row with; every row written.
inline void checkExports(
    const AdoConnectionPtr &con, const QString &select, const QDir &dir, const Domain &domain, MomentColumn moment)
{
    struct NoStop : Progress
    {
        void step(qint64, qint64) override { }
        bool cancelled() const override { return false; }
    };
    using namespace exportchecks;
    const QList<Value> &values = domain.values;
    const QStringList entries = ExportTypeList::wizardEntries();
    ASSERT_EQ(entries.size(), targets().size());
    for (const TargetEntry &target : targets()) {
        const QString entryName = QString::fromLatin1(target.entry);
        SCOPED_TRACE(target.entry);
        const int entry = int(entries.indexOf(entryName));
        ASSERT_GE(entry, 0);
        const QString name = QStringLiteral("V%1").arg(entry);
        const QString reader = QString::fromLatin1(target.reader);
        NewTarget made = newTarget(dir, entry, entryName, name, reader);
        ASSERT_TRUE(made.target) << made.error.toStdString();
        IsamTarget *t = made.target.get();

        AdoRecordsetPtr rs = AdoRecordset::create();
        rs->setCacheSize(250);
        rs->Open(select, con);
        ResultCursor cursor(rs);
        QList<IsamColumn> columns;
        for (const ExportTableStructure::Line &l : ExportTableStructure::linesFor(cursor.fields()))
            columns << ExportTableStructure::columnFor(l);
        ASSERT_TRUE(t->createTable(name, columns)) << t->error().toStdString();
        ExportRun run(cursor, *t);
        QMap<int, ExportRun::FailedRow> listed; // by the value's index
        run.rowFailed = [&](const ExportRun::FailedRow &f) { listed[int(f.sourceRow - 1)] = f; };
        NoStop progress;
        ASSERT_EQ(int(run.run(progress)), int(ExportRun::Outcome::Complete)) << run.failure().toStdString();
        EXPECT_EQ(run.counts().written, values.size()) << "every row is written";
        EXPECT_EQ(run.counts().failed, 0);
        const IsamReadBack back = IsamReadBack::file(reader, made.file, reader == u"sqlite" ? name : QString());
        ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
        ASSERT_EQ(back.rows.size(), values.size());

        for (int k = 0; k < values.size(); ++k) {
            const Value &v = values[k];
            SCOPED_TRACE(v.label);
            const int col = domain.columnIndex(QString::fromLatin1(v.column));
            const QString got = back.rows[k].value(col);
            const QString grid = Domain::shows(v);
            const std::optional<Kept> kept = keptBy(v, target.family);
            if (kept && kept->note) {
                // Written otherwise, and said so, naming the value.
                EXPECT_TRUE(listed.contains(k) && listed[k].written) << "written without a word";
                EXPECT_TRUE(listed.value(k).reason.contains(QString::fromUtf8(kept->note)))
                    << listed.value(k).reason.toStdString();
                // The value as the grid shows it (a date and time apart by a
                // T or a blank), or as the target keeps it; one the provider
                // could not deliver has no text to name.
                const QString reason = listed.value(k).reason;
                EXPECT_TRUE(grid == ResultCellText::errorText() || reason.contains(grid)
                    || reason.contains(QString(grid).replace(u'T', u' '))
                    || reason.contains(QString(grid).replace(u' ', u'T'))
                    || (kept->readBack && reason.contains(QString::fromUtf8(kept->readBack))))
                    << "the note does not name " << grid.toStdString() << ": " << reason.toStdString();
            } else {
                EXPECT_FALSE(listed.contains(k)) << listed.value(k).reason.toStdString();
            }
            QString want = grid;
            if (kept)
                want = kept->readBack ? QString::fromUtf8(kept->readBack) : QString();
            const Moments m = moment(QString::fromLatin1(v.column));
            if (kept && !kept->readBack) {
                EXPECT_TRUE(got == IsamReadBack::nullText() || got.isEmpty())
                    << "the field holds " << got.toStdString();
            } else if (!kept && m.moment) {
                // A worksheet shows milliseconds by column: wherever the column's type has digits of a second.
                const bool columnFormat = reader == u"xlsx" && m.fraction;
                EXPECT_EQ(got, keptMoment(want, target.fractionDigits, columnFormat, m.timestamp));
            } else {
                EXPECT_TRUE(sameValue(want, numberOf(want), got, target.keeps))
                    << "wrote " << got.toStdString() << " for " << want.toStdString();
            }
            for (int o = 1; o < back.rows[k].size(); ++o) {
                if (o != col) {
                    EXPECT_TRUE(back.rows[k][o] == IsamReadBack::nullText() || back.rows[k][o].isEmpty())
                        << back.columns.value(o).toStdString() << " " << back.rows[k][o].toStdString();
                }
            }
        }
    }
}

} // namespace valuedomain
