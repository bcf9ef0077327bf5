/*
 * Builds documents through PrintDoc's drawing calls and checks the items each page records (texts,
 * lines, rectangles with their rects, fonts and flags), so layout is tested without printing.
 * Positions are in twips, 1440 to the inch, and pages are numbered from 1. Two helpers pick a
 * page's text items and the subset lying between the top and bottom margins. Most tests follow
 * startDoc, drawing, endDoc, then inspect pages. Some rely on a drawing call opening the document
 * by itself. Tables come from PrintTable or from FlexGridPrintable over a fake grid source, and
 * later tests cover search, overlays, replay onto a QPainter and picture placement.
 */
#include "FlexGridPrintable.h"
#include "PrintDoc.h"
#include "PrintTable.h"
#include "Printable.h"

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Tolerance of one twip, used when item edges are compared with margins or with each other, so
// fractional layout positions still pass.
constexpr double Slack = 1.0;

// Returns pointers into the page's own item list in drawing order, so they stay valid only while
// the document is not changed.
QList<const PrintDocItem *> textItems(const PrintDoc &doc, int page)
{
    QList<const PrintDocItem *> out;
    for (const PrintDocItem &item : doc.page(page)->items) {
        if (item.kind == PrintDocItem::Text)
            out.append(&item);
    }
    return out;
}

// Texts of the page that lie between the margins (not header or footer).
QStringList bodyTexts(const PrintDoc &doc, int page)
{
    QStringList out;
    const PrintDocPage *p = doc.page(page);
    for (const PrintDocItem *item : textItems(doc, page)) {
        // Keeps an item when its top is at or below the top margin and its bottom is at or above
        // the bottom margin line, each widened by Slack. With a bottom margin of 1200 on a
        // 15840-high page, the limit is 14641. Header and footer items lie in the margins and drop
        // out.
        if (item->rect.top() >= doc.marginTop() - Slack
            && item->rect.bottom() <= p->size.height() - doc.marginBottom() + Slack)
            out.append(item->text);
    }
    return out;
}

// Each line is distinct and numbered from 1, so a test can check order and completeness after page
// breaks; n of 0 gives an empty list.
QStringList numberedLines(int n)
{
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines << QStringLiteral("line%1 of the long text").arg(i);
    return lines;
}

} // namespace

TEST(PrintDocTest, PageSetUpTurnsThePaperWithTheOrientation)
{
    PrintDoc doc;
    // 12240 by 15840 twips is 8.5 by 11 inches.
    EXPECT_EQ(doc.pageWidth(), 12240);
    EXPECT_EQ(doc.pageHeight(), 15840);
    doc.setPaperSize(PrintDoc::LegalWidth, PrintDoc::LegalHeight);
    doc.setOrientation(PrintDoc::Landscape);
    // Landscape swaps the page to 20160 wide by 12240 high, while paperWidth keeps the paper's own
    // short edge.
    EXPECT_EQ(doc.pageWidth(), 20160);
    EXPECT_EQ(doc.pageHeight(), 12240);
    EXPECT_EQ(doc.paperWidth(), 12240);
    doc.setMarginLeft(720);
    doc.setMarginTop(720);
    doc.setMarginRight(720);
    doc.setMarginBottom(720);
    doc.startDoc();
    EXPECT_EQ(doc.page(1)->size, QSizeF(20160, 12240));
    // The printable rect is the page less the margins: 720 off each side gives 18720 by 10800, and
    // the position starts at its top-left corner.
    EXPECT_EQ(doc.printableRect(), QRectF(720, 720, 20160 - 1440, 12240 - 1440));
    EXPECT_EQ(doc.currentX(), 720);
    EXPECT_EQ(doc.currentY(), 720);

    // A change of paper during the document takes effect on the next page.
    doc.setOrientation(PrintDoc::Portrait);
    // Page 1 already exists with the landscape size, so only the page opened by newPage gets the
    // portrait size.
    doc.paragraph(QStringLiteral("x"));
    EXPECT_EQ(doc.page(1)->size, QSizeF(20160, 12240));
    doc.newPage();
    EXPECT_EQ(doc.page(2)->size, QSizeF(12240, 20160));
}

