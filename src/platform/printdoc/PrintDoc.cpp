/*
 * Records drawing calls as items on pages measured in twips and later replays them through
 * QPainter to a preview, a printer or a PDF file. Every drawing call first passes beginDrawing(),
 * which may start a document or refuse, then goes through addItem() to the last page or to the
 * page whose overlay is open. Flowing calls (paragraphs, rules, placed pictures) advance m_y, and
 * ensureRoom() breaks onto a new page; closePage() adds the header and footer items when a page
 * ends. find() and pageText() read the recorded items back, while renderTo() and saveAsPdf()
 * replay them with the painter scaled from twips to the device's resolution.
 */
#include "PrintDoc.h"

#include "Printable.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <ombRuntime/SafeFileWriter.h>

#include <algorithm>
#include <limits>

namespace {

// Tab stops fall every 8 characters, counted in characters of the line, not in twips.
constexpr int TabWidth = 8;
// Positions computed by different sums of the same heights may differ in the last bits.
constexpr double Slack = 0.5;

// Always returns at least three parts, so callers can index 0..2. For example "Page %d||x" gives
// ["Page %d", "", "x"] and "Title" gives ["Title", "", ""]; any parts past the third are never
// read.
QStringList headerParts(const QString &text)
{
    QStringList parts = text.split(QLatin1Char('|'));
    while (parts.size() < 3)
        parts.append(QString());
    return parts;
}

// Underscore counts as a word character, so a whole-word search for "id" does not match inside
// "my_id".
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The bounds of text[from, from+length) inside a drawn text item.
QRectF matchRect(const PrintDocItem &item, qsizetype from, qsizetype length)
{
    // FindText items have no drawn layout, so their whole rectangle stands for any hit in them.
    if (item.kind == PrintDocItem::FindText)
        return item.rect;
    const QFontMetricsF fm(item.font);
    // Flags 0 marks text placed at a baseline by paragraphRuns(), whose rect is exactly the run's
    // width, so a hit's x is the rect's left edge plus the advance of the text before it.
    if (item.flags == 0) {
        const double x = item.rect.left() + fm.horizontalAdvance(item.text.left(from));
        return QRectF(x, item.rect.top(), fm.horizontalAdvance(item.text.mid(from, length)), item.rect.height());
    }
    // Boxed text is aligned inside its rect, so the measured bounding box locates where the text
    // actually lands.
    const QRectF box = fm.boundingRect(item.rect, item.flags, item.text);
    // With several or wrapped lines a single advance cannot give the hit's column, so the whole
    // text box is returned, clipped to the item rect unless the two do not overlap.
    if (item.text.contains(QLatin1Char('\n')) || (item.flags & Qt::TextWordWrap))
        return box.intersected(item.rect).isEmpty() ? box : box.intersected(item.rect);
    const double x = box.left() + fm.horizontalAdvance(item.text.left(from));
    QRectF r(x, box.top(), fm.horizontalAdvance(item.text.mid(from, length)), box.height());
    // Mirrors drawItem(): a clipped item is only visible inside its rect.
    if (item.clip)
        r = r.intersected(item.rect);
    return r;
}

// The bounds a picture reports leave out half of the pen on its outer edges.
QRectF pictureBounds(const QPicture &picture)
{
    // An empty picture gives a null rectangle, which makes drawPicture() and placePicture() drop
    // it.
    const QRect r = picture.boundingRect();
    return r.isEmpty() ? QRectF() : QRectF(r).adjusted(-2, -2, 2, 2);
}

// Tops within Slack of each other count as the same line and are ordered by their left edge; tops
// 100 and 100.3, for example, are treated as one line.
bool readingOrderLess(const QRectF &a, const QRectF &b)
{
    if (qAbs(a.top() - b.top()) > Slack)
        return a.top() < b.top();
    return a.left() < b.left();
}

} // namespace

