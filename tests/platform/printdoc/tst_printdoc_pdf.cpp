/*
 * Saves PrintDoc documents as PDF files and checks them with poppler's pdfinfo and pdftotext, run
 * as separate processes. The fixture skips a test when pdftotext is missing and gives each test
 * its own temporary directory. The tests cover page count and size, text including header, footer
 * and non-ASCII cells, paper changed between pages, export on endDoc, reported errors, a full disk
 * that must keep the older file, and where a picture's label lands.
 */
#include "EventWait.h"
#include "PrintDoc.h"
#include "PrintTable.h"
#include "SmallDisk.h"

#include <QDir>

#include <QFile>
#include <QPainter>
#include <QPicture>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs a poppler tool; empty when it is not installed.
QString poppler(const QString &tool, const QStringList &args)
{
    // An empty result means the tool is not installed, so a caller may skip that check.
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty())
        return {};
    QProcess process;
    process.start(exe, args);
    if (!process.waitForFinished(eventwait::kLimitMs) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(tool, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

class PrintDocPdfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp skips the test body as well.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        ASSERT_TRUE(m_dir.isValid());
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Deleted with its files when the fixture is destroyed.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(PrintDocPdfTest, TheFileHoldsEveryPageWithItsText)
{
    PrintDoc doc;
    doc.setHeader(QStringLiteral("|Monthly Sales|"));
    doc.setFooter(QStringLiteral("|Page %d|"));
    doc.startDoc();
    doc.paragraph(QStringLiteral("SQL Statement:"));
    doc.horizontalRule();
    doc.paragraph(QStringLiteral("SELECT CUSNUM, LSTNAM FROM QIWS.QCUSTCDT"));
    PrintTable table({ 2000, 4000 }, 1);
    table.addRow({ QStringLiteral("CUSNUM"), QStringLiteral("LSTNAM") });
    for (int r = 1; r <= 120; ++r)
        table.addRow({ QString::number(100000 + r), QStringLiteral("Name%1 Grüße").arg(r) });
    doc.drawTable(table);
    doc.endDoc();
    ASSERT_GE(doc.pageCount(), 3);

    const QString file = path(QStringLiteral("out.pdf"));
    ASSERT_TRUE(doc.saveAsPdf(file, QStringLiteral("Sales"))) << doc.errorString().toStdString();
    const QString info = poppler(QStringLiteral("pdfinfo"), { file });
    if (!info.isEmpty()) {
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(doc.pageCount()))))
            << info.toStdString();
        // The default 12240 by 15840 twips is 612 by 792 points at 20 twips per point.
        EXPECT_TRUE(info.contains(QStringLiteral("612 x 792 pts"))) << info.toStdString();
    }
    const QString text = poppler(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), file, QStringLiteral("-") });
    EXPECT_TRUE(text.contains(QStringLiteral("SELECT CUSNUM, LSTNAM FROM QIWS.QCUSTCDT"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Name120 Grüße")));
    EXPECT_TRUE(text.contains(QStringLiteral("Monthly Sales")));
    for (int p = 1; p <= doc.pageCount(); ++p)
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1").arg(p))) << p;
    // Pages come out in order: the form feed splits them.
    const QStringList pages = text.split(QLatin1Char('\f'));
    EXPECT_TRUE(pages.first().contains(QStringLiteral("SQL Statement:")));
    // pdftotext ends each page with a form feed, so index pageCount - 1 is the last page and holds
    // the last table row.
    EXPECT_TRUE(pages.at(doc.pageCount() - 1).contains(QStringLiteral("Name120")));
}

TEST_F(PrintDocPdfTest, PaperAndOrientationCarryIntoTheFile)
{
    PrintDoc doc;
    doc.setPaperSize(PrintDoc::LegalWidth, PrintDoc::LegalHeight);
    doc.setOrientation(PrintDoc::Landscape);
    doc.paragraph(QStringLiteral("wide page"));
    // Applies only from the next page, so page 1 stays landscape legal, 20160 by 12240 twips,
    // which is 1008 by 612 points.
    doc.setOrientation(PrintDoc::Portrait);
    doc.newPage();
    doc.paragraph(QStringLiteral("tall page"));
    doc.endDoc();
    const QString file = path(QStringLiteral("legal.pdf"));
    ASSERT_TRUE(doc.saveAsPdf(file));
    const QString first = poppler(QStringLiteral("pdfinfo"),
        { QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("2"), file });
    if (first.isEmpty())
        GTEST_SKIP() << "pdfinfo is not installed";
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+1008 x 612 pts"))))
        << first.toStdString();
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("Page\\s+2 size:\\s+612 x 1008 pts"))))
        << first.toStdString();
}

