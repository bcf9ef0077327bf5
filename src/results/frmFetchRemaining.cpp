#include "frmFetchRemaining.h"

#include "DataWindow.h"
#include "Twips.h"
#include "VbFormat.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

frmFetchRemaining::frmFetchRemaining(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    auto *label1 = new QLabel(QStringLiteral("Read:"), this);
    Label2 = new QLabel(QStringLiteral("999,999,999"), this);
    auto *label3 = new QLabel(QStringLiteral("RPS:"), this);
    Label4 = new QLabel(QStringLiteral("0,000.0000"), this);
    Command1 = new QPushButton(QStringLiteral("&Cancel Fetch"), this);

    label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    label3->setObjectName(QStringLiteral("Label3"));
    Label4->setObjectName(QStringLiteral("Label4"));
    Command1->setObjectName(QStringLiteral("Command1"));
    setObjectName(QStringLiteral("frmFetchRemaining"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(label1, 0, 0);
    layout->addWidget(Label2, 0, 1);
    layout->addWidget(label3, 0, 2);
    layout->addWidget(Label4, 0, 3);
    layout->addWidget(Command1, 0, 4);
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label2->setMinimumWidth(omb::twipsToPixels(900));
    Label4->setMinimumWidth(omb::twipsToPixels(900));

    connect(Command1, &QPushButton::clicked, this, &frmFetchRemaining::cancelCaller);

    setWindowTitle(QStringLiteral("Fetching Remaining Records"));
    resize(omb::twipsToPixels(3645), omb::twipsToPixels(600));
    setModal(false);
}

void frmFetchRemaining::showCount(qint64 rows)
{
    Label2->setText(omb::vbFormat(QVariant(rows), QStringLiteral("###,###,###")));
}

void frmFetchRemaining::showRate(double rowsPerSecond)
{
    Label4->setText(omb::vbFormat(QVariant(rowsPerSecond), QStringLiteral("#,##0.0000")));
}

void frmFetchRemaining::cancelCaller()
{
    if (Caller)
        Caller->CancelFetch = true;
}

void frmFetchRemaining::closeEvent(QCloseEvent *event)
{
    cancelCaller();
    Caller = nullptr;
    QDialog::closeEvent(event);
}

void frmFetchRemaining::reject()
{
    // Esc closes the dialog like its close box.
    cancelCaller();
    Caller = nullptr;
    QDialog::reject();
}
