#pragma once
#include <QFont>
#include <QGraphicsItem>
#include <QString>

class FlowLink;

// The text of a link, drawn above the nodes on a plain background at a place its
// link chooses, so that neither a box nor a column name hides it.
class FlowLinkLabel : public QGraphicsItem
{
public:
    // The link owns its text; while the control ends, the scene deletes either first.
    explicit FlowLinkLabel(FlowLink *link);
    ~FlowLinkLabel() override;

    // The font every link text is drawn with, in twips.
    static QFont labelFont();
    // The size the text takes, in twips.
    static QSizeF textSize(const QString &text);

    QString text() const { return m_text; }
    // The text and where it stands, in scene twips.
    void place(const QString &text, const QRectF &sceneRect);
    void setTextColor(const QColor &c);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    friend class FlowLink;
    FlowLink *m_link;
    QString m_text;
    QSizeF m_size;
    QColor m_color = Qt::black;
};
