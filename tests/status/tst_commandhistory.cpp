// The send boxes' history: what is kept, and recall with Up and Down.

#include "commandhistory.h"

#include <QTest>

// Checks CommandHistory through its public calls alone: texts go in by the constructor or add()
// and come back by entries(), up() and down(). The kept() table covers the filtering, with a fresh
// history for each row. recall() walks one history from step to step, so each check there depends
// on the calls before it. fiftyNewestKept() goes past the limit by both ways in, add() and a
// stored list.
class TestCommandHistory : public QObject {
    Q_OBJECT
private slots:
    void kept_data();
    void kept();
    void recall();
    void fiftyNewestKept();
};

void TestCommandHistory::kept_data()
{
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("in order") << QStringList{"sp+ver", "AT+CSQ"} << QStringList{"sp+ver", "AT+CSQ"};
    QTest::newRow("empty not kept") << QStringList{"", "sp+ver", ""} << QStringList{"sp+ver"};
    // Only the newest entry is compared: the second "a" is dropped, but the last one is kept
    // because "b" lies between.
    QTest::newRow("repeat of the newest not kept")
        << QStringList{"a", "a", "b", "a"} << QStringList{"a", "b", "a"};
    QTest::newRow("SMS code not kept")
        << QStringList{"sp+180=1234", "sp+1xx"} << QStringList{"sp+1xx"};
    QTest::newRow("SMS code, other case") << QStringList{"SP+180=1234"} << QStringList{};
    QTest::newRow("operator password not kept")
        << QStringList{"sp+A31=clave", "sp+A21=usuario"} << QStringList{"sp+A21=usuario"};
    QTest::newRow("asking for the SMS code is kept")
        << QStringList{"sp+180"} << QStringList{"sp+180"};
    // The texts are judged as if "sp+" stood before them, so "180=1234" counts as "sp+180=1234"
    // and goes. "A3F=x" goes too, while "A2F=user" and the bare "180" stay.
    QTest::newRow("after the module box's prefix")
        << QStringList{"180=1234", "A3F=x", "A2F=user", "180"} << QStringList{"A2F=user", "180"};
}

void TestCommandHistory::kept()
{
    QFETCH(QStringList, sent);
    QFETCH(QStringList, kept);
    CommandHistory history({}, QStringLiteral("sp+"));
    for (const QString &text : sent)
        history.add(text);
    QCOMPARE(history.entries(), kept);
}

void TestCommandHistory::recall()
{
    CommandHistory history({"uno", "dos", "tres"});
    QVERIFY(!history.down()); // not recalling: Down does nothing
    // The text given to the first up() is held as the draft; the last down() below hands it back.
    QCOMPARE(history.up("escribiendo"), std::optional<QString>("tres"));
    QCOMPARE(history.up("tres"), std::optional<QString>("dos"));
    QCOMPARE(history.up("dos"), std::optional<QString>("uno"));
    QVERIFY(!history.up("uno")); // the oldest: nowhere further
    QCOMPARE(history.down(), std::optional<QString>("dos"));
    QCOMPARE(history.down(), std::optional<QString>("tres"));
    // Past the newest, what was being typed comes back.
    QCOMPARE(history.down(), std::optional<QString>("escribiendo"));
    QVERIFY(!history.down());

    // Sending ends the recall: Up starts again from the newest.
    QCOMPARE(history.up(""), std::optional<QString>("tres"));
    history.add("cuatro");
    QCOMPARE(history.up(""), std::optional<QString>("cuatro"));

    CommandHistory empty;
    QVERIFY(!empty.up("x"));
}

void TestCommandHistory::fiftyNewestKept()
{
    CommandHistory history;
    for (int i = 0; i < 60; ++i)
        history.add(QString::number(i));
    // Of 0 to 59 the ten oldest fall out, so the list runs from 10 to 59.
    QCOMPARE(history.entries().size(), 50);
    QCOMPARE(history.entries().first(), QStringLiteral("10"));
    QCOMPARE(history.entries().last(), QStringLiteral("59"));
    QStringList stored;
    for (int i = 0; i < 70; ++i)
        stored << QString::number(i);
    // The constructor trims as add() does: of 0 to 69 the newest fifty begin at 20.
    QCOMPARE(CommandHistory(stored).entries().first(), QStringLiteral("20"));
    // A secret found in the stored list (an older version's, or edited by hand) goes.
    QCOMPARE(CommandHistory({"ver", "180=1", "1xx"}, "sp+").entries(), (QStringList{"ver", "1xx"}));
}

QTEST_GUILESS_MAIN(TestCommandHistory)
#include "tst_commandhistory.moc"
