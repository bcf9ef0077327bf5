#include <ombRuntime/UserPrompt.h>

#include <QDebug>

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

UserPrompt &UserPrompt::current()
{
    return g_installed ? *g_installed : g_nobody;
}

UserPrompt *UserPrompt::install(UserPrompt *prompt)
{
    UserPrompt *previous = g_installed;
    g_installed = prompt;
    return previous;
}
