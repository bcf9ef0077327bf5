#pragma once
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The input box of the host windows ("Add Library"): one line of text, or
// nothing when the user cancels. Tests answer it through a responder.
class HostInputBox
{
public:
    static std::optional<QString> ask(QWidget *parent, const QString &title, const QString &prompt);

    using Responder = std::function<std::optional<QString>(const QString &title, const QString &prompt)>;
    static void setResponder(Responder responder);
};
