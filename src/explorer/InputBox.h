#pragma once
#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// A modal question with one line of answer: the prompt `lblPrompt`, the
// answer `txtInput`, `cmdOK` and `cmdCancel`.
class InputBox : public QDialog
{
    Q_OBJECT
public:
    InputBox(const QString &prompt, const QString &title, const QString &defaultAnswer, QWidget *parent = nullptr);
    // The answer, or nothing when the box was cancelled or closed.
    static std::optional<QString> ask(const QString &prompt, const QString &title,
        const QString &defaultAnswer = QString(), QWidget *parent = nullptr);

private:
    QLabel *m_prompt;
    QLineEdit *m_input;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
