#include "ColorPicker.h"

#include <ombRuntime/WinColor.h>

#include <QColorDialog>
#include <QPainter>

ColorPicker::ColorPicker(QWidget *parent)
    : QPushButton(parent)
{
    setMinimumWidth(48);
    connect(this, &QPushButton::clicked, this, &ColorPicker::choose);
    setValue(0);
}

void ColorPicker::setValue(quint32 winColor)
{
    m_value = winColor;
    QPixmap swatch(32, 14);
    swatch.fill(omb::fromWinColor(winColor));
    QPainter p(&swatch);
    p.setPen(Qt::gray);
    p.drawRect(0, 0, 31, 13);
    setIcon(QIcon(swatch));
    setIconSize(swatch.size());
    setToolTip(omb::fromWinColor(winColor).name());
    emit valueChanged(winColor);
}

void ColorPicker::choose()
{
    const QColor c = QColorDialog::getColor(omb::fromWinColor(m_value), this);
    if (c.isValid())
        setValue(omb::toWinColor(c));
}