PrintDoc::PrintDoc(QObject *parent)
    : QObject(parent)
    , m_headerFont(QStringLiteral("Arial"), 10)
    , m_font(QStringLiteral("Arial"), 10)
{
    // Default pen is 15 twips wide and black; the solid white brush fills rectangles and ellipses
    // opaquely unless the fill style is changed.
    m_pen = QPen(Qt::black, 15, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    m_brush = QBrush(Qt::white, Qt::SolidPattern);
}

PrintDoc::~PrintDoc() = default;

void PrintDoc::setPaperSize(double width, double height)
{
    // Clamped to at least one twip, so page sizes and the division in layoutFor() never see zero
    // or a negative size.
    m_paperWidth = qMax(1.0, width);
    m_paperHeight = qMax(1.0, height);
}

double PrintDoc::pageWidth() const
{
    // Landscape swaps the two sides: Legal (12240 x 20160) gives a page width of 20160.
    return m_orientation == Landscape ? m_paperHeight : m_paperWidth;
}

double PrintDoc::pageHeight() const
{
    return m_orientation == Landscape ? m_paperWidth : m_paperHeight;
}

QRectF PrintDoc::printableRect() const
{
    // Uses the current page's own size, so a paper change made after a page started does not alter
    // flow on that page; before any page exists it uses the set-up.
    const QSizeF size = m_pages.isEmpty() ? QSizeF(pageWidth(), pageHeight()) : m_pages.last().size;
    return QRectF(m_marginLeft, m_marginTop, qMax(0.0, size.width() - m_marginLeft - m_marginRight),
        qMax(0.0, size.height() - m_marginTop - m_marginBottom));
}

// Painting happens in twips, so the pixel size is set in twips: a point is 20 twips, so a 10-point
// font gets pixel size 200. Pixel-sized fonts are converted at 0.75 points per pixel, and a font
// with neither size falls back to 10 points.
QFont PrintDoc::twipsFont(const QFont &font)
{
    QFont f(font);
    double points = font.pointSizeF();
    if (points <= 0)
        points = font.pixelSize() > 0 ? font.pixelSize() * 0.75 : 10;
    f.setPixelSize(qMax(1, qRound(points * 20)));
    // Hinting would make the widths depend on the device; the pages are to measure alike everywhere.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// --- document ---

void PrintDoc::startDoc()
{
    // Starting again discards any earlier pages and ends any open overlay.
    m_overlayPage = 0;
    m_pages.clear();
    m_open = true;
    // The page is opened before pageShown is emitted, so page 1 already exists for the preview.
    openPage();
    m_previewPage = 1;
    emit documentChanged();
    emit pageShown(m_previewPage);
}

void PrintDoc::endDoc()
{
    // Without an open document nothing happens, including the PDF export.
    if (!m_open)
        return;
    // Any open overlay is ended, so later drawing is not routed into an overlay of the finished
    // document.
    m_overlayPage = 0;
    closePage();
    m_open = false;
    emit documentChanged();
    // The export's success is only visible afterwards through errorString().
    if (!m_exportFile.isEmpty())
        saveAsPdf(m_exportFile);
}

void PrintDoc::newPage()
{
    // Page breaks are not allowed while an overlay is open. On a never-started document
    // beginDrawing() opens page 1 first, so this call leaves page 1 empty and opens page 2.
    if (m_overlayPage > 0 || !beginDrawing())
        return;
    closePage();
    openPage();
    emit documentChanged();
}

const PrintDocPage *PrintDoc::page(int page) const
{
    // The pointer refers into m_pages and is not to be kept across calls that add or clear pages.
    return page >= 1 && page <= m_pages.size() ? &m_pages.at(page - 1) : nullptr;
}

bool PrintDoc::beginDrawing()
{
    // An open overlay may be drawn even after endDoc(), because overlays mark finished pages.
    if (m_overlayPage > 0 || m_open)
        return true;
    // A window rendered into a document nobody started still gets printed.
    if (m_pages.isEmpty()) {
        startDoc();
        return true;
    }
    // An ended document that still holds pages refuses drawing, so late calls are dropped.
    return false;
}

void PrintDoc::openPage()
{
    // The page takes the paper size and orientation in force now; the position returns to the
    // top-left corner of the margins.
    PrintDocPage page;
    page.size = QSizeF(pageWidth(), pageHeight());
    m_pages.append(page);
    m_pageClosed = false;
    m_x = m_marginLeft;
    m_y = m_marginTop;
}

void PrintDoc::closePage()
{
    // Guarded by m_pageClosed, so the header and footer are added only once per page.
    if (m_pageClosed || m_pages.isEmpty())
        return;
    // The page count is also the 1-based number of the last page.
    drawHeaderFooter(m_pages.last(), int(m_pages.size()));
    m_pageClosed = true;
}

void PrintDoc::drawHeaderFooter(PrintDocPage &page, int number)
{
    const QFont font = twipsFont(m_headerFont);
    const double lineHeight = QFontMetricsF(font).lineSpacing();
    const double width = qMax(0.0, page.size.width() - m_marginLeft - m_marginRight);
    // The index matches the order of headerParts(): left, centre, right.
    const int aligns[3] = { Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight };
    auto draw = [&](const QString &spec, const QRectF &band) {
        if (spec.isEmpty())
            return;
        const QStringList parts = headerParts(spec);
        for (int i = 0; i < 3; ++i) {
            QString text = parts.at(i);
            if (text.isEmpty())
                continue;
            // Every "%d" in the part is replaced by the page number.
            text.replace(QStringLiteral("%d"), QString::number(number));
            PrintDocItem item;
            item.kind = PrintDocItem::Text;
            item.rect = band;
            item.text = text;
            item.font = font;
            item.color = m_textColor;
            // Non-zero flags make drawItem() draw the text into the band instead of at a baseline,
            // centred vertically.
            item.flags = aligns[i] | Qt::AlignVCenter;
            page.items.append(item);
        }
    };
    // The header band runs from the paper's top edge and is at least one line high, so a top
    // margin smaller than a line lets the header reach into the content area.
    draw(m_header, QRectF(m_marginLeft, 0, width, qMax(m_marginTop, lineHeight)));
    const double footerHeight = qMax(m_marginBottom, lineHeight);
    // The footer band ends at the paper's bottom edge and is sized like the header band.
    draw(m_footer, QRectF(m_marginLeft, page.size.height() - footerHeight, width, footerHeight));
}

void PrintDoc::addItem(const PrintDocItem &item)
{
    // Items go to the open overlay page first; with no pages at all the item is dropped.
    if (m_overlayPage > 0)
        m_pages[m_overlayPage - 1].overlay.append(item);
    else if (!m_pages.isEmpty())
        m_pages.last().items.append(item);
}

void PrintDoc::ensureRoom(double height)
{
    // Overlays never break pages, and nothing can break before the first page exists.
    if (m_overlayPage > 0 || m_pages.isEmpty())
        return;
    const double bottom = m_pages.last().size.height() - m_marginBottom;
    // A break happens only when the item would pass the bottom margin by more than Slack and the
    // position is below the top margin, so an item taller than the page is placed at the top
    // instead of breaking forever. On Letter with 1-inch margins the bottom is 14400, so m_y 14000
    // with height 500 gives 14500 and breaks.
    if (m_y + height > bottom + Slack && m_y > m_marginTop + Slack)
        newPage();
}

// Columns are counted from the start of the passed text: "ab\tc" becomes "ab", six spaces, then
// "c".
QString PrintDoc::expandTabs(const QString &text) const
{
    if (!text.contains(QLatin1Char('\t')))
        return text;
    QString out;
    for (QChar c : text) {
        if (c == QLatin1Char('\t'))
            out.append(QString(TabWidth - out.size() % TabWidth, QLatin1Char(' ')));
        else
            out.append(c);
    }
    return out;
}

// --- flowing text ---

void PrintDoc::paragraph(const QString &text)
{
    PrintTextRun run;
    run.text = text;
    run.font = m_font;
    paragraphRuns({ run });
}

void PrintDoc::paragraphRuns(const QList<PrintTextRun> &runs)
{
    if (!beginDrawing())
        return;
    // Hard line breaks split the runs into lines laid out one by one.
    QList<QList<PrintTextRun>> lines(1);
    for (const PrintTextRun &run : runs) {
        QString text = run.text;
        // CRLF and lone CR are normalised to LF before splitting into hard lines.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const QStringList parts = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                lines.append(QList<PrintTextRun>());
            // Empty parts add no run, so "a\n\nb" gives three lines, the middle one empty.
            if (!parts.at(i).isEmpty()) {
                PrintTextRun part = run;
                part.text = parts.at(i);
                lines.last().append(part);
            }
        }
    }
    // Empty lines take their height from the first run's font, or from the current font when there
    // are no runs.
    const QFont fallback = twipsFont(runs.isEmpty() ? m_font : runs.first().font);
    const double left = m_marginLeft;

    for (const QList<PrintTextRun> &line : lines) {
        QString text;
        QList<QTextLayout::FormatRange> formats;
        QList<const PrintTextRun *> owners;
        for (const PrintTextRun &run : line) {
            // Tabs expand by column within the whole line, not within the run.
            const QString expanded = expandTabs(text + run.text).mid(text.size());
            QTextLayout::FormatRange range;
            // Format ranges index the expanded line text; owners runs parallel to formats so each
            // range can find its run's colours.
            range.start = int(text.size());
            range.length = int(expanded.size());
            range.format.setFont(twipsFont(run.font));
            formats.append(range);
            owners.append(&run);
            text += expanded;
        }
        // An empty line only advances the position by one line spacing, breaking the page first if
        // needed.
        if (text.isEmpty()) {
            const double height = QFontMetricsF(fallback).lineSpacing();
            ensureRoom(height);
            m_y += height;
            continue;
        }
        const double width
            = qMax(1.0, (m_pages.isEmpty() ? pageWidth() : m_pages.last().size.width()) - m_marginLeft - m_marginRight);
        // The layout's default font is the first range's font; setFormats() overrides it range by
        // range.
        QTextLayout layout(text, formats.first().format.font());
        layout.setFormats(formats);
        QTextOption option;
        // Words longer than the width are split anywhere rather than overflowing the margin.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine tl = layout.createLine(); tl.isValid(); tl = layout.createLine())
            tl.setLineWidth(width);
        layout.endLayout();

        // Room is checked before each visual line, so a line is never split across pages; each
        // run's share of the line becomes one item.
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine tl = layout.lineAt(i);
            const double height = tl.height();
            ensureRoom(height);
            const double top = m_y;
            const int lineStart = tl.textStart();
            const int lineEnd = lineStart + tl.textLength();
            for (qsizetype k = 0; k < formats.size(); ++k) {
                // The run's range intersected with this line's range; an empty intersection means
                // the run is not on this line.
                const int s = qMax(lineStart, formats.at(k).start);
                const int e = qMin(lineEnd, formats.at(k).start + formats.at(k).length);
                if (s >= e)
                    continue;
                const double x1 = tl.cursorToX(s);
                const double x2 = tl.cursorToX(e);
                PrintDocItem item;
                item.kind = PrintDocItem::Text;
                item.text = text.mid(s, e - s);
                item.font = formats.at(k).format.font();
                item.color = owners.at(k)->foreground.isValid() ? owners.at(k)->foreground : m_textColor;
                item.background = owners.at(k)->background;
                // x is taken from the left margin, not from m_x, so every paragraph starts at the
                // margin. Flags stay 0, so the item is drawn at its baseline.
                item.rect = QRectF(left + x1, top, x2 - x1, height);
                item.baseline = top + tl.ascent();
                addItem(item);
            }
            m_y += height;
        }
    }
    // The position ends at the left margin below the last line.
    m_x = m_marginLeft;
}

