#include "frmDocumentStatusBar.h"

#include <QLabel>

frmDocumentStatusBar::frmDocumentStatusBar(QWidget *parent)
    : QStatusBar(parent)
{
    static const char *const hover[PanelCount] = { "Row", "Col", "Last Action", "Prep Time", "Execute/First Fetch",
        "Records Per Second", "Records Effected/Retrieved", "Total Time", "Caps Lock", "Insert" };
    static const char *const initial[PanelCount]
        = { "1", "1", "Ready!", "0.000", "0.000", "0.000", "0.000", "0.000", "CAPS", "INS" };
    setSizeGripEnabled(false);
    const QFontMetrics fm(font());
    // Fixed sizes: a new text then needs no new layout, which counts when a
    // batch of thousands of statements writes the panels several times each.
    const int height = fm.height() + 6;
    const int numberWidth = fm.horizontalAdvance(QStringLiteral("999,999,999.000")) + 12;
    const int progressWidth = fm.horizontalAdvance(QStringLiteral("Last Statement Error...")) + 16;
    const int keyWidth = fm.horizontalAdvance(QStringLiteral("CAPS")) + 12;
    const int lineWidth = fm.horizontalAdvance(QStringLiteral("999999")) + 12;
    for (int i = 0; i < PanelCount; ++i) {
        auto *l = new QLabel(QString::fromLatin1(initial[i]), this);
        l->setObjectName(QStringLiteral("StBarPanel%1").arg(i + 1));
        l->setToolTip(QString::fromLatin1(hover[i]));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setAlignment(Qt::AlignCenter);
        const int width = i < 2 ? lineWidth : i == 2 ? progressWidth : i < 8 ? numberWidth : keyWidth;
        l->setFixedSize(width, height);
        addPermanentWidget(l);
        m_panels << l;
    }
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