// 300 lines need several pages. Each text must lie between the top margin 1000 and 15840 - 1200 =
// 14640. Joining pageText of every page in order must give back exactly the input lines, so no
// line is lost or repeated at a break.
TEST(PrintDocTest, LongTextBreaksOntoPagesInsideTheMargins)
{
    PrintDoc doc;
    doc.setMarginTop(1000);
    doc.setMarginBottom(1200);
    doc.startDoc();
    const QStringList lines = numberedLines(300);
    doc.paragraph(lines.join(QLatin1Char('\n')));
    doc.endDoc();

    ASSERT_GT(doc.pageCount(), 3);
    QStringList printed;
    for (int p = 1; p <= doc.pageCount(); ++p) {
        const auto items = textItems(doc, p);
        ASSERT_FALSE(items.isEmpty()) << "page " << p;
        for (const PrintDocItem *item : items) {
            EXPECT_GE(item->rect.top(), 1000 - Slack) << item->text.toStdString();
            EXPECT_LE(item->rect.bottom(), 15840 - 1200 + Slack) << item->text.toStdString();
            EXPECT_GE(item->rect.left(), doc.marginLeft() - Slack);
        }
        // pageText joins a page's texts with newlines, so splitting and appending rebuilds the
        // whole list across pages.
        printed += doc.pageText(p).split(QLatin1Char('\n'));
    }
    EXPECT_EQ(printed, lines);
    // The position ends below the last line, at the left margin.
    const auto last = textItems(doc, doc.pageCount());
    // After endDoc the position rests at the bottom of the last printed line.
    EXPECT_NEAR(doc.currentY(), last.last()->rect.bottom(), Slack);
    EXPECT_EQ(doc.currentX(), doc.marginLeft());
}

TEST(PrintDocTest, LongLinesWrapAtWordsWithinTheWidth)
{
    PrintDoc doc;
    // Margins of 2000 on both sides leave 12240 - 4000 = 8240 twips of line width, so no text may
    // end right of 10240.
    doc.setMarginLeft(2000);
    doc.setMarginRight(2000);
    doc.startDoc();
    QStringList words;
    for (int i = 0; i < 200; ++i)
        words << QStringLiteral("word%1").arg(i);
    doc.paragraph(words.join(QLatin1Char(' ')));
    // A word longer than the line breaks anywhere rather than running off the paper.
    doc.paragraph(QString(400, QLatin1Char('W')));
    doc.endDoc();

    QString all;
    for (int p = 1; p <= doc.pageCount(); ++p) {
        for (const PrintDocItem *item : textItems(doc, p)) {
            EXPECT_LE(item->rect.right(), 12240 - 2000 + Slack);
            all += item->text;
        }
    }
    // Breaks at words may drop the spaces, so spaces are removed before comparing. The
    // concatenation must still be every word followed by the 400 W's, in order.
    EXPECT_EQ(all.simplified().remove(QLatin1Char(' ')), (words.join(QString()) + QString(400, QLatin1Char('W'))));
    // More than five items on page 1 shows the 200 words were split over several lines rather than
    // kept as one item.
    EXPECT_GT(textItems(doc, 1).size(), 5);
}

TEST(PrintDocTest, MarginsThatLeaveNoRoomStillEnd)
{
    PrintDoc doc;
    // Left plus right margin is 14000, more than the 12240 width. Top plus bottom is 16000, more
    // than the 15840 height. No printable area is left, and layout must still stop and keep every
    // character.
    doc.setMarginLeft(7000);
    doc.setMarginRight(7000);
    doc.setMarginTop(8000);
    doc.setMarginBottom(8000);
    doc.startDoc();
    doc.paragraph(QStringLiteral("abc def"));
    doc.paragraph(QStringLiteral("ghi"));
    doc.endDoc();
    QString all;
    for (int p = 1; p <= doc.pageCount(); ++p)
        all += doc.pageText(p);
    EXPECT_EQ(all.remove(QLatin1Char('\n')).remove(QLatin1Char(' ')), QStringLiteral("abcdefghi"));
    // Nine is one page per character of "abcdefghi", the most such a layout may use.
    EXPECT_LE(doc.pageCount(), 9);
}