void PrintDoc::drawText(const QRectF &box, const QString &text, int alignment)
{
    if (!beginDrawing())
        return;
    PrintDocItem item;
    item.kind = PrintDocItem::Text;
    item.rect = box;
    item.text = text;
    item.font = twipsFont(m_font);
    item.color = m_textColor;
    // Alignment 0 becomes left/top, so boxed text never has flags 0, which is reserved for
    // baseline text from paragraphs.
    item.flags = alignment != 0 ? alignment : int(Qt::AlignLeft | Qt::AlignTop);
    addItem(item);
}

// --- shapes and pictures ---

void PrintDoc::drawLine(double x1, double y1, double x2, double y2)
{
    if (!beginDrawing())
        return;
    PrintDocItem item;
    item.kind = PrintDocItem::Line;
    item.line = QLineF(x1, y1, x2, y2);
    // The bounding box of the segment, with its corners in either order.
    item.rect = QRectF(item.line.p1(), item.line.p2()).normalized();
    item.pen = m_pen;
    addItem(item);
}

void PrintDoc::horizontalRule()
{
    if (!beginDrawing())
        return;
    // The rule runs from the current X, not the left margin, to the current page's right margin.
    const double right = (m_pages.isEmpty() ? pageWidth() : m_pages.last().size.width()) - m_marginRight;
    drawLine(m_x, m_y, right, m_y);
    // While an overlay is open the position stays put; otherwise it moves down by the pen width
    // (at least 15) plus 45 twips, which is 60 twips with the default pen.
    if (m_overlayPage == 0)
        m_y += qMax(15.0, m_pen.widthF()) + 45;
}

