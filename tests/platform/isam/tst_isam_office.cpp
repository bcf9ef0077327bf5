#include "IsamDemoTable.h"
#include "IsamReadBack.h"
#include "IsamTarget.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

using Format = IsamTarget::Format;

// The files as a spreadsheet program opens them: LibreOffice Calc's own
// importers for xlsx, Lotus WK1 and WK3 and dBASE (with its memo file and
// date field). soffice is slow to start, so the spreadsheets are converted by
// one run; the dBASE file needs a run of its own, told the character set that
// Calc's dBASE dialog asks for (forced on every file of a run, it would be
// forced on the spreadsheets too, and without it Calc reads the text in the
// system's code page).
TEST(IsamOfficeTest, LibreOfficeOpensTheSpreadsheetAndDbaseFiles)
{
    ASSERT_TRUE(IsamReadBack::haveLibreOffice()) << "scripts/setup installs libreoffice-calc-nogui";
    struct Case
    {
        Format format;
        QString file; // in the folder: the file soffice opens
        QString yes, no;
        QString price;
        QString version {};
    };
    const Case cases[] = {
        { Format::Excel, QStringLiteral("book.xlsx"), QStringLiteral("TRUE"), QStringLiteral("FALSE"), "12.5" },
        { Format::Lotus, QStringLiteral("sheet.wk1"), QStringLiteral("True"), QStringLiteral("False"), "12.5" },
        { Format::Lotus, QStringLiteral("sheet3.wk3"), QStringLiteral("True"), QStringLiteral("False"), "12.5",
            QStringLiteral("Lotus WK3;") },
        { Format::DBase, QStringLiteral("DEMO.dbf"), QStringLiteral("TRUE"), QStringLiteral("FALSE"), "12.50" },
    };
    QTemporaryDir dir;
    QStringList paths;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        IsamTarget::Options options;
        options.versionName = c.version;
        QString error;
        const bool folder = c.format == Format::DBase;
        auto t = IsamTarget::open(c.format, folder ? dir.path() : dir.filePath(c.file), options, &error);
        ASSERT_TRUE(t) << error.toStdString();
        QList<IsamColumn> columns = demoColumns();
        // A DATE column, which dBASE keeps in a date field.
        columns[3].dateOnly = c.format == Format::DBase;
        ASSERT_TRUE(t->createTable(QStringLiteral("DEMO"), columns)) << t->error().toStdString();
        for (QList<QVariant> row : demoRows()) {
            if (c.format == Format::DBase && row[3].typeId() == QMetaType::QDateTime)
                row[3] = row[3].toDateTime().date();
            t->appendRow(row);
        }
        ASSERT_TRUE(t->finish()) << t->error().toStdString();
        paths << dir.filePath(c.file);
    }
    // Doubles a sheet's sixteen digits would not keep (the largest reads back
    // as infinity from them), and date-times with milliseconds, which every
    // cell of their column shows.
    {
        QString error;
        auto t = IsamTarget::open(Format::Excel, dir.filePath(QStringLiteral("values.xlsx")), {}, &error);
        ASSERT_TRUE(t) << error.toStdString();
        ASSERT_TRUE(t->createTable(QStringLiteral("VALUES"),
            { { QStringLiteral("D"), QStringLiteral("Double") },
                { QStringLiteral("AT"), QStringLiteral("DateTime") } }))
            << t->error().toStdString();
        EXPECT_TRUE(
            t->appendRow({ std::numeric_limits<double>::max(), QDateTime(QDate(2024, 2, 29), QTime(13, 1, 2, 500)) }));
        EXPECT_TRUE(t->appendRow({ 0.1 + 0.2, QTime(13, 5, 0, 250) }));
        EXPECT_TRUE(t->appendRow({ 0.1, QDateTime(QDate(2024, 2, 29), QTime(13, 1, 2)) }));
        ASSERT_TRUE(t->finish()) << t->error().toStdString();
        paths.insert(3, dir.filePath(QStringLiteral("values.xlsx")));
    }
    QTemporaryDir out;
    // Minutes, not seconds: a first start of LibreOffice on a loaded machine is slow.
    QList<IsamReadBack> backs = IsamReadBack::libreOffice(paths.mid(0, 4), out.path(), 400000);
    backs += IsamReadBack::libreOffice(paths.mid(4), out.path(), 400000, QStringLiteral("dBase:ANSI"));
    ASSERT_EQ(backs.size(), int(std::size(cases)) + 1);
    const IsamReadBack values = backs.takeAt(3);
    ASSERT_TRUE(values.failure.isEmpty()) << values.failure.toStdString();
    EXPECT_EQ(values.rows,
        QList<QStringList>({ { "1.7976931348623157e+308", "2024-02-29 13:01:02.500" },
            { "0.30000000000000004", "13:05:00.250" }, { "0.1", "2024-02-29 13:01:02.000" } }));
    for (int i = 0; i < backs.size(); ++i) {
        const Case &c = cases[i];
        const IsamReadBack &back = backs[i];
        SCOPED_TRACE(c.file.toStdString());
        ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
        QStringList names;
        for (const QString &h : back.columns)
            names << h.section(u',', 0, 0); // Calc's dBASE headings carry the field's type
        EXPECT_EQ(names, QStringList({ "ID", "NAME", "PRICE", "WHEN_AT", "OK", "NOTE" }));
        const bool dbase = c.format == Format::DBase;
        const QList<QStringList> expected = {
            { "1", "Ann", c.price, dbase ? "03/01/24" : "2024-03-01", c.yes, "first" },
            { "2", "  O'Neil \"x\"", "-0.05", dbase ? "03/02/24" : "2024-03-02 13:05:00", c.no, "" },
            { "3", "Zo\u00eb <b>&", "", "", "", "" },
        };
        EXPECT_EQ(back.rows, expected);
    }
}
