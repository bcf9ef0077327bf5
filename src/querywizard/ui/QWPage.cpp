#include "QWPage.h"

#include <QCloseEvent>

void QWPage::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted() && !m_leaving)
        emit Cancel();
}