void PrintDoc::drawRect(const QRectF &rect)
{
    if (!beginDrawing())
        return;
    PrintDocItem item;
    item.kind = PrintDocItem::Rect;
    // Normalising flips negative widths or heights, so the stored rect always has its top-left
    // first.
    item.rect = rect.normalized();
    item.pen = m_pen;
    item.brush = m_brush;
    addItem(item);
}

void PrintDoc::drawEllipse(const QRectF &rect)
{
    if (!beginDrawing())
        return;
    PrintDocItem item;
    item.kind = PrintDocItem::Ellipse;
    item.rect = rect.normalized();
    item.pen = m_pen;
    item.brush = m_brush;
    addItem(item);
}

void PrintDoc::drawImage(const QImage &image, const QRectF &target)
{
    // Null images are rejected before any document could be started.
    if (image.isNull() || !beginDrawing())
        return;
    PrintDocItem item;
    item.kind = PrintDocItem::Image;
    item.rect = target;
    item.image = image;
    addItem(item);
}

void PrintDoc::drawPicture(const QPicture &picture, const QRectF &source, const QRectF &target)
{
    if (!beginDrawing())
        return;
    PrintDocItem item;
    item.kind = PrintDocItem::Picture;
    item.rect = target;
    item.picture = picture;
    item.source = source.isEmpty() ? pictureBounds(picture) : source;
    // An empty picture with no source is not added, although beginDrawing() may already have
    // started a document.
    if (item.source.isEmpty())
        return;
    addItem(item);
}

