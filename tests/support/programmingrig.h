#pragma once

// A module session on fake transports and a clock the test moves on, with its
// programming session, linked over the fake serial port as a module would be: the
// handshake answered, the session opened, its read-back ended. What the test then
// checks is what goes out on the wire, and when.

#include "faketransport.h"
#include "linkselector.h"
#include "manualclock.h"
#include "programmingsession.h"
#include "protocol.h"

#include <QStringList>

struct ProgrammingRig {
    static constexpr auto Port = "/dev/pts/fake";

    // `link`: as far as an open session; else the port is only opened and greeted.
    explicit ProgrammingRig(bool link = true)
    {
        session.selectPort(QString::fromLatin1(Port));
        session.openSavedPort();
        if (!link) {
            serial->clearSent();
            return;
        }
        say(QStringLiteral("+ver:ArdeloTex GPRS Ver 2.07:SIM\r"));
        clock.advance(100); // the first tick links and opens the session
        say(QStringLiteral("+1xx:ok\r"));
        serial->clearSent();
    }

    // What the module sends.
    void say(const QString &line) { serial->feed(protocol::encodeSerial(line)); }
    // The requests since the last clearSent(), and when each went out.
    QStringList sent() const { return serial->requests(); }
    QList<qint64> times() const
    {
        QList<qint64> at;
        for (const FakeTransport::Sent &s : serial->sent())
            at << s.at;
        return at;
    }
    QString last() const { return sent().isEmpty() ? QString() : sent().last(); }

    // "+120" from "\rsp+120=10001\r"
    static QString nameOf(const QString &request)
    {
        return request.mid(4, request.indexOf(u'=') - 4);
    }
    static QString valueOf(const QString &request)
    {
        return request.mid(request.indexOf(u'=') + 1).chopped(1);
    }
    // The module echoes the last request (with `value` instead of what was sent, if
    // given), and what follows at once is done.
    void answer(const QString &value = QString())
    {
        const QString request = last();
        say(u'+' + nameOf(request) + u':' + (value.isNull() ? valueOf(request) : value) + u'\r');
        clock.advance(0);
    }

    // A value the user typed or picked: set and marked.
    void type(int tag, const QString &text)
    {
        config.setText(tag, text);
        config.mark(tag);
    }
    void pick(int tag, int index)
    {
        config.setIndex(tag, index);
        config.mark(tag);
    }

    ManualClock clock;
    FakeTransport *serial = new FakeTransport(clock);
    FakeTransport *remote = new FakeTransport(clock, true);
    LinkSelector session{serial, remote, clock};
    ProgrammingSession programming{session.moduleLink()};
    ModuleConfig &config = programming.config();
};
