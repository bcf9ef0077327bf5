#pragma once
#include <QWidget>

class QBoxLayout;
class QPushButton;

// What the three wizard pages share: the leaving flag, so that the close the
// controller performs after a page's forward or backward event is not
// reported back as a cancel.
class QWPage : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setLeaving(bool on) { m_leaving = on; }
    bool leaving() const { return m_leaving; }

signals:
    void Cancel();

protected:
    // A page key under its control name, added to the layout.
    QPushButton *addButton(QBoxLayout *layout, const char *name, const QString &caption, const QString &tip = {});
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_leaving = false;
};
