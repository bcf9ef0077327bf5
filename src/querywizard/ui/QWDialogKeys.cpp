#include "QWDialogKeys.h"

#include <QDialog>
#include <QGridLayout>
#include <QPushButton>

void QWDialogKeys::addCancelOk(QDialog *dialog, QGridLayout *grid, int row, int col, std::function<void()> ok)
{
    auto *cancel = new QPushButton(QDialog::tr("&Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cmdPrevious"));
    cancel->setAutoDefault(false);
    auto *okButton = new QPushButton(QDialog::tr("&OK"), dialog);
    okButton->setObjectName(QStringLiteral("cmdNext"));
    okButton->setDefault(true);
    grid->addWidget(cancel, row, col);
    grid->addWidget(okButton, row, col + 1);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(okButton, &QPushButton::clicked, dialog, std::move(ok));
}
