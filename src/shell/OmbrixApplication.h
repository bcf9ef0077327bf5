#pragma once
#include <QApplication>

class QString;

// The program's application object. An exception that leaves an event handler
// (a slot, a timer, a queued call) would otherwise unwind through Qt and end the
// program with the user's unsaved work; here it is shown in the shared error
// window and the event loop goes on. Handlers still catch what they can
// explain better themselves.
class OmbrixApplication : public QApplication
{
    Q_OBJECT
public:
    OmbrixApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // How many exceptions the guard has caught during this run.
    int caughtCount() const { return m_caught; }

private:
    void report(const QString &description, long number);

    int m_caught = 0;
    bool m_reporting = false;
};
