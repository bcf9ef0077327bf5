/*
 * Sends questions and file, page and printer dialogs to the UserPrompt most recently installed.
 * When none is installed, a fallback logs a warning and answers NoButton, no file or false. Static
 * helpers derive a default suffix from a filter and add it to a path. askToSave maps an answer to
 * save, discard or keep. saveBeforeLeaving calls the given save function only on save.
 */
#include <ombRuntime/UserPrompt.h>

#include <QDebug>
#include <QStringList>

#include <utility>

namespace {

class NobodyToAsk final : public UserPrompt
{
public:
    Answer ask(const Question &question) override
    {
        qWarning().noquote() << "No one to ask:" << question.title << "-" << question.text;
        return NoButton;
    }
    std::optional<QString> openFile(const FileDialogSpec &spec) override
    {
        qWarning().noquote() << "No one to choose a file to open:" << spec.title;
        return std::nullopt;
    }
    std::optional<QString> saveFile(const FileDialogSpec &spec) override
    {
        qWarning().noquote() << "No one to choose a file to save:" << spec.title;
        return std::nullopt;
    }
    bool pageSetup(QPrinter &) override
    {
        qWarning("No one to set up the page");
        return false;
    }
    bool printer(QPrinter &) override
    {
        qWarning("No one to choose a printer");
        return false;
    }
};

NobodyToAsk g_nobody;
UserPrompt *g_installed = nullptr;

} // namespace

UserPrompt::~UserPrompt() = default;

QString UserPrompt::withDefaultSuffix(const QString &path, const QString &suffix)
{
    // A path ending in a slash names a folder, so no suffix is added.
    if (path.isEmpty() || suffix.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    // Only the file name counts: a folder's dot is no extension.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Example with suffix txt: dir.v1/report becomes dir.v1/report.txt, and dir/report.csv is left
    // as it is. With no slash, lastIndexOf gives -1 and the search starts at 0.
    if (path.indexOf(QLatin1Char('.'), slash + 1) >= 0)
        return path;
    return path + QLatin1Char('.') + suffix;
}

QString UserPrompt::filterSuffix(const QString &filter)
{
    // The filter is read as description|pattern. Only the first pattern before a semicolon counts,
    // and only a plain *.ext gives a suffix. Example: Text|*.txt;*.log gives txt, while *.tar.gz
    // or *.* gives an empty string.
    const QStringList parts = filter.split(QLatin1Char('|'));
    if (parts.size() < 2)
        return QString();
    const QString pattern = parts.at(1).split(QLatin1Char(';')).constFirst().trimmed();
    if (!pattern.startsWith(QLatin1String("*.")))
        return QString();
    const QString suffix = pattern.mid(2);
    if (suffix.isEmpty() || suffix.contains(QLatin1Char('*')) || suffix.contains(QLatin1Char('?'))
        || suffix.contains(QLatin1Char('[')) || suffix.contains(QLatin1Char('.')))
        return QString();
    return suffix;
}

UserPrompt::SaveChoice UserPrompt::askToSave(Question question)
{
    // Yes and No are added to the caller's buttons, and Escape maps to Cancel. Every answer other
    // than Yes or No keeps the document.
    question.buttons |= Yes | No;
    question.escapeButton = Cancel;
    switch (current().ask(question)) {
    case Yes:
        return SaveChoice::Save;
    case No:
        return SaveChoice::Discard;
    default:
        return SaveChoice::Keep;
    }
}

bool UserPrompt::saveBeforeLeaving(Question question, const std::function<bool()> &save)
{
    switch (askToSave(std::move(question))) {
    case SaveChoice::Discard:
        return true;
    case SaveChoice::Keep:
        return false;
    case SaveChoice::Save:
        break;
    }
    return save();
}

UserPrompt &UserPrompt::current()
{
    return g_installed ? *g_installed : g_nobody;
}

UserPrompt *UserPrompt::install(UserPrompt *prompt)
{
    // Returns the previous prompt so the caller can restore it. Passing nullptr goes back to the
    // logging fallback.
    UserPrompt *previous = g_installed;
    g_installed = prompt;
    return previous;
}