TEST(PrintDocTest, HeaderAndFooterOnEveryPageWithItsNumber)
{
    PrintDoc doc;
    // The '|' separators split a pattern into left, centre and right parts, and %d becomes the
    // page number. "|Page %d|" yields only a centred "Page N", and the header yields "Left",
    // "Title" and "N right".
    doc.setFooter(QStringLiteral("|Page %d|"));
    doc.setHeader(QStringLiteral("Left|Title|%d right"));
    QFont font = doc.headerFont();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() + 2);
    doc.setHeaderFont(font);
    doc.startDoc();
    doc.paragraph(numberedLines(150).join(QLatin1Char('\n')));
    doc.endDoc();
    ASSERT_GE(doc.pageCount(), 2);

    for (int p = 1; p <= doc.pageCount(); ++p) {
        const double h = doc.page(p)->size.height();
        QHash<QString, const PrintDocItem *> byText;
        for (const PrintDocItem *item : textItems(doc, p))
            byText.insert(item->text, item);
        const QString pageLabel = QStringLiteral("Page %1").arg(p);
        ASSERT_TRUE(byText.contains(pageLabel)) << p;
        const PrintDocItem *footer = byText.value(pageLabel);
        // The footer lies below the bottom margin line and the centre header part above the top
        // margin, each on every page.
        EXPECT_GE(footer->rect.top(), h - doc.marginBottom() - Slack);
        EXPECT_TRUE(footer->flags & Qt::AlignHCenter);
        ASSERT_TRUE(byText.contains(QStringLiteral("Title")));
        const PrintDocItem *title = byText.value(QStringLiteral("Title"));
        EXPECT_LE(title->rect.bottom(), doc.marginTop() + Slack);
        EXPECT_TRUE(title->font.bold());
        // The header font was raised 2 points to 12, and it is stored as a pixel size of 240, 20
        // twips per point.
        EXPECT_EQ(title->font.pixelSize(), 240); // 12 points
        EXPECT_TRUE(byText.value(QStringLiteral("Left"))->flags & Qt::AlignLeft);
        EXPECT_TRUE(byText.value(QStringLiteral("%1 right").arg(p))->flags & Qt::AlignRight);
    }
}

TEST(PrintDocTest, NoHeaderOrFooterUnlessSet)
{
    PrintDoc doc;
    doc.startDoc();
    // With no header, footer or text on page 1, the break still opens page 2, and page 1 records
    // no items at all.
    doc.newPage(); // a page break with nothing before it: page 1 stays empty
    doc.paragraph(QStringLiteral("grid"));
    doc.endDoc();
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_TRUE(doc.page(1)->items.isEmpty());
    EXPECT_EQ(doc.pageText(2), QStringLiteral("grid"));
}

TEST(PrintDocTest, StatementBlockWithRulesToTheRightMargin)
{
    PrintDoc doc;
    // The landscape page is 15840 wide, so both rules must end at 15840 - 720 = 15120.
    doc.setOrientation(PrintDoc::Landscape);
    doc.setMarginRight(720);
    doc.startDoc();
    doc.paragraph(QStringLiteral("SQL Statement:"));
    const double y = doc.currentY();
    doc.drawLine(doc.currentX(), doc.currentY(), doc.pageWidth() - doc.marginRight(), doc.currentY());
    // Both lines start at the same y, so drawLine leaves the position alone. horizontalRule draws
    // the same rule and then moves the position down.
    doc.horizontalRule();
    EXPECT_GT(doc.currentY(), y);
    doc.paragraph(QStringLiteral("SELECT * FROM T"));
    doc.endDoc();
    QList<QLineF> lines;
    for (const PrintDocItem &item : doc.page(1)->items) {
        if (item.kind == PrintDocItem::Line)
            lines.append(item.line);
    }
    ASSERT_EQ(lines.size(), 2);
    for (const QLineF &l : lines) {
        EXPECT_EQ(l.x1(), doc.marginLeft());
        EXPECT_EQ(l.x2(), 15840 - 720);
        EXPECT_EQ(l.y1(), y);
    }
    // Lines add no text, so pageText holds only the two paragraphs.
    EXPECT_EQ(doc.pageText(1), QStringLiteral("SQL Statement:\nSELECT * FROM T"));
}

TEST(PrintDocTest, DrawingWithoutAStartedDocumentStartsOne)
{
    PrintDoc doc;
    // Counts documentChanged across the implicit open and the endDoc.
    QSignalSpy changed(&doc, &PrintDoc::documentChanged);
    // No startDoc: the first drawing call opens the document and its first page.
    doc.paragraph(QStringLiteral("implicit"));
    EXPECT_TRUE(doc.isDocOpen());
    EXPECT_EQ(doc.pageCount(), 1);
    doc.endDoc();
    EXPECT_FALSE(doc.isDocOpen());
    EXPECT_GE(changed.count(), 2);
    // An ended document is not drawn into by accident.
    doc.paragraph(QStringLiteral("late"));
    doc.newPage();
    EXPECT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.pageText(1), QStringLiteral("implicit"));
}

