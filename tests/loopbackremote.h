#pragma once

// Puts a window's session on the TCP transport, connected to a server on loopback
// that never answers: what a widget test needs to see the window over the Internet
// link, reached the way a user reaches it.

#include "principal.h"
#include "principalui.h"

#include <QHostAddress>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

inline bool connectOverLoopback(TFPrincipal &window, QTcpServer &server)
{
    if (!server.isListening() && !server.listen(QHostAddress::LocalHost))
        return false;
    window.ui().EIPRemot->setText(QStringLiteral("127.0.0.1"));
    window.ui().EPortRemot->setText(QString::number(server.serverPort()));
    window.ui().BBConectarRemot->click();
    return QTest::qWaitFor([&] { return window.linkSelector().moduleLink().state().remote(); },
                           5000);
}
