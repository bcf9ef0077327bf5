/*
 * Builds a non-modal status dialog with two centred labels, a step line above a word-wrapped
 * status line, and redraws each label as soon as its text is set, so the text shows even while the
 * caller keeps the event loop busy.
 */
#include "frmTraceStatus.h"

#include <ombRuntime/Twips.h>

#include <QLabel>
#include <QVBoxLayout>

frmTraceStatus::frmTraceStatus(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_label1(new QLabel(tr("Current Step"), this))
    , m_label2(new QLabel(tr("Status"), this))
{
    setObjectName(QStringLiteral("frmTraceStatus"));
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label2->setObjectName(QStringLiteral("Label2"));
    setWindowTitle(tr("Infrence Status"));
    auto *layout = new QVBoxLayout(this);
    for (QLabel *l : { m_label1, m_label2 }) {
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
    }
    m_label2->setWordWrap(true);
    setMinimumSize(omb::twipsToPixels(3900), omb::twipsToPixels(1575));
    setModal(false);
}

void frmTraceStatus::setStep(const QString &text)
{
    m_label1->setText(text);
    // repaint draws the label at once instead of waiting for the event loop, which may not run
    // until the search ends.
    m_label1->repaint();
}

void frmTraceStatus::setStatus(const QString &text)
{
    m_label2->setText(text);
    m_label2->repaint();
}