TEST(PrintDocTest, StyledRunsKeepTheirColoursAndTabsExpandByColumn)
{
    PrintDoc doc;
    doc.startDoc();
    QFont mono(QStringLiteral("DejaVu Sans Mono"), 9);
    QFont bold = mono;
    bold.setBold(true);
    // Each run keeps its own font, text colour and background. An invalid QColor means no
    // background.
    doc.paragraphRuns({ { QStringLiteral("SELECT"), bold, Qt::blue, QColor() },
        { QStringLiteral("\tx -- note"), mono, Qt::darkGreen, Qt::yellow } });
    doc.endDoc();
    const auto items = textItems(doc, 1);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0)->text, QStringLiteral("SELECT"));
    EXPECT_EQ(items.at(0)->color, QColor(Qt::blue));
    EXPECT_TRUE(items.at(0)->font.bold());
    // The tab becomes spaces up to the next tab column counted from the line start: two spaces
    // after the six characters of SELECT.
    EXPECT_EQ(items.at(1)->text, QStringLiteral("  x -- note"));
    EXPECT_EQ(items.at(1)->background, QColor(Qt::yellow));
    // The second run starts where the first ends and shares its baseline, so both form one line.
    EXPECT_NEAR(items.at(1)->rect.left(), items.at(0)->rect.right(), Slack);
    EXPECT_EQ(items.at(0)->baseline, items.at(1)->baseline);
}

TEST(PrintDocTest, PreviewStateIsBoundedAndNotified)
{
    PrintDoc doc;
    EXPECT_EQ(doc.previewPage(), 0);
    // With no pages, a preview page cannot be set and stays 0.
    doc.setPreviewPage(3);
    EXPECT_EQ(doc.previewPage(), 0);
    doc.startDoc();
    doc.newPage();
    doc.newPage();
    doc.endDoc();
    QSignalSpy shown(&doc, &PrintDoc::pageShown);
    doc.setPreviewPage(doc.previewPage() + 1);
    // Values are clamped to the page range: 99 becomes 3 and later 0 becomes 1. Each of the three
    // calls changes the page and emits pageShown once.
    doc.setPreviewPage(99);
    EXPECT_EQ(doc.previewPage(), 3);
    doc.setPreviewPage(0);
    EXPECT_EQ(doc.previewPage(), 1);
    EXPECT_EQ(shown.count(), 3);

    doc.setZoomMode(PrintDoc::ZoomWholePage);
    EXPECT_EQ(doc.zoomMode(), PrintDoc::ZoomWholePage);
    // Setting a percentage switches the mode back to ZoomPercentage.
    doc.setZoom(150);
    EXPECT_EQ(doc.zoomMode(), PrintDoc::ZoomPercentage);
    EXPECT_EQ(doc.zoom(), 150);
}

// --- tables ---

namespace {

PrintTable longTable(int rows)
{
    // Three columns of 1500, 3000 and 2000 twips. The first row added is the heading that the
    // paging test expects on every page.
    PrintTable table({ 1500, 3000, 2000 }, 1, 0);
    table.addRow({ QStringLiteral("No"), QStringLiteral("Name"), QStringLiteral("Amount") });
    for (int r = 1; r <= rows; ++r)
        table.addRow({ QString::number(r), QStringLiteral("name%1").arg(r), QStringLiteral("%1.50").arg(r * 10) });
    return table;
}

} // namespace

TEST(PrintDocTest, TableRowsBreakOntoPagesWithTheHeadingRepeated)
{
    PrintDoc doc;
    doc.setFooter(QStringLiteral("|Page %d|"));
    doc.startDoc();
    doc.paragraph(QStringLiteral("Before the table"));
    // 250 rows plus a paragraph need more than three pages.
    const PrintTable table = longTable(250);
    doc.drawTable(table);
    const double after = doc.currentY();
    doc.paragraph(QStringLiteral("After the table"));
    doc.endDoc();
    ASSERT_GT(doc.pageCount(), 3);

    QStringList names;
    for (int p = 1; p <= doc.pageCount(); ++p) {
        const QStringList texts = bodyTexts(doc, p);
        // The heading row is repeated at the top of the table on every page.
        EXPECT_TRUE(texts.contains(QStringLiteral("Name"))) << "heading missing on page " << p;
        for (const QString &t : texts) {
            if (t.startsWith(QLatin1String("name")))
                names << t;
        }
        for (const PrintDocItem &item : doc.page(p)->items) {
            if (item.text.startsWith(QLatin1String("Page "))) // the footer lies in the margin
                continue;
            EXPECT_LE(item.rect.bottom(), doc.page(p)->size.height() - doc.marginBottom() + Slack)
                << item.text.toStdString() << " page " << p;
        }
    }
    // Every row once, in order.
    ASSERT_EQ(names.size(), 250);
    // Names gathered page by page must be name1 to name250, each once and in order, so no row is
    // lost or doubled at a page break.
    for (int r = 1; r <= 250; ++r)
        EXPECT_EQ(names.at(r - 1), QStringLiteral("name%1").arg(r));
    EXPECT_TRUE(bodyTexts(doc, doc.pageCount()).contains(QStringLiteral("After the table")));
    // The position after the table lies below the top margin of its last page, where the following
    // paragraph continues.
    EXPECT_GT(after, doc.marginTop());
}

