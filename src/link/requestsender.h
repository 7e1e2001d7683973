#pragma once

#include <QString>

#include <functional>

// The one place that decides the active transport: every request, awaited or not,
// is handed here complete, through the request channel. Neither transport reports a
// failure back; each handles its own.
class RequestSender {
public:
    using Writer = std::function<void(const QString &request)>;

    RequestSender() = default;

    void setSerialWriter(Writer writer) { m_serial = std::move(writer); }
    void setTcpWriter(Writer writer) { m_tcp = std::move(writer); }
    // Told of every request handed to a transport, and which one (the log file).
    void setObserver(std::function<void(const QString &request, bool tcp)> observer)
    {
        m_observer = std::move(observer);
    }

    void send(const QString &request)
    {
        if (!m_held)
            sendOn(m_remote, request);
    }
    // To one transport, whichever is in use and held or not: the serial port's
    // greeting after a port change, the goodbye on both.
    void sendOn(bool remote, const QString &request);
    // The transport every send goes to: the TCP link, or the serial port.
    void setRemote(bool remote) { m_remote = remote; }
    bool remote() const { return m_remote; }

    // While a TCP connection attempt is pending nothing is sent: the attempt stands
    // for one blocking step, during which no handler could have run.
    void setHeld(bool held) { m_held = held; }
    bool held() const { return m_held; }

private:
    bool m_remote = false;
    bool m_held = false;
    Writer m_serial;
    Writer m_tcp;
    std::function<void(const QString &, bool)> m_observer;
};
