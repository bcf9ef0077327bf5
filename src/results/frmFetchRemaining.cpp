/*
 * Builds a non-modal, stay-on-top dialog with a count, a rate and a cancel button in one grid row.
 * The read calls step() with its running count. The first call fixes the starting count and starts
 * both clocks. Later calls show the rate since then and the count, and raise the dialog at most
 * every half second. The button, the close box and Esc only set the flag that cancelled() reports.
 */
#include "frmFetchRemaining.h"

#include <ombRuntime/Twips.h>

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

frmFetchRemaining::frmFetchRemaining(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    auto *label1 = new QLabel(QStringLiteral("Read:"), this);
    // These sample texts show only until the first step() replaces them.
    m_label2 = new QLabel(QStringLiteral("999,999,999"), this);
    auto *label3 = new QLabel(QStringLiteral("RPS:"), this);
    m_label4 = new QLabel(QStringLiteral("0,000.0000"), this);
    m_command1 = new QPushButton(QStringLiteral("&Cancel Fetch"), this);

    label1->setObjectName(QStringLiteral("Label1"));
    m_label2->setObjectName(QStringLiteral("Label2"));
    label3->setObjectName(QStringLiteral("Label3"));
    m_label4->setObjectName(QStringLiteral("Label4"));
    m_command1->setObjectName(QStringLiteral("Command1"));
    setObjectName(QStringLiteral("frmFetchRemaining"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(label1, 0, 0);
    layout->addWidget(m_label2, 0, 1);
    layout->addWidget(label3, 0, 2);
    layout->addWidget(m_label4, 0, 3);
    layout->addWidget(m_command1, 0, 4);
    m_label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for the widest values: nine-digit counts and rates of millions of rows a second.
    m_label2->setMinimumWidth(std::max(
        omb::twipsToPixels(900), m_label2->fontMetrics().horizontalAdvance(QStringLiteral("999,999,999")) + 4));
    m_label4->setMinimumWidth(std::max(
        omb::twipsToPixels(900), m_label4->fontMetrics().horizontalAdvance(QStringLiteral("99,999,999.9999")) + 4));

    // Only sets the flag: the dialog stays open until the read stops.
    connect(m_command1, &QPushButton::clicked, this, [this] { m_cancelled = true; });

    setWindowTitle(QStringLiteral("Fetching Remaining Records"));
    // At least 3645 twips wide, wider if the laid-out widgets need it.
    resize(std::max(omb::twipsToPixels(3645), sizeHint().width()), omb::twipsToPixels(600));
    setModal(false);
}

namespace {

// Digits grouped by thousands with ","; the labels change every hundred rows,
// too often for the general formatter.
QString grouped(qint64 whole)
{
    // Groups the magnitude only; a negative value gets its sign put back in front at the end.
    QString digits = QString::number(whole < 0 ? -whole : whole);
    // Commas go in from the right, e.g. "1234567" becomes "1234,567" at i = 4, then "1,234,567" at
    // i = 1.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return whole < 0 ? QLatin1Char('-') + digits : digits;
}

} // namespace

void frmFetchRemaining::step(qint64 done, qint64 /*total*/)
{
    if (!m_clock.isValid()) {
        m_start = done;
        m_clock.start();
        m_sinceRaise.start();
        showCount(done);
        showRate(0);
        return;
    }
    const qint64 ms = m_clock.elapsed();
    // Rows since the first step per second, e.g. 5,000 rows in 2,000 ms gives 2500.0000; a zero
    // elapsed time keeps the last rate.
    if (ms > 0)
        showRate(double(done - m_start) * 1000.0 / double(ms));
    showCount(done);
    // Kept in front, but not at every step: raising a window is a round trip to
    // the window system.
    if (m_sinceRaise.elapsed() >= 500) {
        raise();
        m_sinceRaise.restart();
    }
}

void frmFetchRemaining::showCount(qint64 rows)
{
    // "###,###,###": no digit at all for 0.
    m_label2->setText(rows == 0 ? QString() : grouped(rows));
}

void frmFetchRemaining::showRate(double rowsPerSecond)
{
    // "#,##0.0000"
    const qint64 scaled = qRound64(rowsPerSecond * 10000.0);
    // Four decimals by scaling to an integer, e.g. 1234.56789 gives 12345679, whole 1234 and frac
    // 5679, shown as "1,234.5679".
    const qint64 whole = (scaled < 0 ? -scaled : scaled) / 10000;
    const qint64 frac = (scaled < 0 ? -scaled : scaled) % 10000;
    m_label4->setText((scaled < 0 ? QStringLiteral("-") : QString()) + grouped(whole) + QLatin1Char('.')
        + QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0')));
}

void frmFetchRemaining::closeEvent(QCloseEvent *event)
{
    // Closing the dialog counts as cancelling the read.
    m_cancelled = true;
    QDialog::closeEvent(event);
}

void frmFetchRemaining::reject()
{
    // Esc closes the dialog like its close box.
    m_cancelled = true;
    QDialog::reject();
}
