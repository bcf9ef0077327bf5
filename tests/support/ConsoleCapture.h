#pragma once
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// What the process writes to its error stream while this lives, kept for the
// test and passed on to the stream as it was, through a process of its own: a
// program that ends the process where it stands (std::_Exit, as the program's
// last resort after a signal does) still has its last words in the test's log,
// where gtest's own capture would keep them in a file nobody reads.
class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        char name[] = "/tmp/ombrix-console-XXXXXX";
        m_file = ::mkstemp(name);
        if (m_file < 0)
            return;
        ::unlink(name);
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            return;
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        m_copier = ::fork();
        if (m_copier == 0) {
            // Only reads and writes here: the parent may have threads.
            ::close(pipeEnds[1]);
            char buffer[4096];
            for (;;) {
                const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    ::_exit(0);
                writeAll(m_file, buffer, size_t(n));
                writeAll(m_saved, buffer, size_t(n));
            }
        }
        ::close(pipeEnds[0]);
        if (m_copier > 0)
            ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[1]);
    }
    ~ConsoleCapture() { finish(); }
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    // The error stream as it was before, and what was written to it meanwhile.
    std::string finish()
    {
        if (m_copier > 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            int status = 0;
            ::waitpid(m_copier, &status, 0);
            m_copier = -1;
            ::lseek(m_file, 0, SEEK_SET);
            char buffer[4096];
            for (ssize_t n; (n = ::read(m_file, buffer, sizeof buffer)) > 0;)
                m_text.append(buffer, size_t(n));
        }
        if (m_saved >= 0) {
            ::close(m_saved);
            m_saved = -1;
        }
        if (m_file >= 0) {
            ::close(m_file);
            m_file = -1;
        }
        return m_text;
    }

private:
    static void writeAll(int fd, const char *data, size_t size)
    {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            data += n;
            size -= size_t(n);
        }
    }

    int m_file = -1;
    int m_saved = -1;
    pid_t m_copier = -1;
    std::string m_text;
};