TEST(PrintDocTest, NumbersAlignRightAndTextLeftUnlessTheCellSaysOtherwise)
{
    PrintDoc doc;
    PrintTable table({ 2000, 2000 });
    table.addRow({ QStringLiteral("12.50"), QStringLiteral("text") });
    table.addRow({ QStringLiteral("x"), QStringLiteral("y") });
    // Rows and columns count from 0, so cell (1, 1) is "y". Its own centring, bold and yellow
    // background override the defaults.
    table.cellRef(1, 1).alignment = PrintTableSource::CenterCenter;
    table.cellRef(1, 1).bold = true;
    table.cellRef(1, 1).backColor = Qt::yellow;
    doc.drawTable(table);
    QHash<QString, const PrintDocItem *> byText;
    bool filled = false;
    for (const PrintDocItem &item : doc.page(1)->items) {
        if (item.kind == PrintDocItem::Text)
            byText.insert(item.text, &item);
        // A backColor is drawn as a filled Rect item behind the cell text.
        if (item.kind == PrintDocItem::Rect && item.brush.color() == QColor(Qt::yellow))
            filled = true;
    }
    // With no alignment set, text that reads as a number goes right and other text left.
    EXPECT_TRUE(byText.value(QStringLiteral("12.50"))->flags & Qt::AlignRight);
    EXPECT_TRUE(byText.value(QStringLiteral("text"))->flags & Qt::AlignLeft);
    EXPECT_TRUE(byText.value(QStringLiteral("y"))->flags & Qt::AlignHCenter);
    EXPECT_TRUE(byText.value(QStringLiteral("y"))->font.bold());
    EXPECT_TRUE(filled);
}

TEST(PrintDocTest, WideTablesPrintInColumnBandsWithTheFixedColumnRepeated)
{
    PrintDoc doc;
    doc.setMarginLeft(720);
    doc.setMarginRight(720);
    // 10800 twips between the margins: the key column and four 2000-twip columns per band.
    QList<double> widths { 1500 };
    for (int c = 1; c <= 10; ++c)
        widths << 2000;
    // Eleven columns: the 1500-twip key column and ten of 2000 twips.
    PrintTable table(widths, 1, 1);
    QStringList heading { QStringLiteral("Key") };
    for (int c = 1; c <= 10; ++c)
        heading << QStringLiteral("C%1").arg(c);
    table.addRow(heading);
    for (int r = 1; r <= 5; ++r) {
        QStringList row { QStringLiteral("k%1").arg(r) };
        for (int c = 1; c <= 10; ++c)
            row << QStringLiteral("r%1c%2").arg(r).arg(c);
        table.addRow(row);
    }
    doc.drawTable(table);
    doc.endDoc();

    // Ten data columns at four per band give bands of 4, 4 and 2, one page each, with the heading
    // row and key column on all three.
    ASSERT_EQ(doc.pageCount(), 3);
    QStringList cells;
    for (int p = 1; p <= 3; ++p) {
        const QStringList texts = bodyTexts(doc, p);
        EXPECT_TRUE(texts.contains(QStringLiteral("Key")));
        EXPECT_TRUE(texts.contains(QStringLiteral("k5")));
        for (const QString &t : texts) {
            if (t.startsWith(QLatin1Char('r')))
                cells << t;
        }
        for (const PrintDocItem &item : doc.page(p)->items)
            EXPECT_LE(item.rect.right(), 12240 - doc.marginRight() + Slack);
    }
    // The 5 x 10 data cells each appear exactly once across the three bands.
    EXPECT_EQ(cells.size(), 50);
    EXPECT_EQ(QSet<QString>(cells.begin(), cells.end()).size(), 50);
    EXPECT_TRUE(bodyTexts(doc, 1).contains(QStringLiteral("C4")));
    // C4 ends band one: 1500 + 4 * 2000 = 9500 fits in 10800, and a fifth column would need 11500.
    EXPECT_FALSE(bodyTexts(doc, 1).contains(QStringLiteral("C5")));
}

