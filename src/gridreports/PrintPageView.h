#pragma once
#include "PrintDoc.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QPointer>
#include <QRectF>

// Shows the pages of a print document on screen as the document's zoom mode
// asks: one page at a percentage, fitted whole or to its width, two pages side
// by side, or every page as a thumbnail (a click shows that page).
class PrintPageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit PrintPageView(PrintDoc *doc, QWidget *parent = nullptr);

    PrintDoc *document() const { return m_doc; }
    // Screen pixels for one twip at the present zoom.
    double scale() const { return m_scale; }
    // The zoom in percent that the present scale amounts to.
    double effectiveZoom() const;
    // The pages laid out now and where, in content pixels (before scrolling).
    QList<int> pagesShown() const;
    QRectF pageRect(int page) const;
    // Scrolls so that the rectangle (twips) of a page shown is in view.
    void scrollToRect(int page, const QRectF &twips);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayout();
    QPointF origin() const;

    struct Placed
    {
        int page;
        QRectF rect;
    };
    QPointer<PrintDoc> m_doc;
    QList<Placed> m_placed;
    QSizeF m_content;
    double m_scale = 1;
};
