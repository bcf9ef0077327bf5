#pragma once
#include "PrintDocPage.h"
#include "PrintFindResult.h"
#include "PrintTextRun.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPen>
#include <QString>

class Printable;
class PrintTableSource;
class QPagedPaintDevice;
class QPainter;

// The print document: pages recorded in twips (text, lines, rectangles, tables,
// pictures) under a page set-up with a three-part header and footer, replayed by
// QPainter into the preview, a printer or a PDF file, and searched as text.
//
// Building: set the page set-up, startDoc(), then paragraphs, rules, tables and
// rendered windows flow down the page from the current position and break onto
// new pages by themselves; endDoc() closes the last page. Header and footer,
// with "%d" as the page number, are put on each page as it closes.
//
// The document also keeps how a preview shows it (page shown, zoom and zoom
// mode), so that whoever builds a document can choose its first view.
class PrintDoc : public QObject
{
    Q_OBJECT
public:
    enum Orientation { Portrait = 0, Landscape = 1 };
    enum ZoomMode { ZoomPercentage = 0, ZoomWholePage = 1, ZoomPageWidth = 2, ZoomTwoPages = 3, ZoomThumbnails = 4 };

    // Paper sizes, upright, in twips.
    static constexpr double LetterWidth = 12240;
    static constexpr double LetterHeight = 15840;
    static constexpr double LegalWidth = 12240;
    static constexpr double LegalHeight = 20160;

    explicit PrintDoc(QObject *parent = nullptr);
    ~PrintDoc() override;

    // --- Page set-up. Paper size and orientation apply from the next page that
    // starts; margins and header/footer texts at once (header and footer are
    // drawn when a page closes).
    void setOrientation(Orientation orientation) { m_orientation = orientation; }
    Orientation orientation() const { return m_orientation; }
    // The sheet upright; the orientation turns it.
    void setPaperSize(double width, double height);
    double paperWidth() const { return m_paperWidth; }
    double paperHeight() const { return m_paperHeight; }
    // The sheet as the orientation turns it: Legal in landscape is 20160 wide.
    double pageWidth() const;
    double pageHeight() const;
    void setMarginLeft(double twips) { m_marginLeft = qMax(0.0, twips); }
    void setMarginTop(double twips) { m_marginTop = qMax(0.0, twips); }
    void setMarginRight(double twips) { m_marginRight = qMax(0.0, twips); }
    void setMarginBottom(double twips) { m_marginBottom = qMax(0.0, twips); }
    double marginLeft() const { return m_marginLeft; }
    double marginTop() const { return m_marginTop; }
    double marginRight() const { return m_marginRight; }
    double marginBottom() const { return m_marginBottom; }
    // Where flowing content goes on the current page.
    QRectF printableRect() const;

    // "left|centre|right"; a text without "|" is the left part; "%d" is the page number.
    void setHeader(const QString &text) { m_header = text; }
    QString header() const { return m_header; }
    void setFooter(const QString &text) { m_footer = text; }
    QString footer() const { return m_footer; }
    // The font of header and footer, in points.
    void setHeaderFont(const QFont &font) { m_headerFont = font; }
    QFont headerFont() const { return m_headerFont; }
    // A non-empty name makes endDoc() also write the document there as PDF.
    void setExportFile(const QString &path) { m_exportFile = path; }
    QString exportFile() const { return m_exportFile; }

    // --- Drawing state. Fonts in points; pen widths in twips.
    void setFont(const QFont &font) { m_font = font; }
    QFont font() const { return m_font; }
    void setTextColor(const QColor &color) { m_textColor = color; }
    QColor textColor() const { return m_textColor; }
    void setPenColor(const QColor &color) { m_pen.setColor(color); }
    QColor penColor() const { return m_pen.color(); }
    void setPenWidth(double twips) { m_pen.setWidthF(qMax(0.0, twips)); }
    double penWidth() const { return m_pen.widthF(); }
    void setPenStyle(Qt::PenStyle style) { m_pen.setStyle(style); }
    Qt::PenStyle penStyle() const { return m_pen.style(); }
    // How rectangles and ellipses are filled; Qt::NoBrush leaves them transparent.
    void setFillColor(const QColor &color) { m_brush.setColor(color); }
    QColor fillColor() const { return m_brush.color(); }
    void setFillStyle(Qt::BrushStyle style) { m_brush.setStyle(style); }
    Qt::BrushStyle fillStyle() const { return m_brush.style(); }

    // --- The document. Drawing while no document is open starts one, unless an
    // ended document still holds pages: then the drawing is ignored.
    void startDoc();
    void endDoc();
    bool isDocOpen() const { return m_open; }
    void newPage();
    int pageCount() const { return int(m_pages.size()); }
    // 1-based; null outside 1..pageCount.
    const PrintDocPage *page(int page) const;

    // The current position, twips from the paper's corner.
    double currentX() const { return m_x; }
    double currentY() const { return m_y; }
    void setCurrentX(double x) { m_x = x; }
    void setCurrentY(double y) { m_y = y; }

