#include "frmFetchRemaining.h"

#include "DataWindow.h"
#include "Twips.h"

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

namespace {

// Digits grouped by thousands with ","; the labels change every hundred rows,
// too often for the general formatter.
QString grouped(qint64 whole)
{
    QString digits = QString::number(whole < 0 ? -whole : whole);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return whole < 0 ? QLatin1Char('-') + digits : digits;
}

} // namespace

void frmFetchRemaining::showCount(qint64 rows)
{
    // "###,###,###": no digit at all for 0.
    Label2->setText(rows == 0 ? QString() : grouped(rows));
}

void frmFetchRemaining::showRate(double rowsPerSecond)
{
    // "#,##0.0000"
    const qint64 scaled = qRound64(rowsPerSecond * 10000.0);
    const qint64 whole = (scaled < 0 ? -scaled : scaled) / 10000;
    const qint64 frac = (scaled < 0 ? -scaled : scaled) % 10000;
    Label4->setText((scaled < 0 ? QStringLiteral("-") : QString()) + grouped(whole) + QLatin1Char('.')
                    + QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0')));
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