TEST(PrintDocTest, MergedCellsShowOncePerPageAndHiddenRowsNotAtAll)
{
    PrintDoc doc;
    PrintTable table({ 2000, 2000 });
    table.addRow({ QStringLiteral("group A"), QStringLiteral("1") });
    table.addRow({ QStringLiteral("group A"), QStringLiteral("2") });
    table.addRow({ QStringLiteral("secret"), QStringLiteral("3") });
    // Merges rows 0 to 1 of column 0, so "group A" is drawn once with the height of both rows.
    table.merge(0, 0, 1, 0);
    // Row 2 is hidden and its texts are not drawn at all.
    table.setRowVisible(2, false);
    doc.drawTable(table);
    const QStringList texts = bodyTexts(doc, 1);
    EXPECT_EQ(texts.count(QStringLiteral("group A")), 1);
    EXPECT_FALSE(texts.contains(QStringLiteral("secret")));
    for (const PrintDocItem &item : doc.page(1)->items) {
        if (item.text == QLatin1String("group A")) {
            EXPECT_GT(item.rect.height(), 400); // spans both rows
        }
    }
}

namespace {

// A grid as the grid control shows itself to a printer.
class FakeGrid : public omb::FlexPrintSource
{
public:
    // Six rows, one of them a fixed heading row, and three columns. Row 4 and column 2 are hidden,
    // leaving 5 rows by 2 columns, the 10 texts the test counts.
    int printRowCount() const override { return 6; }
    int printColCount() const override { return 3; }
    int printFixedRows() const override { return 1; }
    int printFixedCols() const override { return 0; }
    bool printRowVisible(int row) const override { return row != 4; }
    bool printColVisible(int col) const override { return col != 2; }
    int printColWidthTwips(int) const override { return 1800; }
    int printRowHeightTwips(int) const override { return 300; }
    Cell printCell(int row, int col) const override
    {
        Cell c;
        // Heading cells read "H<col>" and the others "g<row>_<col>", so each text tells where it
        // came from.
        c.text = row == 0 ? QStringLiteral("H%1").arg(col) : QStringLiteral("g%1_%2").arg(row).arg(col);
        c.alignment = 7;
        // Only cell (1, 1) is checked. The test expects exactly one white Rect, its check box.
        c.checked = (row == 1 && col == 1) ? 1 : 0;
        return c;
    }
    // Each cell is its own range, so nothing is merged.
    omb::FlexCellRange printMergedRange(int row, int col) const override { return { row, col, row, col }; }
    // Fixed cells get no grid lines, so the heading row draws none.
    int printGridLines(bool fixedCells) const override { return fixedCells ? 0 : 5; }
    // Red marks grid lines apart from other lines in the counts below.
    QColor printGridColor() const override { return Qt::red; }
};

} // namespace

TEST(PrintDocTest, GridPrintsEveryVisibleRowAndColumn)
{
    FakeGrid grid;
    FlexGridPrintable printable(grid);
    PrintDoc doc;
    doc.startDoc();
    doc.render(printable);
    doc.endDoc();
    const QStringList texts = bodyTexts(doc, 1);
    EXPECT_TRUE(texts.contains(QStringLiteral("H0")));
    EXPECT_TRUE(texts.contains(QStringLiteral("g5_1")));
    EXPECT_FALSE(texts.contains(QStringLiteral("g4_0"))); // hidden row
    EXPECT_FALSE(texts.contains(QStringLiteral("H2"))); // hidden column
    EXPECT_EQ(texts.size(), 2 * 5);
    int vertical = 0;
    int horizontal = 0;
    int boxes = 0;
    for (const PrintDocItem &item : doc.page(1)->items) {
        if (item.kind == PrintDocItem::Line && item.pen.color() == QColor(Qt::red))
            (item.line.dx() == 0 ? vertical : horizontal)++;
        if (item.kind == PrintDocItem::Rect && item.brush.color() == QColor(Qt::white))
            ++boxes;
        if (item.kind == PrintDocItem::Text) {
            EXPECT_TRUE(item.flags & Qt::AlignRight);
        }
    }
    EXPECT_EQ(vertical, 0); // inset horizontal lines only, none on the heading
    // 16 lines: four visible body rows times two visible columns times two horizontal lines each.
    EXPECT_EQ(horizontal, 2 * 2 * 4);
    EXPECT_EQ(boxes, 1); // the check box
    // linesOf maps a grid's line setting to PrintTableSource line kinds: 8 gives vertical only, 13
    // both.
    EXPECT_EQ(FlexGridPrintable::linesOf(8), PrintTableSource::LinesVertical);
    EXPECT_EQ(FlexGridPrintable::linesOf(13), PrintTableSource::LinesBoth);
}

