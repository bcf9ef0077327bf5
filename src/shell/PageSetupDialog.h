#pragma once
#include <QDialog>
#include <QPageLayout>

class QComboBox;
class QDoubleSpinBox;
class QRadioButton;

// Paper, orientation and margins for the PDF and preview target, where the
// platform's page dialog has nothing to offer (no printer installed).
class PageSetupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PageSetupDialog(const QPageLayout &layout, QWidget *parent = nullptr);

    // The layout the dialog shows; margins in millimetres.
    QPageLayout pageLayout() const;

private:
    QComboBox *m_paper;
    QRadioButton *m_portrait;
    QRadioButton *m_landscape;
    QDoubleSpinBox *m_left;
    QDoubleSpinBox *m_top;
    QDoubleSpinBox *m_right;
    QDoubleSpinBox *m_bottom;
};
