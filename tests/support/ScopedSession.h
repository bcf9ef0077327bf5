#pragma once
#include <ombRuntime/Session.h>

// A Session of the test's own: installed as the current one for the object's
// lifetime, so that what the test sets up reaches every part that reads
// Session::instance(), and the session it replaced comes back at the end.
class ScopedSession
{
public:
    ScopedSession()
        : m_previous(Session::install(&m_session))
    {
    }
    ~ScopedSession() { Session::install(m_previous); }
    ScopedSession(const ScopedSession &) = delete;
    ScopedSession &operator=(const ScopedSession &) = delete;

    Session &session() { return m_session; }
    Session *operator->() { return &m_session; }
    Session &operator*() { return m_session; }

    // Changes some option values and keeps the rest.
    template <typename F> void changeOptions(F &&change)
    {
        SessionOptions options = m_session.options();
        change(options);
        m_session.setOptions(options);
    }

private:
    Session m_session;
    Session *m_previous;
};
