// The values file's reader on its own: what a good file gives, and where a bad one
// is refused.
#include "valuesfile.h"

#include <QTest>

class TestValuesFile : public QObject {
    Q_OBJECT
private slots:
    void aGoodFile();
    void refused_data();
    void refused();
};

void TestValuesFile::aGoodFile()
{
    const valuesfile::Parsed parsed = valuesfile::parse(
        "port,132,131\r\n/dev/ttyACM0,111111,\"a,b\"\r\n\r\nModulo.example:10001,222222,\r\n",
        QStringLiteral("flota.csv"));
    QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
    // The first heading is "port" and not "imei", so rows name their module by port.
    QVERIFY(!parsed.byImei);
    QCOMPARE(parsed.rows.size(), 2);
    // Values are found by tag, not by position: 131 is the third column here. The quotes keep the
    // comma in the value.
    QCOMPARE(parsed.rows.at(0).values.value(131).toString(), QStringLiteral("a,b"));
    QCOMPARE(parsed.rows.at(1).line, 4);
    QVERIFY(!parsed.rows.at(1).values.contains(131)); // empty: the profile's value
}

void TestValuesFile::refused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << QByteArray("\n\n") << "v.csv está vacío";
    // The two paths are one device because the key function in refused() says so.
    QTest::newRow("one device by two names")
        << QByteArray("port,132\n/dev/ardelo0,111111\n/dev/ttyACM0,222222\n")
        << "v.csv, línea 3, columna 1: /dev/ttyACM0 ya tiene su línea (la 2)";
    // Hosts that differ in upper and lower case alone are the same module.
    QTest::newRow("one host in two spellings")
        << QByteArray("port,132\nhost:1,111111\nHOST:1,222222\n")
        << "línea 3, columna 1: HOST:1 ya tiene";
    QTest::newRow("a host with a blank")
        << QByteArray("port,132\nmi host:1,1\n") << "línea 2, columna 1: «mi host:1» no es la ruta";
    QTest::newRow("no module") << QByteArray("imei,132\n,1\n") << "línea 2, columna 1: falta";
    QTest::newRow("a tag twice") << QByteArray("imei,132,132\n")
                                 << "v.csv, línea 1: la columna 132 está repetida (columnas 2 y 3)";
    QTest::newRow("the window's length rule")
        << QByteArray("port,132\n/dev/a,12ab\n")
        << "v.csv, línea 2, columna 132: El número de cuenta tiene que ser de 6 dígitos.";
}

void TestValuesFile::refused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    // Both names of the one device give the one key.
    const auto key = [](const QString &port) {
        return port == u"/dev/ardelo0" ? QStringLiteral("/dev/ttyACM0") : port;
    };
    const valuesfile::Parsed parsed =
        valuesfile::parse(content, QStringLiteral("v.csv"), false, key);
    // Some data rows give just a part of the message, so it is searched and not compared whole.
    QVERIFY2(parsed.error.contains(error), qPrintable(parsed.error));
    QVERIFY(parsed.rows.isEmpty());
}

QTEST_GUILESS_MAIN(TestValuesFile)
#include "tst_valuesfile.moc"
