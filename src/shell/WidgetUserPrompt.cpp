#include "WidgetUserPrompt.h"
#include "Ombrix40MainMod.h"
#include "PageSetupDialog.h"
#include "frmMain.h"
#include <ombRuntime/SafePath.h>
#include <ombRuntime/StartupSettings.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>

namespace {

// The name rule before the dialog closes on a name, double-clicked in its list
// or typed: a name the rule refuses (one holding U+FFFD, as a name whose bytes
// are not UTF-8 is listed) is refused here with the rule's reason, and the
// dialog stays open for another, as it does for a file that is not there.
class RuledFileDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        for (const QString &file : selectedFiles()) {
            const QString problem = SafePath::nameProblem(file);
            if (!problem.isEmpty()) {
                QMessageBox::warning(this, windowTitle(),
                    QStringLiteral("%1 cannot be used: %2.").arg(QDir::toNativeSeparators(file), problem));
                return;
            }
        }
        QFileDialog::accept();
    }
};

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

bool sameIgnoringCase(QStringList a, QStringList b)
{
    if (a.size() != b.size())
        return false;
    const auto lower = [](QStringList &list) {
        for (QString &s : list)
            s = s.toLower();
        list.sort();
    };
    lower(a);
    lower(b);
    return a == b;
}

// The window the user is working in when a dialog goes up: it owns the dialog,
// and gets the activation and the focus back when the dialog closes, so that
// the window that asked stays in front with its focus where it was.
class AskingWindow
{
public:
    AskingWindow()
    {
        m_focus = QApplication::focusWidget();
        QWidget *owner = QApplication::activeModalWidget();
        if (!owner)
            owner = QApplication::activeWindow();
        if (!owner && m_focus)
            owner = m_focus->window();
        if (!owner)
            owner = Ombrix40MainMod::MainFrame;
        m_owner = owner;
        if (m_focus && m_focus->window() != owner)
            m_focus = nullptr;
        // Right after another dialog closed no window is active yet: the owner's
        // own focus widget is where the user was.
        if (!m_focus && owner)
            m_focus = owner->focusWidget();
        for (QWidget *w = m_focus; w && !m_child; w = w->parentWidget())
            m_child = qobject_cast<QMdiSubWindow *>(w);
    }
    ~AskingWindow() { giveBack(); }
    Q_DISABLE_COPY_MOVE(AskingWindow)

    QWidget *owner() const { return m_owner; }

private:
    void giveBack()
    {
        if (!m_owner || !m_owner->isVisible())
            return;
        if (m_child && m_child->isVisible() && m_child->mdiArea()) {
            m_child->raise();
            m_child->mdiArea()->setActiveSubWindow(m_child);
        }
        // The window system gives the activation back in its own time; the
        // code after the question (which may disable or hide the widget that
        // had the focus) must already see the asking window active, or the
        // focus wanders off to another window's first widget.
        QApplication::setActiveWindow(m_owner);
        m_owner->activateWindow();
        if (m_focus && m_focus->isVisible() && m_focus->isEnabled())
            m_focus->setFocus(Qt::OtherFocusReason);
    }

    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_focus;
    QPointer<QMdiSubWindow> m_child;
};

} // namespace

UserPrompt::Answer WidgetUserPrompt::ask(const Question &question)
{
    const AskingWindow asking;
    // A box without a title of its own carries the program's.
    const QString title = question.title.isEmpty() ? programTitle() : question.title;
    QMessageBox box(boxIcon(question.icon), title, question.text, boxButtons(question.buttons), asking.owner());
    if (question.defaultButton != NoButton)
        box.setDefaultButton(boxButton(question.defaultButton));
    if (question.escapeButton != NoButton) {
        // Escape and the close button both press the box's escape button; an
        // answer that is not among the buttons shown gets one that is not seen.
        QAbstractButton *escape = box.button(boxButton(question.escapeButton));
        if (!escape) {
            escape = box.addButton(boxButton(question.escapeButton));
            escape->hide();
        }
        box.setEscapeButton(escape);
    }
    box.exec();
    return answerOf(box.standardButton(box.clickedButton()));
}