TEST_F(PrintDocPdfTest, ExportFileIsWrittenWhenTheDocumentEnds)
{
    PrintDoc doc;
    const QString file = path(QStringLiteral("export.pdf"));
    doc.setExportFile(file);
    doc.paragraph(QStringLiteral("exported text"));
    // Nothing is written until endDoc.
    EXPECT_FALSE(QFile::exists(file));
    doc.endDoc();
    EXPECT_TRUE(
        poppler(QStringLiteral("pdftotext"), { file, QStringLiteral("-") }).contains(QStringLiteral("exported text")));
}

TEST_F(PrintDocPdfTest, FailuresAreReportedNotHidden)
{
    PrintDoc doc;
    // Saving a document with no pages fails and sets a message.
    EXPECT_FALSE(doc.saveAsPdf(path(QStringLiteral("empty.pdf"))));
    EXPECT_FALSE(doc.errorString().isEmpty());
    doc.paragraph(QStringLiteral("x"));
    doc.endDoc();
    EXPECT_FALSE(doc.saveAsPdf(path(QStringLiteral("no/such/dir/x.pdf"))));
    // A missing directory fails with a message naming the file.
    EXPECT_TRUE(doc.errorString().contains(QStringLiteral("x.pdf")));
}

TEST_F(PrintDocPdfTest, AReportThatDoesNotFitTheDiskKeepsTheOlderFile)
{
    // A 128k disk. The test is skipped with its reason when it cannot be mounted.
    SmallDisk disk(QStringLiteral("128k"));
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString file = disk.filePath(QStringLiteral("report.pdf"));
    PrintDoc small;
    small.paragraph(QStringLiteral("older report"));
    small.endDoc();
    ASSERT_TRUE(small.saveAsPdf(file)) << small.errorString().toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray old = f.readAll();
    f.close();

    // Many pages of text: far more than the disk holds.
    PrintDoc large;
    large.startDoc();
    PrintTable table({ 3000, 6000 }, 1);
    for (int r = 0; r < 6000; ++r)
        table.addRow({ QString::number(r), QStringLiteral("value %1 %2").arg(r).arg(QString(40, QLatin1Char('w'))) });
    large.drawTable(table);
    large.endDoc();
    // 6000 long rows make a PDF far larger than the disk, so the save fails with the system's
    // out-of-space text.
    EXPECT_FALSE(large.saveAsPdf(file));
    EXPECT_TRUE(large.errorString().contains(QStringLiteral("No space left on device")))
        << large.errorString().toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    // The older file keeps its bytes, and no partial or extra file is left beside it.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), QStringList { QStringLiteral("report.pdf") });
    EXPECT_TRUE(
        poppler(QStringLiteral("pdftotext"), { file, QStringLiteral("-") }).contains(QStringLiteral("older report")));
}

TEST_F(PrintDocPdfTest, PicturesKeepTheirPlaceAndLabelsOnPaper)
{
    // A diagram as a scene draws it: boxes with labels, at screen size (15 twips a unit).
    QPicture picture;
    {
        QPainter p(&picture);
        p.setFont(QFont(QStringLiteral("Arial"), 10));
        p.drawRect(0, 0, 200, 100);
        p.drawText(QRectF(0, 0, 200, 30), Qt::AlignCenter, QStringLiteral("CUSTOMERS"));
        p.drawRect(400, 200, 200, 100);
        p.drawText(QRectF(400, 200, 200, 30), Qt::AlignCenter, QStringLiteral("ORDERS"));
        p.drawLine(200, 50, 400, 250);
    }
    PrintDoc doc;
    doc.setOrientation(PrintDoc::Landscape);
    doc.paragraph(QStringLiteral("SELECT * FROM A JOIN B"));
    const QRectF placed = doc.placePicture(picture);
    doc.endDoc();
    const QString file = path(QStringLiteral("diagram.pdf"));
    ASSERT_TRUE(doc.saveAsPdf(file));

    const QString html = poppler(QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), file, QStringLiteral("-") });
    const QRegularExpression word(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                                                 "yMax=\"([0-9.]+)\">ORDERS</word>"));
    const QRegularExpressionMatch m = word.match(html);
    ASSERT_TRUE(m.hasMatch()) << html.toStdString();
    // The label's centre in points, where the placed picture puts it.
    const double scale = placed.width() / (picture.boundingRect().width() + 4);
    const double expectedX = (placed.left() + (2 + 500) * scale) / 20;
    const double expectedY = (placed.top() + (2 + 215) * scale) / 20;
    // The word box's midpoint must fall within 10 points of that centre.
    EXPECT_NEAR((m.captured(1).toDouble() + m.captured(3).toDouble()) / 2, expectedX, 10);
    EXPECT_NEAR((m.captured(2).toDouble() + m.captured(4).toDouble()) / 2, expectedY, 10);
    EXPECT_TRUE(html.contains(QStringLiteral(">CUSTOMERS</word>")));
}
