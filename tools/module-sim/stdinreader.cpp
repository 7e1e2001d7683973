#include "stdinreader.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

StdinReader::StdinReader(QObject *parent) : QObject(parent)
{
    if (::fcntl(STDIN_FILENO, F_GETFD) < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &StdinReader::readAvailable);
}

void StdinReader::readAvailable()
{
    // One read per notification: standard input stays blocking (it may be a shared
    // terminal), and the notifier says a read will not wait.
    char chunk[1024];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR)
        return;
    if (n <= 0) {
        m_notifier->setEnabled(false); // end of input: nothing more will come
        return;
    }
    for (ssize_t i = 0; i < n; ++i) {
        const char c = chunk[i];
        if (c == '\n') {
            if (!m_discarding) {
                if (m_buffer.endsWith('\r'))
                    m_buffer.chop(1);
                emit lineRead(QString::fromLocal8Bit(m_buffer));
            }
            m_buffer.clear();
            m_discarding = false;
        } else if (!m_discarding) {
            if (m_buffer.size() >= MaxLineLength) {
                m_buffer.clear();
                m_discarding = true;
            } else {
                m_buffer.append(c);
            }
        }
    }
}
