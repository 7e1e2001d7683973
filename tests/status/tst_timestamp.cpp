// The time stamps of the event log and the trace: the user's long time format,
// without the time zone. The expected texts are written out here, not made by Qt.

#include "timestamp.h"

#include <QTest>

class TestTimestamp : public QObject {
    Q_OBJECT
private slots:
    void locales_data();
    void locales();
    void formats_data();
    void formats();
};

void TestTimestamp::locales_data()
{
    // Each row formats the same time, 17:09:52; its minute below ten shows whether the leading
    // zero is kept.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("stamp");
    QTest::newRow("es_ES") << "es_ES"
                           << "17:09:52";
    QTest::newRow("C") << "C"
                       << "17:09:52";
    // A 12-hour format: 17 becomes 5, without a leading zero, and the PM mark stays.
    QTest::newRow("en_US") << "en_US"
                           << "5:09:52 PM";
    // With the zone in front, the blank after it has to go too, or the stamp would start with one.
    QTest::newRow("zone first (zh_CN)") << "zh_CN"
                                        << "17:09:52";
    QTest::newRow("ja_JP") << "ja_JP" << QString::fromUtf8("17時09分52秒");
}

void TestTimestamp::locales()
{
    QFETCH(QString, locale);
    QFETCH(QString, stamp);
    QCOMPARE(longTimeStamp(QLocale(locale), QTime(17, 9, 52)), stamp);
}

void TestTimestamp::formats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("without");
    QTest::newRow("bracketed") << "H:mm:ss (t)"
                               << "H:mm:ss";
    QTest::newRow("square brackets") << "H:mm:ss [t]"
                                     << "H:mm:ss";
    // Taking out the zone leaves a single blank between its neighbours, not two.
    QTest::newRow("between two parts") << "h:mm t AP"
                                       << "h:mm AP";
    QTest::newRow("first") << "t HH:mm:ss"
                           << "HH:mm:ss";
    QTest::newRow("several t") << "HH:mm:ss tttt"
                               << "HH:mm:ss";
    // Text in quotes is literal, so the t of 'at' survives with its quotes and only the bare t
    // goes.
    QTest::newRow("quoted t stays") << "HH 'at' mm t"
                                    << "HH 'at' mm";
    QTest::newRow("no zone") << "HH:mm:ss"
                             << "HH:mm:ss";
}

void TestTimestamp::formats()
{
    QFETCH(QString, format);
    QFETCH(QString, without);
    // Works on the format text alone, so layouts can be tried that no listed locale uses.
    QCOMPARE(timeFormatWithoutZone(format), without);
}

QTEST_GUILESS_MAIN(TestTimestamp)
#include "tst_timestamp.moc"
