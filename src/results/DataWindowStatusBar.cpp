#include "DataWindowStatusBar.h"

#include <QLabel>

DataWindowStatusBar::DataWindowStatusBar(QWidget *parent)
    : QStatusBar(parent)
{
    const char *panelTexts[PanelCount] = { "Row", "Col", "Total Records", "" };
    for (int i = 0; i < PanelCount; ++i) {
        m_panels[i] = new QLabel(QString::fromLatin1(panelTexts[i]), this);
        m_panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        addWidget(m_panels[i], i == PanelCount - 1 ? 1 : 0);
    }
    setObjectName(QStringLiteral("StatusBar1"));
}

QLabel *DataWindowStatusBar::panel(int index) const
{
    return index >= 1 && index <= PanelCount ? m_panels[index - 1] : nullptr;
}

QString DataWindowStatusBar::panelText(int index) const
{
    const QLabel *label = panel(index);
    return label ? label->text() : QString();
}

void DataWindowStatusBar::showState(int row, int col, const QString &records)
{
    m_panels[0]->setText(QString::number(row));
    m_panels[1]->setText(QString::number(col));
    m_panels[2]->setText(records);
    m_panels[3]->setText(QString());
}
