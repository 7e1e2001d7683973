// The hover hints InicialitzaHint sets, with the module's factory SMS code taken
// from the settings store.
#include "apptest.h"
#include "smscode.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>

#include "settingsstore.h"
#include <QToolButton>

// Builds the main window and compares the tooltips its widgets carry with the exact texts
// expected. The hints are already there once the window is constructed, and InicialitzaHint can be
// called again to set them anew. One hint depends on a code in the settings store, so the store is
// moved to a temporary folder before the first window exists, and a test that needs a certain code
// writes it before building its window.
class TestHints : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void hints_data();
    void hints();
    void smsCodeHint_data();
    void smsCodeHint();
    void hintsReplaceEarlierOnes();

private:
    QTemporaryDir m_config;
};

void TestHints::initTestCase()
{
    useFreshSettingsStore(m_config);
}

void TestHints::hints_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("hint");
    // The name serves as both the row's tag and the widget's object name. The hint goes through
    // UTF-8 because it holds accented letters.
    const auto row = [](const char *name, const char *hint) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(hint);
    };
    // The comparison is exact, so the blanks before a line break or at the end of a hint count.
    row("CCBPort", "Puerto USB\nPuerto de comunicación de este programa con el circuito Ardelo");
    row("EPort", "Programación\nPuerto de comunicación por GPRS \n Ejemplo: 10001");
    row("CBBaudrate",
        "Programación\nVelocidad del puerto serie para la comunicación con la Central "
        "Texecom TEXECOM PREMIER. \n Ejemplo: 19200");
    row("RGProtocol", "Programación\nFormato de transmisión de los datos según el tipo de CRA ");
    row("ETempsXec",
        "Programación\nTiempo de polling a la CRA, expresado en minutos \n Ejemplo: 10");
    row("BBGravarOP",
        "GPRS\nGuarda los cambios realizados en el listado de las operadoras de GPRS ");
    row("SGOperadores", "GPRS\nListado de las operadoras de GPRS ");
    row("BBUSB", "Botón USB\nMuestra la comunicación con el circuito Ardelo ");
    row("BAjudaCra", "Asistente a la programación de la Central Receptora de Alarmas (CRA)");
    row("BBSortirOp", "Cerrar");
}

void TestHints::hints()
{
    QFETCH(QString, name);
    QFETCH(QString, hint);
    TFPrincipal window;
    QWidget *widget = window.findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->toolTip(), hint);
}

void TestHints::smsCodeHint_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
    QTest::addColumn<QString>("shown");
    QTest::newRow("nothing stored") << QVariant() << QStringLiteral("1234");
    QTest::newRow("reseller's code") << QVariant(QStringLiteral("4321")) << QStringLiteral("4321");
    // Right length but with a letter in it; the next row has only digits but one too many. Both
    // fall back to 1234.
    QTest::newRow("not four digits") << QVariant(QStringLiteral("12a4")) << QStringLiteral("1234");
    QTest::newRow("too long") << QVariant(QStringLiteral("12345")) << QStringLiteral("1234");
}

void TestHints::smsCodeHint()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    {
        // This has to come before the window is built, since the hint takes the code from the
        // store at that point.
        const auto store = openSettingsStore();
        QSettings &settings = *store;
        // The store outlives each row, so a row with nothing stored must remove what an earlier
        // one left there.
        if (stored.isValid())
            settings.setValue(QLatin1String(FactorySmsCodeKey), stored);
        else
            settings.remove(QLatin1String(FactorySmsCodeKey));
    }
    TFPrincipal window;
    // The code appears twice: with 4321 stored, the hint gives it as the default and again inside
    // the message to send, *4321*ipport?.
    QCOMPARE(
        window.ui().EPasSMS->toolTip(),
        QStringLiteral(
            "Programación\nCódigo a enviar en el mensaje SMS para conocer la IP \n Por defecto ")
            + shown + QStringLiteral("\nSMS a enviar : *") + shown + QStringLiteral("*ipport?"));
    // The other example values are fixed samples of the right shape.
    QVERIFY(window.ui().EAbonat->toolTip().contains(
        QRegularExpression(QStringLiteral("Ejemplo: \\d{4}$"))));
    // The text before the digits and the end anchor fix the length: 100237 matches, while five or
    // seven digits would not.
    QVERIFY(window.ui().ECompte->toolTip().contains(
        QRegularExpression(QStringLiteral("Ejemplo: \\d{6}$"))));
    QVERIFY(window.ui().EIPCra->toolTip().contains(
        QRegularExpression(QStringLiteral("Ejemplo: \\d+\\.\\d+\\.\\d+\\.\\d+/\\d+$"))));
}

void TestHints::hintsReplaceEarlierOnes()
{
    TFPrincipal window;
    // A marker text on both widgets shows which ones the call below writes to.
    window.ui().EPort->setToolTip(QStringLiteral("otro"));
    window.ui().BAjudaAPP->setToolTip(QStringLiteral("otro"));
    window.InicialitzaHint();
    QCOMPARE(window.ui().EPort->toolTip(),
             QStringLiteral("Programación\nPuerto de comunicación por GPRS \n Ejemplo: 10001"));
    QCOMPARE(window.ui().BAjudaAPP->toolTip(), QStringLiteral("otro")); // not one of its hints
}

QTEST_MAIN(TestHints)
#include "tst_hints.moc"