QRectF PrintDoc::placePicture(const QPicture &picture, const QRectF &sourceRect, double twipsPerUnit)
{
    const QRectF source = sourceRect.isEmpty() ? pictureBounds(picture) : sourceRect;
    // Refused while an overlay is open, because placing moves the position.
    if (source.isEmpty() || twipsPerUnit <= 0 || !beginDrawing() || m_overlayPage > 0)
        return {};
    const QRectF area = printableRect();
    // The picture's natural size in twips: 800 x 600 units at 15 gives 12000 x 9000.
    const double w = source.width() * twipsPerUnit;
    const double h = source.height() * twipsPerUnit;
    const double width = qMax(1.0, area.width());
    const double fullHeight = qMax(1.0, area.height());
    const double bottom = area.bottom();
    // The scale that fits a fresh page. For that picture on Letter with 1-inch margins (9360 x
    // 12960 printable), it is min(1, 0.78, 1.44) = 0.78.
    const double scaleFull = std::min({ 1.0, width / w, fullHeight / h });
    // The scale that fits the rest of this page; qMax keeps the height positive when the position
    // lies past the bottom. At m_y 10000 there are 4400 twips left, giving min(1, 0.78, 0.49) =
    // 0.49.
    double scale = std::min({ 1.0, width / w, qMax(1.0, bottom - m_y) / h });
    // It breaks only when the remaining room shrinks the picture and is less than half the page
    // (4400 < 6480 in that example), and only if the position is not already at the top.
    if (scale < scaleFull && bottom - m_y < fullHeight / 2 && m_y > m_marginTop + Slack) {
        newPage();
        scale = scaleFull;
    }
    // Centred between the margins with its top at the current Y; at scale 0.78 that picture spans
    // the whole 9360 width.
    const QRectF target(area.left() + (width - w * scale) / 2, m_y, w * scale, h * scale);
    drawPicture(picture, source, target);
    m_y = target.bottom();
    m_x = m_marginLeft;
    return target;
}

