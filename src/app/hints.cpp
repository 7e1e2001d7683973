// The hover hints of the fields and buttons. Each names its area on the first line.
#include "portcombobox.h"
#include "principal.h"

#include "operatorgrid.h"
#include "radiogroup.h"
#include "smscode.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

// Sets each hint through a pointer in m_ui, so the widgets must exist before this runs; a second
// call only overwrites the texts. The hints hold no markup, so Qt shows them as plain text and
// keeps each newline as a line break. An HTML tag added to one would make Qt read it as rich text,
// where a newline counts as a space and the area's name would run into the rest.
void TFPrincipal::InicialitzaHint()
{
    // Fetched once for the two places in the EPasSMS hint, so the default shown and the sample
    // message agree.
    const QString smsCode = factorySmsCode();
    const PrincipalUi &u = m_ui;

    u.CCBPort->setToolTip(QStringLiteral(
        "Puerto USB\nPuerto de comunicación de este programa con el circuito Ardelo"));
    u.EPort->setToolTip(
        QStringLiteral("Programación\nPuerto de comunicación por GPRS \n Ejemplo: 10001"));
    // With a factory code of 1234 the hint ends "Por defecto 1234" and then "SMS a enviar :
    // *1234*ipport?".
    u.EPasSMS->setToolTip(
        QStringLiteral(
            "Programación\nCódigo a enviar en el mensaje SMS para conocer la IP \n Por defecto ")
        + smsCode + QStringLiteral("\nSMS a enviar : *") + smsCode + QStringLiteral("*ipport?"));
    u.CBBaudrate->setToolTip(QStringLiteral(
        "Programación\nVelocidad del puerto serie para la comunicación con la Central Texecom "
        "TEXECOM PREMIER. \n Ejemplo: 19200"));
    u.CBIPServidor->setToolTip(
        QStringLiteral("Programación\nOpciones para la configuración del Servidor de APP "));
    u.RGProtocol->setToolTip(
        QStringLiteral("Programación\nFormato de transmisión de los datos según el tipo de CRA "));
    // The part after the slash, 9000 in the example, is the port. The EIPCra hint describes the
    // same form.
    u.EIPServidor->setToolTip(QStringLiteral(
        "Programación\nIP y puerto del Servidor de APP. Se debe entrar la IP y el puerto en "
        "formato .../ \n  Ejemplo: 203.0.113.25/9000"));
    u.ECompte->setToolTip(QStringLiteral(
        "Programación\nNúmero de cuenta suministrado por el Servidor de APP al registrarse \n "
        "Ejemplo: 100237"));
    // The unit belongs in the hint: 15 here reads as a quarter of an hour. ETempsXec is also
    // described in minutes.
    u.ETempsPolling->setToolTip(QStringLiteral(
        "Programación\nTiempo de polling a la APP, expresado en minutos \n Ejemplo: 15"));
    u.CBIPCRA->setToolTip(QStringLiteral(
        "Programación\nOpciones para la configuración de la Central Receptora de Alarmas "));
    u.EIPCra->setToolTip(QStringLiteral(
        "Programación\nIP y puerto de la Central Receptora de Alarmas. Se debe entrar la IP y el "
        "puerto en formato .../ \n  Ejemplo: 198.51.100.40/5001"));
    u.EAbonat->setToolTip(QStringLiteral(
        "Programación\nCódigo de abonado de la Central Receptora de Alarmas \n Ejemplo: 0421"));
    u.ETempsXec->setToolTip(QStringLiteral(
        "Programación\nTiempo de polling a la CRA, expresado en minutos \n Ejemplo: 10"));
    u.BBLlegir->setToolTip(QStringLiteral("Programación\nLee la programación del circuito "));
    u.BBGravar->setToolTip(
        QStringLiteral("Programación\nGuarda los datos modificados en el circuito "));
    u.BBLlegirOp->setToolTip(QStringLiteral("GPRS\nLee el listado de las operadoras de GPRS "));
    u.BBGravarOP->setToolTip(QStringLiteral(
        "GPRS\nGuarda los cambios realizados en el listado de las operadoras de GPRS "));
    u.SGOperadores->setToolTip(QStringLiteral("GPRS\nListado de las operadoras de GPRS "));
    u.BBLlegirEstat->setToolTip(
        QStringLiteral("Botón ESTADO\nMuestra la pantalla de estado del circuito "));
    u.BBUSB->setToolTip(
        QStringLiteral("Botón USB\nMuestra la comunicación con el circuito Ardelo "));
    u.BBInfo->setToolTip(QStringLiteral("Botón INFO\nInformación sobre el circuito Ardelo "));
}
