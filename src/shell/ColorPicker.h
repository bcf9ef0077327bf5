#pragma once
#include <QPushButton>

// A colour chooser with one value, a Windows colour (red in the low byte): a
// button showing the colour that opens the colour dialog.
class ColorPicker : public QPushButton
{
    Q_OBJECT
public:
    explicit ColorPicker(QWidget *parent = nullptr);
    quint32 value() const { return m_value; }
    void setValue(quint32 winColor);

signals:
    void valueChanged(quint32 winColor);

private:
    void choose();
    quint32 m_value = 0;
};
