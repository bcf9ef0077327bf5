#pragma once
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Answers the next modal window that opens: the handler gets it and must close it.
// Polls, so it also catches a window that opens some event-loop turns later.
// For the program's own dialogs (logon, parameters); message boxes and the file,
// page set-up and printer dialogs are answered by a ScriptedUserPrompt instead.
inline void whenModalOpens(std::function<void(QWidget *)> handler, int timeoutMs = 5000)
{
    auto *timer = new QTimer;
    auto remaining = std::make_shared<int>(timeoutMs / 10);
    QObject::connect(timer, &QTimer::timeout, [timer, handler, remaining] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            handler(w);
        } else if (--*remaining <= 0) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}