QString WidgetUserPrompt::qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts.at(i).trimmed();
        const QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        const QString list = QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        // A description that already names its patterns ("PDF Files (*.PDF)")
        // shows them once; the dialog reads the patterns from the last
        // parentheses, separated by blanks.
        const qsizetype open = name.lastIndexOf(QLatin1Char('('));
        if (open >= 0 && name.endsWith(QLatin1Char(')'))) {
            const QStringList named = name.mid(open + 1, name.size() - open - 2)
                                          .split(QRegularExpression(QStringLiteral("[;,\\s]+")), Qt::SkipEmptyParts);
            if (sameIgnoringCase(named, patterns)) {
                filters << name.left(open) + list;
                continue;
            }
        }
        filters << (name.isEmpty() ? list : name + QLatin1Char(' ') + list);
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

QString WidgetUserPrompt::startPath(const FileDialogSpec &spec) const
{
    QString folder = spec.initialFolder;
    if (folder.isEmpty() && QFileInfo(m_lastFolder).isDir())
        folder = m_lastFolder;
    if (spec.fileName.isEmpty())
        return folder;
    // A bare name is offered in the folder the dialog starts in, not in the
    // program's working folder.
    if (QFileInfo(spec.fileName).isRelative() && !spec.fileName.contains(QLatin1Char('/')) && !folder.isEmpty())
        return QDir(folder).filePath(spec.fileName);
    return spec.fileName;
}

std::optional<QString> WidgetUserPrompt::fileDialog(const FileDialogSpec &spec, bool save)
{
    const AskingWindow asking;
    const QString filter = qtFilter(spec.filter);
    RuledFileDialog dialog(asking.owner(), spec.title, startPath(spec), filter);
    dialog.setObjectName(QStringLiteral("UserPromptFileDialog"));
    const FileMode mode = save ? FileMode::AnyFile : spec.mode;
    switch (mode) {
    case FileMode::ExistingFile:
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case FileMode::AnyFile:
        // A file to be written: a save dialog. Only saveFile() asks before an
        // existing file is replaced; the other callers add to the file or ask
        // themselves.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !save);
        // Given before the choice, so that the question about replacing a file
        // names the file that is written.
        dialog.setDefaultSuffix(spec.defaultSuffix);
        break;
    case FileMode::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        break;
    }
    const QStringList filters = filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    if (mode != FileMode::Folder && spec.filterIndex >= 1 && spec.filterIndex <= filters.size()) {
        dialog.selectNameFilter(filters.at(spec.filterIndex - 1));
        // A save dialog gives the offered name the filter's extension when a
        // filter is chosen ("new.mdb" would become "new.db"): the name is
        // offered as it was given.
        if (!spec.fileName.isEmpty())
            dialog.selectFile(startPath(spec));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    QString chosen = dialog.selectedFiles().constFirst();
    if (chosen.isEmpty())
        return std::nullopt;
    if (mode == FileMode::AnyFile)
        chosen = withDefaultSuffix(chosen, spec.defaultSuffix);
    m_lastFolder = mode == FileMode::Folder ? chosen : QFileInfo(chosen).absolutePath();
    return chosen;
}

bool WidgetUserPrompt::pageSetup(QPrinter &printer)
{
    // The platform's dialog serves real printers only; for the PDF and preview
    // target (no printer installed) the program offers paper, orientation and margins.
    if (printer.outputFormat() != QPrinter::NativeFormat) {
        const AskingWindow asking;
        PageSetupDialog dialog(printer.pageLayout(), asking.owner());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        printer.setPageLayout(dialog.pageLayout());
        return true;
    }
    const AskingWindow asking;
    QPageSetupDialog dialog(&printer, asking.owner());
    dialog.setWindowTitle(QStringLiteral("Page Setup"));
    return dialog.exec() == QDialog::Accepted;
}

bool WidgetUserPrompt::printer(QPrinter &printer)
{
    const AskingWindow asking;
    QPrintDialog dialog(&printer, asking.owner());
    if (printer.toPage() > 0) {
        dialog.setMinMax(qMax(1, printer.fromPage()), printer.toPage());
        dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    }
    return dialog.exec() == QDialog::Accepted;
}
