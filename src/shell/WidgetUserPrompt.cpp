#include "WidgetUserPrompt.h"
#include "PageSetupDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>

namespace {

QMessageBox::Icon boxIcon(UserPrompt::Icon icon)
{
    switch (icon) {
    case UserPrompt::Icon::None:
        return QMessageBox::NoIcon;
    case UserPrompt::Icon::Information:
        return QMessageBox::Information;
    case UserPrompt::Icon::Question:
        return QMessageBox::Question;
    case UserPrompt::Icon::Warning:
        return QMessageBox::Warning;
    case UserPrompt::Icon::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

const struct
{
    UserPrompt::Button ours;
    QMessageBox::StandardButton qt;
} g_buttons[] = {
    { UserPrompt::Ok, QMessageBox::Ok },
    { UserPrompt::Cancel, QMessageBox::Cancel },
    { UserPrompt::Yes, QMessageBox::Yes },
    { UserPrompt::No, QMessageBox::No },
};

QMessageBox::StandardButtons boxButtons(UserPrompt::Buttons buttons)
{
    QMessageBox::StandardButtons out;
    for (const auto &b : g_buttons) {
        if (buttons.testFlag(b.ours))
            out |= b.qt;
    }
    return out;
}

QMessageBox::StandardButton boxButton(UserPrompt::Button button)
{
    for (const auto &b : g_buttons) {
        if (b.ours == button)
            return b.qt;
    }
    return QMessageBox::NoButton;
}

UserPrompt::Answer answerOf(QMessageBox::StandardButton button)
{
    for (const auto &b : g_buttons) {
        if (b.qt == button)
            return b.ours;
    }
    return UserPrompt::NoButton;
}

} // namespace

UserPrompt::Answer WidgetUserPrompt::ask(const Question &question)
{
    QMessageBox box(boxIcon(question.icon), question.title, question.text, boxButtons(question.buttons),
        QApplication::activeWindow());
    if (question.defaultButton != NoButton)
        box.setDefaultButton(boxButton(question.defaultButton));
    box.exec();
    return answerOf(box.standardButton(box.clickedButton()));
}

QString WidgetUserPrompt::qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << QStringLiteral("%1 (%2)").arg(parts.at(i), patterns);
    }
    return filters.join(QStringLiteral(";;"));
}

std::optional<QString> WidgetUserPrompt::openFile(const FileDialogSpec &spec)
{
    return fileDialog(spec, false);
}

std::optional<QString> WidgetUserPrompt::saveFile(const FileDialogSpec &spec)
{
    return fileDialog(spec, true);
}

std::optional<QString> WidgetUserPrompt::fileDialog(const FileDialogSpec &spec, bool save)
{
    const QString filter = qtFilter(spec.filter);
    const QStringList filters = filter.split(QStringLiteral(";;"));
    QString selectedFilter
        = spec.filterIndex >= 1 && spec.filterIndex <= filters.size() ? filters.at(spec.filterIndex - 1) : QString();
    const QString start = spec.fileName.isEmpty() ? spec.initialFolder : spec.fileName;
    QWidget *parent = QApplication::activeWindow();
    QString chosen;
    if (save) {
        chosen = QFileDialog::getSaveFileName(parent, spec.title, start, filter, &selectedFilter);
    } else if (spec.mode == FileMode::Folder) {
        chosen = QFileDialog::getExistingDirectory(parent, spec.title, start);
    } else if (spec.mode == FileMode::AnyFile) {
        QFileDialog dialog(parent, spec.title, start, filter);
        dialog.setObjectName(QStringLiteral("UserPromptFileDialog"));
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        if (!selectedFilter.isEmpty())
            dialog.selectNameFilter(selectedFilter);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    } else {
        chosen = QFileDialog::getOpenFileName(parent, spec.title, start, filter, &selectedFilter);
    }
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

bool WidgetUserPrompt::pageSetup(QPrinter &printer)
{
    // The platform's dialog serves real printers only; for the PDF and preview
    // target (no printer installed) the program offers paper, orientation and margins.
    if (printer.outputFormat() != QPrinter::NativeFormat) {
        PageSetupDialog dialog(printer.pageLayout(), QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        printer.setPageLayout(dialog.pageLayout());
        return true;
    }
    QPageSetupDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Page Setup"));
    return dialog.exec() == QDialog::Accepted;
}

bool WidgetUserPrompt::printer(QPrinter &printer)
{
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    if (printer.toPage() > 0) {
        dialog.setMinMax(qMax(1, printer.fromPage()), printer.toPage());
        dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    }
    return dialog.exec() == QDialog::Accepted;
}
