#include "CommonDialog.h"

#include <QFileDialog>
#include <QStringList>

namespace {
CommonDialog::Responder g_responder;
}

void CommonDialog::setResponder(Responder responder)
{
    g_responder = std::move(responder);
}

QString CommonDialog::qtFilter(const QString &vbFilter)
{
    const QStringList parts = vbFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << QStringLiteral("%1 (%2)").arg(parts.at(i), patterns);
    }
    return filters.join(QStringLiteral(";;"));
}

bool CommonDialog::ShowOpen(QWidget *parent)
{
    return show(parent, false);
}

bool CommonDialog::ShowSave(QWidget *parent)
{
    return show(parent, true);
}

bool CommonDialog::show(QWidget *parent, bool save)
{
    QString chosen;
    if (g_responder) {
        chosen = g_responder(*this, save ? QStringLiteral("save") : QStringLiteral("open"));
    } else {
        const QStringList filters = qtFilter(Filter).split(QStringLiteral(";;"));
        const QString selected = FilterIndex >= 1 && FilterIndex <= filters.size() ? filters.at(FilterIndex - 1)
                                                                                     : QString();
        QString start = FileName.isEmpty() ? InitDir : FileName;
        QString selectedFilter = selected;
        // Case-insensitive patterns: "*.SQL" must also list "x.sql".
        const QFileDialog::Options options = QFileDialog::Options();
        chosen = save ? QFileDialog::getSaveFileName(parent, DialogTitle, start, qtFilter(Filter), &selectedFilter,
                                                     options)
                      : QFileDialog::getOpenFileName(parent, DialogTitle, start, qtFilter(Filter), &selectedFilter,
                                                     options);
    }
    m_cancelled = chosen.isEmpty();
    if (m_cancelled) {
        if (!CancelError)
            FileName.clear();
        return false;
    }
    FileName = chosen;
    return true;
}
