#include "PrintPageView.h"

#include "PrintDoc.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

constexpr double Gap = 12;
constexpr double ThumbnailWidth = 150;

} // namespace

PrintPageView::PrintPageView(PrintDoc *doc, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_doc(doc)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    connect(doc, &PrintDoc::documentChanged, this, [this] {
        relayout();
        viewport()->update();
    });
    connect(doc, &PrintDoc::zoomChanged, this, [this] {
        relayout();
        viewport()->update();
    });
    connect(doc, &PrintDoc::pageShown, this, [this] {
        relayout();
        if (m_doc && m_doc->zoomMode() != PrintDoc::ZoomThumbnails)
            verticalScrollBar()->setValue(0);
        viewport()->update();
    });
    relayout();
}

double PrintPageView::effectiveZoom() const
{
    return m_scale * 1440.0 / logicalDpiX() * 100.0;
}

QList<int> PrintPageView::pagesShown() const
{
    QList<int> pages;
    for (const Placed &p : m_placed)
        pages.append(p.page);
    return pages;
}

QRectF PrintPageView::pageRect(int page) const
{
    for (const Placed &p : m_placed) {
        if (p.page == page)
            return p.rect;
    }
    return {};
}

void PrintPageView::relayout()
{
    m_placed.clear();
    m_content = QSizeF();
    const int count = m_doc ? m_doc->pageCount() : 0;
    const double perTwip = logicalDpiX() / 1440.0;
    const double vw = qMax(1, viewport()->width());
    const double vh = qMax(1, viewport()->height());
    if (count == 0 || m_doc->previewPage() < 1) {
        m_scale = m_doc ? m_doc->zoom() / 100.0 * perTwip : perTwip;
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
        return;
    }
    const int shown = m_doc->previewPage();
    auto sizeOf = [this](int page) { return m_doc->page(page)->size; };

    QList<int> pages;
    switch (m_doc->zoomMode()) {
    case PrintDoc::ZoomPercentage:
        pages = { shown };
        m_scale = m_doc->zoom() / 100.0 * perTwip;
        break;
    case PrintDoc::ZoomWholePage: {
        pages = { shown };
        const QSizeF s = sizeOf(shown);
        m_scale = std::min((vw - 2 * Gap) / s.width(), (vh - 2 * Gap) / s.height());
        break;
    }
    case PrintDoc::ZoomPageWidth:
        pages = { shown };
        m_scale = (vw - 2 * Gap) / sizeOf(shown).width();
        break;
    case PrintDoc::ZoomTwoPages: {
        pages = { shown };
        if (shown < count)
            pages.append(shown + 1);
        double width = 0;
        double height = 0;
        for (int p : pages) {
            width += sizeOf(p).width();
            height = qMax(height, sizeOf(p).height());
        }
        m_scale = std::min((vw - (pages.size() + 1) * Gap) / width, (vh - 2 * Gap) / height);
        break;
    }
    case PrintDoc::ZoomThumbnails: {
        for (int p = 1; p <= count; ++p)
            pages.append(p);
        double widest = 0;
        for (int p : pages)
            widest = qMax(widest, sizeOf(p).width());
        m_scale = ThumbnailWidth / widest;
        break;
    }
    }
    m_scale = qMax(m_scale, 0.001);

    if (m_doc->zoomMode() == PrintDoc::ZoomThumbnails) {
        // Rows of thumbnails as many as the width holds.
        double x = Gap;
        double y = Gap;
        double rowHeight = 0;
        for (int p : pages) {
            const QSizeF s = sizeOf(p) * m_scale;
            if (x > Gap && x + s.width() + Gap > vw) {
                x = Gap;
                y += rowHeight + Gap;
                rowHeight = 0;
            }
            m_placed.append({ p, QRectF(QPointF(x, y), s) });
            x += s.width() + Gap;
            rowHeight = qMax(rowHeight, s.height());
            m_content.setWidth(qMax(m_content.width(), x));
        }
        m_content.setHeight(y + rowHeight + Gap);
    } else {
        double x = Gap;
        double height = 0;
        for (int p : pages) {
            const QSizeF s = sizeOf(p) * m_scale;
            m_placed.append({ p, QRectF(QPointF(x, Gap), s) });
            x += s.width() + Gap;
            height = qMax(height, s.height());
        }
        m_content = QSizeF(x, height + 2 * Gap);
        // Narrower than the window: centred.
        if (m_content.width() < vw) {
            const double shift = (vw - m_content.width()) / 2;
            for (Placed &p : m_placed)
                p.rect.translate(shift, 0);
        }
    }
    horizontalScrollBar()->setRange(0, qMax(0, int(std::ceil(m_content.width() - vw))));
    verticalScrollBar()->setRange(0, qMax(0, int(std::ceil(m_content.height() - vh))));
    horizontalScrollBar()->setPageStep(int(vw));
    verticalScrollBar()->setPageStep(int(vh));
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

QPointF PrintPageView::origin() const
{
    return QPointF(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

void PrintPageView::scrollToRect(int page, const QRectF &twips)
{
    const QRectF placed = pageRect(page);
    if (placed.isNull())
        return;
    const QRectF r(placed.left() + twips.left() * m_scale, placed.top() + twips.top() * m_scale,
        twips.width() * m_scale, twips.height() * m_scale);
    const double vw = viewport()->width();
    const double vh = viewport()->height();
    auto bring = [](QScrollBar *bar, double low, double high, double extent) {
        const double value = bar->value();
        if (low < value + Gap)
            bar->setValue(int(low - Gap));
        else if (high > value + extent - Gap)
            bar->setValue(int(std::min(low - Gap, high - extent + Gap)));
    };
    bring(horizontalScrollBar(), r.left(), r.right(), vw);
    bring(verticalScrollBar(), r.top(), r.bottom(), vh);
    viewport()->update();
}

void PrintPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    if (!m_doc)
        return;
    painter.translate(origin());
    const bool thumbnails = m_doc->zoomMode() == PrintDoc::ZoomThumbnails;
    for (const Placed &p : m_placed) {
        painter.fillRect(p.rect.translated(3, 3), QColor(0, 0, 0, 90));
        painter.fillRect(p.rect, Qt::white);
        painter.save();
        painter.setClipRect(p.rect);
        painter.translate(p.rect.topLeft());
        painter.scale(m_scale, m_scale);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        m_doc->renderPage(painter, p.page, true);
        painter.restore();
        const bool current = thumbnails && p.page == m_doc->previewPage();
        painter.setPen(current ? QPen(palette().color(QPalette::Highlight), 2) : QPen(Qt::black, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(p.rect);
    }
}

void PrintPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void PrintPageView::mousePressEvent(QMouseEvent *event)
{
    if (m_doc && event->button() == Qt::LeftButton) {
        const QPointF at = event->position() - origin();
        for (const Placed &p : m_placed) {
            if (p.rect.contains(at) && p.page != m_doc->previewPage()) {
                m_doc->setPreviewPage(p.page);
                break;
            }
        }
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void PrintPageView::scrollContentsBy(int, int)
{
    viewport()->update();
}
