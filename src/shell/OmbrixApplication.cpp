/*
 * Wraps every event delivery in a catch-all, so an exception escaping a handler becomes a report
 * in the shared error window instead of ending the program; notify catches it, and report shows it
 * while guarding against re-entry.
 */
#include "OmbrixApplication.h"

#include "ErrDisplay.h"
#include <ombRuntime/OmbError.h>

#include <QString>
#include <QVariant>

#include <cstdio>
#include <exception>
#include <new>

OmbrixApplication::OmbrixApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool OmbrixApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const OmbError &e) {
        report(e.description().isEmpty() ? QString::fromUtf8(e.what()) : e.description(), e.number());
    } catch (const std::bad_alloc &) {
        report(tr("The program ran out of memory while handling that action; it was abandoned."), 0);
    } catch (const std::exception &e) {
        report(QString::fromLocal8Bit(e.what()), 0);
    } catch (...) {
        report(tr("An unexpected failure ended the action."), 0);
    }
    // Reached only after a catch; the event counts as not handled.
    return false;
}

void OmbrixApplication::report(const QString &description, long number)
{
    ++m_caught;
    // The error window's own events come through here too: a failure while it
    // shows a report must not loop.
    if (m_reporting) {
        std::fprintf(stderr, "Ombrix40: %s\n", qPrintable(description));
        return;
    }
    m_reporting = true;
    try {
        // A number of 0 passes no number at all, so the window shows only the text.
        ErrDisplay::ErrDisp(QStringLiteral("Program Exception"),
            tr("The action was stopped by an error; the program goes on.\n\n%1").arg(description), QString(),
            number ? QVariant(qlonglong(number)) : QVariant());
    } catch (...) {
        // If the error window itself throws, the text still reaches standard error, and
        // m_reporting is reset below.
        std::fprintf(stderr, "Ombrix40: %s\n", qPrintable(description));
    }
    m_reporting = false;
}
