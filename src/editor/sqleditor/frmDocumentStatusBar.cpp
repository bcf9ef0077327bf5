#include "frmDocumentStatusBar.h"

#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>

namespace {

// A sunken panel that keeps its whole text but draws it elided to its width.
class StatusPanel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        drawFrame(&painter);
        const QRect area = contentsRect().adjusted(2, 0, -2, 0);
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
        style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
    }
};

// Panels in the order they give way when the bar is narrow: Caps Lock, Insert,
// then the timings from the least read; line, column and progress stay.
constexpr int HideOrder[] = { 9, 10, 4, 8, 6, 5, 7 };

} // namespace

frmDocumentStatusBar::frmDocumentStatusBar(QWidget *parent)
    : QStatusBar(parent)
{
    static const char *const hover[PanelCount] = { "Row", "Col", "Last Action", "Prep Time", "Execute/First Fetch",
        "Records Per Second", "Records Effected/Retrieved", "Total Time", "Caps Lock", "Insert" };
    static const char *const initial[PanelCount]
        = { "1", "1", "Ready!", "0.000", "0.000", "0.000", "0.000", "0.000", "CAPS", "INS" };
    setSizeGripEnabled(false);
    const QFontMetrics fm(font());
    const int height = fm.height() + 6;
    const int numberWidth = fm.horizontalAdvance(QStringLiteral("999,999,999.000")) + 12;
    const int progressWidth = fm.horizontalAdvance(QStringLiteral("Last Statement Error...")) + 16;
    const int keyWidth = fm.horizontalAdvance(QStringLiteral("CAPS")) + 12;
    const int lineWidth = fm.horizontalAdvance(QStringLiteral("999999")) + 12;
    m_progressMinimum = fm.horizontalAdvance(QStringLiteral("Ready!")) + 16;
    for (int i = 0; i < PanelCount; ++i) {
        auto *l = new StatusPanel(QString::fromLatin1(initial[i]), this);
        l->setObjectName(QStringLiteral("StBarPanel%1").arg(i + 1));
        l->setToolTip(QString::fromLatin1(hover[i]));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setAlignment(Qt::AlignCenter);
        const int width = i < 2 ? lineWidth : i == 2 ? progressWidth : i < 8 ? numberWidth : keyWidth;
        l->setFixedSize(width, height);
        addPermanentWidget(l);
        m_panels << l;
        m_widths << width;
    }
    // The panels' fixed sizes must not become the bar's minimum: it hides them instead.
    if (layout())
        layout()->setSizeConstraint(QLayout::SetNoConstraint);
}

QSize frmDocumentStatusBar::minimumSizeHint() const
{
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    const int width
        = margins.left() + margins.right() + 8 + m_widths[0] + m_widths[1] + m_progressMinimum + 3 * panelSpacing();
    return { width, QStatusBar::minimumSizeHint().height() };
}

int frmDocumentStatusBar::panelSpacing() const
{
    // The permanent widgets sit in a row inside the bar's own layout.
    if (QLayout *outer = layout()) {
        for (int i = 0; i < outer->count(); ++i) {
            if (QLayout *row = outer->itemAt(i)->layout())
                return qMax(row->spacing(), 0);
        }
    }
    return 6;
}

QLabel *frmDocumentStatusBar::panel(int index) const
{
    return index >= 1 && index <= PanelCount ? m_panels.at(index - 1) : nullptr;
}

QString frmDocumentStatusBar::panelText(int index) const
{
    const QLabel *l = panel(index);
    return l ? l->text() : QString();
}

void frmDocumentStatusBar::setPanelText(int index, const QString &text)
{
    if (QLabel *l = panel(index))
        l->setText(text);
}

QString frmDocumentStatusBar::panelToolTip(int index) const
{
    const QLabel *l = panel(index);
    return l ? l->toolTip() : QString();
}

void frmDocumentStatusBar::repaintNow()
{
    if (isVisible() && updatesEnabled())
        repaint();
}

void frmDocumentStatusBar::setInsertMode(bool on)
{
    m_panels.at(9)->setEnabled(on);
}

void frmDocumentStatusBar::resizeEvent(QResizeEvent *event)
{
    QStatusBar::resizeEvent(event);
    fitPanels();
}

void frmDocumentStatusBar::showEvent(QShowEvent *event)
{
    QStatusBar::showEvent(event);
    fitPanels();
}

void frmDocumentStatusBar::fitPanels()
{
    // The bar's own margins and the gap before each permanent widget, with
    // room for the (empty) message area on the left.
    const int spacing = panelSpacing();
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    const int available = width() - margins.left() - margins.right() - 8;
    QList<bool> shown(PanelCount, true);
    auto needed = [&] {
        int sum = 0;
        for (int i = 0; i < PanelCount; ++i) {
            if (shown[i])
                sum += m_widths[i] + spacing;
        }
        return sum;
    };
    for (int index : HideOrder) {
        if (needed() <= available)
            break;
        shown[index - 1] = false;
    }
    // Last of all the progress panel gives up width and elides its text.
    const int over = needed() - available;
    const int progress = over > 0 ? qMax(m_progressMinimum, m_widths[2] - over) : m_widths[2];
    QLabel *progressPanel = m_panels[2];
    if (progressPanel->width() != progress)
        progressPanel->setFixedWidth(progress);
    for (int i = 0; i < PanelCount; ++i) {
        if (m_panels[i]->isVisibleTo(this) != shown[i])
            m_panels[i]->setVisible(shown[i]);
    }
}
