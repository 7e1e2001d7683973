#pragma once

#include <QString>

// What the window says of the link: the status bar's texts and the message boxes
// about the Internet connection. One constant per text; the link library reports
// states and notices, the window picks these words for them.
namespace linktexts {

inline const QString NoLink = QStringLiteral("SIN CONEXION");
inline const QString Connected = QStringLiteral("CONECTADO");
inline const QString Connecting = QStringLiteral("Conectando");
inline const QString ConnectingDetail =
    QStringLiteral("Conectándose a internet. Un momento, por favor");
inline const QString Communicating = QStringLiteral("Comunicando");
inline const QString CommunicatingDetail =
    QStringLiteral("Estableciendo la comunicación con el circuito. Un momento, por favor");

inline const QString ConnectFailed =
    QStringLiteral("No se puede conectar con el circuito\r\nCompruebe la IP y el puerto.");
inline const QString UsbLinked = QStringLiteral("Hay un equipo conectado al puerto USB.\r\n"
                                                "Desconecte el puerto USB antes de conectar por "
                                                "internet");
inline const QString ConnectionFinished = QStringLiteral("Conexión por internet finalizada");
inline const QString NoConnection = QStringLiteral("No hay conexión");

} // namespace linktexts