void PrintDoc::addFindText(const QString &text, const QRectF &rect)
{
    if (text.isEmpty() || !beginDrawing())
        return;
    PrintDocItem item;
    item.kind = PrintDocItem::FindText;
    item.rect = rect;
    item.text = text;
    item.font = twipsFont(m_font);
    addItem(item);
}

void PrintDoc::render(Printable &printable)
{
    // Rendering into an overlay is refused, because a window flows content and moves the position.
    if (!beginDrawing() || m_overlayPage > 0)
        return;
    printable.renderInto(*this);
}

// --- overlays ---

void PrintDoc::startOverlay(int page, bool clear)
{
    // An out-of-range page is ignored and leaves any open overlay as it was. documentChanged is
    // emitted only by endOverlay().
    if (page < 1 || page > m_pages.size())
        return;
    if (clear)
        m_pages[page - 1].overlay.clear();
    m_overlayPage = page;
}

void PrintDoc::endOverlay()
{
    if (m_overlayPage == 0)
        return;
    m_overlayPage = 0;
    emit documentChanged();
}

void PrintDoc::clearOverlay(int page)
{
    // Emits only when something was actually removed.
    if (page < 1 || page > m_pages.size() || m_pages.at(page - 1).overlay.isEmpty())
        return;
    m_pages[page - 1].overlay.clear();
    emit documentChanged();
}

// --- search ---

PrintFindResult PrintDoc::find(const QString &text, int fromPage, double fromY, bool matchCase, bool wholeWord) const
{
    if (text.isEmpty())
        return {};
    // A page below 1 means the search starts at page 1 with no Y limit.
    const int first = fromPage < 1 ? 1 : fromPage;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int p = first; p <= m_pages.size(); ++p) {
        // fromY limits only the starting page; every following page is searched from its top.
        const double minY = (p == first && fromPage >= 1) ? fromY : -std::numeric_limits<double>::max();
        bool found = false;
        QRectF best;
        for (const PrintDocItem &item : m_pages.at(p - 1).items) {
            if (item.kind != PrintDocItem::Text && item.kind != PrintDocItem::FindText)
                continue;
            // Stepping by one character also finds overlapping matches, such as "aa" twice in
            // "aaa".
            for (qsizetype at = item.text.indexOf(text, 0, cs); at >= 0; at = item.text.indexOf(text, at + 1, cs)) {
                if (wholeWord) {
                    const qsizetype end = at + text.size();
                    if ((at > 0 && isWordChar(item.text.at(at - 1)))
                        || (end < item.text.size() && isWordChar(item.text.at(end))))
                        continue;
                }
                const QRectF r = matchRect(item, at, text.size());
                // Slack lets a hit whose top equals fromY still count, so searching again from a
                // hit's own top returns that same hit.
                if (r.top() < minY - Slack)
                    continue;
                // The earliest hit in reading order on the page wins, whatever the order the items
                // were recorded in.
                if (!found || readingOrderLess(r, best)) {
                    best = r;
                    found = true;
                }
            }
        }
        // The first page that has any hit decides the result.
        if (found)
            return { p, best };
    }
    return {};
}

