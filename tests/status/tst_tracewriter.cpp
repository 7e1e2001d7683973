// Adding received text to the traffic trace: the lines, their stamp and colour,
// and where the view stands afterwards.
#include "tracewriter.h"

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

namespace {
const QString Stamp = QStringLiteral("09:15:02");
constexpr int Maroon = 128;
constexpr int Blue = 16711680;
} // namespace

class TestTraceWriter : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void eachCallInItsOwnColour();
    void scrollsToTheEndOnlyForAUserAtTheEnd();
};

void TestTraceWriter::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("trace");
    QTest::newRow("a received line loses its CR") << "-->+ver:Ardelo\r"
                                                   << QStringList{"09:15:02 -->+ver:Ardelo"};
    QTest::newRow("NUL shows as 0x01") << QStringLiteral("-->a\u0000b\r")
                                      << QStringList{QStringLiteral("09:15:02 -->a\u0001b")};
    QTest::newRow("LF after the arrow: two lines, one stamp")
        << "-->\nhola\r" << QStringList{"09:15:02 -->", "09:15:02 hola"};
    QTest::newRow("two CR pieces, no LF: one line holding a CR")
        << "-->a\rb\r" << QStringList{QStringLiteral("09:15:02 -->a\u2028b")};
    QTest::newRow("one character adds nothing") << "\r" << QStringList{};
}

void TestTraceWriter::lines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, trace);
    QTextEdit edit;
    Escriure_REPortserie(&edit, Maroon, text, Stamp);
    QStringList shown;
    if (!edit.document()->isEmpty())
        for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
            shown << b.text();
    QCOMPARE(shown, trace);
}

void TestTraceWriter::eachCallInItsOwnColour()
{
    QTextEdit edit;
    Escriure_REPortserie(&edit, Maroon, QStringLiteral("-->uno\r"), Stamp);
    Escriure_REPortserie(&edit, Blue, QStringLiteral("-->dos\ntres\r"), QStringLiteral("09:15:03"));
    QCOMPARE(edit.toPlainText(), QStringLiteral("09:15:02 -->uno\n09:15:03 -->dos\n09:15:03 tres"));
    const QColor expected[] = {QColor(128, 0, 0), QColor(0, 0, 255), QColor(0, 0, 255)};
    int i = 0;
    for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next(), ++i)
        for (auto it = b.begin(); !it.atEnd(); ++it)
            QCOMPARE(it.fragment().charFormat().foreground().color(), expected[i]);
}

void TestTraceWriter::scrollsToTheEndOnlyForAUserAtTheEnd()
{
    QTextEdit edit;
    edit.resize(200, 100);
    edit.show();
    QScrollBar *bar = edit.verticalScrollBar();
    for (int i = 0; i < 50; ++i)
        Escriure_REPortserie(&edit, Maroon, QStringLiteral("-->linea %1\r").arg(i), Stamp);
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    bar->setValue(0);
    Escriure_REPortserie(&edit, Maroon, QStringLiteral("-->otra\r"), Stamp);
    QCOMPARE(bar->value(), 0);
}

QTEST_MAIN(TestTraceWriter)
#include "tst_tracewriter.moc"