// --- search and overlays ---

TEST(PrintDocTest, FindMovesFromHitToHitDownTheDocument)
{
    PrintDoc doc;
    doc.setFooter(QStringLiteral("|Page %d|"));
    doc.startDoc();
    QStringList lines = numberedLines(200);
    lines[9] += QStringLiteral(" needle");
    lines[10] += QStringLiteral(" Needle");
    lines[160] = QStringLiteral("the NEEDLE is here");
    doc.paragraph(lines.join(QLatin1Char('\n')));
    doc.endDoc();

    QList<PrintFindResult> hits;
    int page = 0;
    double y = 0;
    for (int i = 0; i < 5; ++i) {
        // Each search starts at the previous hit's page and bottom edge, so it moves forward. Page
        // 0 and y 0 start at the top of the document.
        const PrintFindResult hit = doc.find(QStringLiteral("needle"), page, y);
        if (!hit.found())
            break;
        hits.append(hit);
        page = hit.page;
        y = hit.rect.bottom();
    }
    // Three hits of five tries: the default search ignores case, and the loop stops at the first
    // miss.
    ASSERT_EQ(hits.size(), 3);
    EXPECT_EQ(hits.at(0).page, 1);
    EXPECT_EQ(hits.at(1).page, 1);
    EXPECT_GT(hits.at(1).rect.top(), hits.at(0).rect.top());
    EXPECT_GT(hits.at(2).page, 1);
    // The rectangle is the found word's, not the whole line's.
    const PrintDocItem *line = nullptr;
    for (const PrintDocItem &item : doc.page(hits.at(2).page)->items) {
        if (item.text == QLatin1String("the NEEDLE is here"))
            line = &item;
    }
    ASSERT_TRUE(line);
    // The hit rect is the word's alone, more than 100 twips in from each end of its line and
    // sharing its top.
    EXPECT_GT(hits.at(2).rect.left(), line->rect.left() + 100);
    EXPECT_LT(hits.at(2).rect.right(), line->rect.right() - 100);
    EXPECT_EQ(hits.at(2).rect.top(), line->rect.top());

    // The fourth argument makes matching case-sensitive: lowercase reaches only the first hit and
    // upper case only the third. The fifth requires whole words, so "needl" is not found.
    EXPECT_EQ(doc.find(QStringLiteral("needle"), 1, 0, true).rect, hits.at(0).rect);
    EXPECT_EQ(doc.find(QStringLiteral("NEEDLE"), 1, 0, true).page, hits.at(2).page);
    EXPECT_FALSE(doc.find(QStringLiteral("needl"), 1, 0, false, true).found());
    EXPECT_FALSE(doc.find(QStringLiteral("absent")).found());
    // An empty query is never found.
    EXPECT_FALSE(doc.find(QString()).found());
    // Header and footer are on the page, so they are found too.
    EXPECT_EQ(doc.find(QStringLiteral("Page 2")).page, 2);
}

TEST(PrintDocTest, FindReachesTableCellsAndPictureLabels)
{
    PrintDoc doc;
    // Drawing a table opens the document by itself. With 121 rows the table runs past page 1.
    doc.drawTable(longTable(120));
    QPicture picture;
    {
        QPainter p(&picture);
        p.drawRect(0, 0, 300, 200);
    }
    // The picture starts on the last page of the table.
    const QRectF placed = doc.placePicture(picture);
    // Registers a searchable label that draws nothing, with a rect at the picture's top-left
    // corner.
    doc.addFindText(QStringLiteral("CUSTOMERS"), QRectF(placed.left(), placed.top(), 900, 200));
    doc.endDoc();
    const PrintFindResult cell = doc.find(QStringLiteral("name100"));
    ASSERT_TRUE(cell.found());
    EXPECT_GT(cell.page, 1);
    // The label is found despite different case, on the picture's page and at the rect that was
    // given.
    const PrintFindResult label = doc.find(QStringLiteral("customers"));
    EXPECT_EQ(label.page, doc.pageCount());
    EXPECT_EQ(label.rect.topLeft(), placed.topLeft());
}

