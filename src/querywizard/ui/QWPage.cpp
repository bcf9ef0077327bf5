#include "QWPage.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QPushButton>

void QWPage::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted() && !m_leaving)
        emit Cancel();
}

QPushButton *QWPage::addButton(QBoxLayout *layout, const char *name, const QString &caption, const QString &tip)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    if (!tip.isEmpty())
        b->setToolTip(tip);
    layout->addWidget(b);
    return b;
}