    // Text flowed between the margins from the current position down, wrapped at
    // words, breaking onto new pages; an empty text adds an empty line. Leaves the
    // position at the left margin below the text.
    void paragraph(const QString &text);
    // One line of styled runs (a code editor's line), wrapped like a paragraph.
    void paragraphRuns(const QList<PrintTextRun> &runs);
    // Text in a box, not flowed; the position does not move.
    void drawText(const QRectF &box, const QString &text, int alignment = Qt::AlignLeft | Qt::AlignTop);
    void drawLine(double x1, double y1, double x2, double y2);
    // A line across the current position from the current X to the right margin;
    // moves the position below it.
    void horizontalRule();
    void drawRect(const QRectF &rect);
    void drawEllipse(const QRectF &rect);
    void drawImage(const QImage &image, const QRectF &target);
    // Replays source (in the picture's own units) into target (twips).
    void drawPicture(const QPicture &picture, const QRectF &source, const QRectF &target);
    // Places a picture below the current position, centred, at twipsPerUnit
    // twips for each of its units (15: screen pixels), scaled down to fit between
    // the margins and keeping its shape; starts a new page first when what is
    // left of the page is less than half of it and would shrink the picture.
    // Returns the rectangle it took and moves the position below it. An empty
    // source takes the picture's bounding rectangle.
    QRectF placePicture(const QPicture &picture, const QRectF &source = QRectF(), double twipsPerUnit = 15);
    // Text found by find() without being drawn: the labels of a drawn picture.
    void addFindText(const QString &text, const QRectF &rect);
    // Lays a whole table out from the current position: rows break onto new pages
    // with the fixed rows repeated; columns wider than the page form bands of
    // columns printed one after another, each with the fixed columns at its left.
    void drawTable(const PrintTableSource &table);
    // The window draws itself into this document (a started one).
    void render(Printable &printable);

    // --- Overlays: marks on a page that are shown in the preview but are not
    // part of the document (not printed, not searched). While an overlay is open
    // the drawing calls go to it and the position does not move.
    void startOverlay(int page, bool clear = true);
    void endOverlay();
    bool isOverlayOpen() const { return m_overlayPage > 0; }
    void clearOverlay(int page);

    // Searches from fromPage (below 1: the first page), taking only text whose
    // top lies at or below fromY on that page, then the following pages. Hits
    // come in reading order: top to bottom, then left to right.
    PrintFindResult find(
        const QString &text, int fromPage = 1, double fromY = 0, bool matchCase = false, bool wholeWord = false) const;
    // The page's text in reading order, one line per drawn line of text.
    QString pageText(int page) const;

    // --- Output.
    // Draws a page with the painter in twips with its origin at the paper's corner.
    void renderPage(QPainter &painter, int page, bool withOverlay = false) const;
    // Replays pages fromPage..toPage (0: the last) into a printer or PDF writer,
    // paper size and orientation set per page. Returns false with errorString().
    bool renderTo(QPagedPaintDevice &device, int fromPage = 1, int toPage = 0) const;
    bool saveAsPdf(const QString &path, const QString &title = QString()) const;
    QString errorString() const { return m_error; }

    // --- How a preview shows the document.
    // The page shown: 1..pageCount, 0 while there are no pages; requests outside are bounded.
    int previewPage() const { return m_previewPage; }
    void setPreviewPage(int page);
    // Percent; setting it shows the document at that percentage.
    double zoom() const { return m_zoom; }
    void setZoom(double percent);
    ZoomMode zoomMode() const { return m_zoomMode; }
    void setZoomMode(ZoomMode mode);

    // The font as recorded: pixel size in twips, so text measures the same on
    // every device.
    static QFont twipsFont(const QFont &font);

signals:
    // Pages were added, ended or cleared.
    void documentChanged();
    void pageShown(int page);
    void zoomChanged();

private:
    bool beginDrawing();
    void openPage();
    void closePage();
    void addItem(const PrintDocItem &item);
    // Starts a new page unless height fits below the position (or the position is at the top).
    void ensureRoom(double height);
    void drawHeaderFooter(PrintDocPage &page, int number);
    QString expandTabs(const QString &text) const;

    QList<PrintDocPage> m_pages;
    bool m_open = false;
    bool m_pageClosed = true;
    int m_overlayPage = 0;

    Orientation m_orientation = Portrait;
    double m_paperWidth = LetterWidth;
    double m_paperHeight = LetterHeight;
    double m_marginLeft = 1440;
    double m_marginTop = 1440;
    double m_marginRight = 1440;
    double m_marginBottom = 1440;
    QString m_header;
    QString m_footer;
    QFont m_headerFont;
    QString m_exportFile;

    QFont m_font;
    QColor m_textColor = Qt::black;
    QPen m_pen;
    QBrush m_brush;
    double m_x = 0;
    double m_y = 0;

    int m_previewPage = 0;
    double m_zoom = 100;
    ZoomMode m_zoomMode = ZoomPercentage;

    mutable QString m_error;
};