TEST(PrintDocTest, OverlayMarksAPageWithoutChangingIt)
{
    PrintDoc doc;
    doc.paragraph(QStringLiteral("find me"));
    doc.newPage();
    doc.paragraph(QStringLiteral("second"));
    doc.endDoc();
    const qsizetype before = doc.page(1)->items.size();
    // The position after endDoc is kept so the overlay can be shown not to move it.
    const double y = doc.currentY();

    const PrintFindResult hit = doc.find(QStringLiteral("me"));
    ASSERT_EQ(hit.page, 1);
    QSignalSpy changed(&doc, &PrintDoc::documentChanged);
    // Overlay drawing goes into the page's separate overlay list. Items, page count and position
    // stay untouched, and endOverlay emits documentChanged once.
    doc.startOverlay(hit.page);
    // The fill style is saved and restored, so drawing after the overlay keeps the old fill.
    const Qt::BrushStyle fill = doc.fillStyle();
    doc.setFillStyle(Qt::NoBrush);
    doc.drawRect(hit.rect);
    doc.setFillStyle(fill);
    doc.endOverlay();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(doc.page(1)->items.size(), before);
    ASSERT_EQ(doc.page(1)->overlay.size(), 1);
    EXPECT_EQ(doc.page(1)->overlay.first().brush.style(), Qt::NoBrush);
    EXPECT_EQ(doc.page(1)->overlay.first().rect, hit.rect);
    EXPECT_EQ(doc.pageCount(), 2);
    EXPECT_EQ(doc.currentY(), y);

    // A new overlay on the page replaces the old mark.
    doc.startOverlay(1);
    doc.drawRect(QRectF(0, 0, 10, 10));
    doc.endOverlay();
    EXPECT_EQ(doc.page(1)->overlay.size(), 1);
    doc.clearOverlay(1);
    EXPECT_TRUE(doc.page(1)->overlay.isEmpty());
}

TEST(PrintDocTest, PagesReplayScaledOntoAnyPainter)
{
    PrintDoc doc;
    // Drawing opens the document. The square spans 1440 to 2880 twips.
    doc.setFillColor(Qt::black);
    doc.drawRect(QRectF(1440, 1440, 1440, 1440)); // one inch square, one inch in
    doc.endDoc();
    doc.startOverlay(1);
    doc.setPenColor(Qt::red);
    doc.setFillStyle(Qt::NoBrush);
    doc.setPenWidth(60);
    // The mark spans 7200 to 8640 twips, outlined 60 twips wide with no fill, drawn after endDoc
    // as an overlay.
    doc.drawRect(QRectF(7200, 7200, 1440, 1440));
    doc.endOverlay();

    // 72 pixels to the inch: the square covers 72..144.
    QImage image(612, 792, QImage::Format_RGB32);
    for (bool overlay : { false, true }) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(72.0 / 1440, 72.0 / 1440);
        // The last argument chooses whether the overlay is drawn after the page items.
        doc.renderPage(painter, 1, overlay);
        painter.end();
        EXPECT_EQ(image.pixelColor(108, 108), QColor(Qt::black));
        EXPECT_EQ(image.pixelColor(60, 60), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(150, 108), QColor(Qt::white));
        // The mark's left edge lies at 7200 / 20 = 360 px with a pen 3 px wide, so pixel (360,
        // 400) is red only when the overlay is drawn.
        EXPECT_EQ(image.pixelColor(360, 400) == QColor(Qt::red), overlay);
        EXPECT_EQ(image.pixelColor(396, 396), QColor(Qt::white)); // the mark is not filled
    }
}

TEST(PrintDocTest, PicturesShrinkToThePageAndMoveToANewOneWhenLittleIsLeft)
{
    PrintDoc doc;
    QPicture big;
    {
        QPainter p(&big);
        // 1000 units is wider than the printable width, so the picture is scaled down to that
        // width, keeping its square shape.
        p.drawRect(0, 0, 1000, 1000); // 15000 twips square at screen size
    }
    const QRectF first = doc.placePicture(big);
    EXPECT_NEAR(first.width(), doc.printableRect().width(), Slack);
    EXPECT_NEAR(first.height(), first.width(), 2);
    EXPECT_EQ(doc.pageCount(), 1);
    QPicture tall;
    {
        QPainter p(&tall);
        p.drawRect(0, 0, 400, 900);
    }
    // 400 by 900 units is 6000 by 13500 twips. Too little room is left below the first picture, so
    // it opens page 2 at the top margin.
    const QRectF second = doc.placePicture(tall);
    EXPECT_EQ(doc.pageCount(), 2);
    EXPECT_EQ(second.top(), doc.marginTop());
    // The tall picture is scaled to fit under the bottom margin and centred on the page's middle,
    // 6120.
    EXPECT_LE(second.bottom(), 15840 - doc.marginBottom() + Slack);
    EXPECT_NEAR(second.center().x(), 12240 / 2.0, Slack);
}