QString PrintDoc::pageText(int page) const
{
    if (page < 1 || page > m_pages.size())
        return {};
    QList<const PrintDocItem *> texts;
    for (const PrintDocItem &item : m_pages.at(page - 1).items) {
        // Only drawn text is collected; FindText items and overlays are left out.
        if (item.kind == PrintDocItem::Text)
            texts.append(&item);
    }
    std::stable_sort(texts.begin(), texts.end(),
        [](const PrintDocItem *a, const PrintDocItem *b) { return readingOrderLess(a->rect, b->rect); });
    QString out;
    const PrintDocItem *previous = nullptr;
    for (const PrintDocItem *item : texts) {
        if (previous) {
            // A change of line starts a new line. On the same line a tab separates items with a
            // gap between them or boxed text, while touching paragraph runs join with no
            // separator.
            if (qAbs(previous->rect.top() - item->rect.top()) > Slack)
                out += QLatin1Char('\n');
            else if (item->rect.left() > previous->rect.right() + Slack || item->flags != 0)
                out += QLatin1Char('\t');
        }
        out += item->text;
        previous = item;
    }
    return out;
}

// --- output ---

namespace {

void drawItem(QPainter &painter, const PrintDocItem &item)
{
    switch (item.kind) {
    case PrintDocItem::Text:
        if (item.background.isValid())
            painter.fillRect(item.rect, item.background);
        painter.setFont(item.font);
        painter.setPen(item.color);
        // Text from paragraphs is drawn at its recorded baseline; boxed text is drawn into its
        // rect, unclipped unless clip is set.
        if (item.flags == 0)
            painter.drawText(QPointF(item.rect.left(), item.baseline), item.text);
        else
            painter.drawText(item.rect, item.flags | (item.clip ? 0 : int(Qt::TextDontClip)), item.text);
        break;
    case PrintDocItem::Line:
        painter.setPen(item.pen);
        painter.drawLine(item.line);
        break;
    case PrintDocItem::Rect:
        painter.setPen(item.pen);
        painter.setBrush(item.brush);
        painter.drawRect(item.rect);
        break;
    case PrintDocItem::Ellipse:
        painter.setPen(item.pen);
        painter.setBrush(item.brush);
        painter.drawEllipse(item.rect);
        break;
    case PrintDocItem::Image:
        painter.drawImage(item.rect, item.image);
        break;
    case PrintDocItem::Picture: {
        painter.save();
        // The picture is clipped to its target; the translate, scale, translate sequence maps
        // source onto target, so an 800-wide source drawn into a 12000-wide target scales by 15.
        painter.setClipRect(item.rect, Qt::IntersectClip);
        painter.translate(item.rect.topLeft());
        painter.scale(item.rect.width() / item.source.width(), item.rect.height() / item.source.height());
        painter.translate(-item.source.topLeft());
        // A picture replays itself at its recorded size on every device, scaling by the
        // device's resolution; the scale above already maps it, so that is undone.
        if (const QPaintDevice *device = painter.device()) {
            painter.scale(double(item.picture.logicalDpiX()) / device->logicalDpiX(),
                double(item.picture.logicalDpiY()) / device->logicalDpiY());
        }
        painter.drawPicture(QPointF(0, 0), item.picture);
        painter.restore();
        break;
    }
    // FindText items exist only for find() and draw nothing.
    case PrintDocItem::FindText:
        break;
    }
}

QPageLayout layoutFor(const QSizeF &twips)
{
    // Paper wider than tall is passed upright with landscape orientation: 20160 x 12240 twips
    // gives 8.5 x 14 inches, landscape, at 1440 twips per inch.
    const bool landscape = twips.width() > twips.height();
    const QSizeF upright = landscape ? twips.transposed() : twips;
    QPageLayout layout(QPageSize(upright / 1440.0, QPageSize::Inch),
        landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    // The document draws its own margins: the painter's origin is the paper's corner.
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

} // namespace

void PrintDoc::renderPage(QPainter &painter, int page, bool withOverlay) const
{
    if (page < 1 || page > m_pages.size())
        return;
    const PrintDocPage &p = m_pages.at(page - 1);
    // The save and restore leave the caller's painter state unchanged. Overlay items are drawn
    // after the page's items, so they appear on top.
    painter.save();
    for (const PrintDocItem &item : p.items)
        drawItem(painter, item);
    if (withOverlay) {
        for (const PrintDocItem &item : p.overlay)
            drawItem(painter, item);
    }
    painter.restore();
}

bool PrintDoc::renderTo(QPagedPaintDevice &device, int fromPage, int toPage) const
{
    m_error.clear();
    if (m_pages.isEmpty()) {
        m_error = tr("The document has no pages.");
        return false;
    }
    // The range is clamped to the document; toPage 0 or less means the last page, and last is
    // never before first.
    const int first = qBound(1, fromPage, int(m_pages.size()));
    const int last = toPage <= 0 ? int(m_pages.size()) : qBound(first, toPage, int(m_pages.size()));
    // The first page's layout must be set before the painter begins, because the first page opens
    // when painting begins.
    device.setPageLayout(layoutFor(m_pages.at(first - 1).size));
    QPainter painter;
    if (!painter.begin(&device)) {
        m_error = tr("The printer or file could not be opened.");
        return false;
    }
    for (int p = first; p <= last; ++p) {
        if (p > first) {
            // Each following page gets its own size and orientation before it is started.
            device.setPageLayout(layoutFor(m_pages.at(p - 1).size));
            if (!device.newPage()) {
                m_error = tr("Page %1 could not be started.").arg(p);
                painter.end();
                return false;
            }
        }
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // Maps twips to device units: at 1200 dpi one twip is 1200/1440 = 0.833 units. Overlays
        // are never output.
        painter.scale(device.logicalDpiX() / 1440.0, device.logicalDpiY() / 1440.0);
        renderPage(painter, p, false);
        painter.restore();
    }
    if (!painter.end()) {
        m_error = tr("The output could not be completed.");
        return false;
    }
    return true;
}

bool PrintDoc::saveAsPdf(const QString &path, const QString &title) const
{
    m_error.clear();
    if (m_pages.isEmpty()) {
        m_error = tr("The document has no pages.");
        return false;
    }
    // A report that fails half way keeps the older file whole.
    SafeFileWriter file(path);
    if (!file.open()) {
        m_error = file.errorString();
        return false;
    }
    bool rendered;
    {
        QPdfWriter writer(file.device());
        writer.setResolution(1200);
        writer.setCreator(QStringLiteral("Ombrix"));
        if (!title.isEmpty())
            writer.setTitle(title);
        rendered = renderTo(writer);
    }
    if (file.failed()) {
        m_error = file.errorString();
        return false;
    }
    // renderTo()'s message is wrapped together with the path.
    if (!rendered) {
        m_error = tr("Cannot write the PDF file %1: %2").arg(path, m_error);
        return false;
    }
    // Only the commit replaces the file at path.
    if (!file.commit()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}

// --- preview state ---

void PrintDoc::setPreviewPage(int page)
{
    // With no pages the preview page is 0; otherwise it is clamped to 1..pageCount, and pageShown
    // is emitted only when the value changes.
    const int bounded = m_pages.isEmpty() ? 0 : qBound(1, page, int(m_pages.size()));
    if (bounded == m_previewPage)
        return;
    m_previewPage = bounded;
    emit pageShown(bounded);
}

void PrintDoc::setZoom(double percent)
{
    // Clamped to 5–1000 percent; setting a zoom also switches to percentage mode.
    m_zoom = qBound(5.0, percent, 1000.0);
    m_zoomMode = ZoomPercentage;
    emit zoomChanged();
}

void PrintDoc::setZoomMode(ZoomMode mode)
{
    // zoomChanged is emitted even when the mode does not change.
    m_zoomMode = mode;
    emit zoomChanged();
}
