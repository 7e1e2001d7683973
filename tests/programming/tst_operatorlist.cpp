#include "operatorlist.h"
#include "operatortable.h"
#include "replyrouter.h"
#include "writesequencer.h"

#include <QTest>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(OperatorLine::Kind)

namespace {

// The grid pass with the grid as two plain tables and the transport recorded.
struct GridRig {
    LinkState state;
    IntervalTimer gravar{100ms, false};
    IntervalTimer circuit{1000ms, true};
    RequestSender sender{state};
    SessionActivity activity;
    QStringList sent;
    OperatorTable cells;
    OperatorTable snapshot;
    QStringList repainted;
    WriteSequencer seq{state, sender, activity, gravar, circuit};
    std::unique_ptr<OperatorGridStage> stage;
    ReplyConsumers consumers;

    GridRig()
    {
        OperatorGridAccess grid;
        grid.cell = [this](int c, int r) { return cells[c][r]; };
        grid.setCell = [this](int c, int r, const QString &t) { cells[c][r] = t; };
        grid.snapshot = [this](int c, int r) { return snapshot[c][r]; };
        grid.setSnapshot = [this](int c, int r, const QString &t) { snapshot[c][r] = t; };
        grid.repaintCell = [this](int c, int r) {
            repainted << QStringLiteral("%1,%2").arg(c).arg(r);
        };
        stage = std::make_unique<OperatorGridStage>(grid);
        seq.addStage("StringGrid", "final", stage.get());
        sender.setSerialWriter([this](const QString &r) { sent << r; });
        consumers.writeEchoArrived = [this] { gravar.setInterval(WriteSequencer::AtOnce); };
    }
    void tick() { seq.TimerGravarTimer(); }
    void echo(const QString &line)
    {
        routeReplyLine(state, line, consumers, LinkKind::Serial);
        tick();
    }
    void start()
    {
        OperatorGridStage::BBGravarOPClick(seq);
        tick();
    }
};

} // namespace

class TestOperatorList : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void oneChangedCell();
    void firstAndLastRowsInOnePass();
    void rightTextForTheWrongCellDoesNotConfirm();
    void threeDisagreeingEchoesSkipTheCell();
};

void TestOperatorList::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<OperatorLine::Kind>("kind");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    using K = OperatorLine::Kind;
    QTest::newRow("APN of entry 0") << "+A10:movistar.es\r" << K::Cell << 1 << 1 << "movistar.es";
    QTest::newRow("entry F is row 16") << "+A3F:pw\r" << K::Cell << 3 << 16 << "pw";
    QTest::newRow("entry f, lower case") << "+A2f:u\r" << K::Cell << 2 << 16 << "u";
    QTest::newRow("text with ':' inside") << "+A00:a:b\r" << K::Cell << 0 << 1 << "a:b";
    QTest::newRow("empty text") << "+A05:\r" << K::Cell << 0 << 6 << "";
    QTest::newRow("closing line") << "+Axx:ok\r" << K::Closing << 0 << 0 << "";
    QTest::newRow("no +A") << "+120:10001\r" << K::Ignored << 0 << 0 << "";
    QTest::newRow("column above 3 is dropped") << "+A40:x\r" << K::Ignored << 0 << 0 << "";
    QTest::newRow("column F is dropped") << "+AF0:x\r" << K::Ignored << 0 << 0 << "";
    QTest::newRow("entry not hexadecimal: entry 0") << "+A1G:x\r" << K::Cell << 1 << 1 << "x";
    QTest::newRow("'+Axx' not closing: cell (0, 1)") << "+Axx:nok\r" << K::Cell << 0 << 1 << "nok";
    QTest::newRow("marker anywhere") << "\n+A21:usr\r" << K::Cell << 2 << 2 << "usr";
}

void TestOperatorList::lines()
{
    QFETCH(QString, line);
    QFETCH(OperatorLine::Kind, kind);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(QString, text);
    const OperatorLine parsed = parseOperatorLine(line);
    QCOMPARE(parsed.kind, kind);
    if (kind == OperatorLine::Kind::Cell) {
        QCOMPARE(parsed.column, column);
        QCOMPARE(parsed.row, row);
        QCOMPARE(parsed.text, text);
    }
}

void TestOperatorList::oneChangedCell()
{
    GridRig r;
    r.cells[3][2] = QStringLiteral("clave");
    r.start();
    QCOMPARE(r.sent, QStringList{"\rsp+A31=clave\r"});
    QCOMPARE(r.state.PendingCommand, QStringLiteral("+A31"));
    r.echo(QStringLiteral("+A31:clave\r"));
    QCOMPARE(r.snapshot[3][2], QStringLiteral("clave"));
    QCOMPARE(r.repainted, QStringList{"3,2"});
    QCOMPARE(r.seq.ProgIndex, 0);
    QCOMPARE(r.seq.GridRow, 3);
    r.tick();
    QCOMPARE(r.sent.last(), QStringLiteral("\rsp+ver\r"));
    QVERIFY(!r.gravar.isActive());
    QVERIFY(r.circuit.isActive());
}

void TestOperatorList::firstAndLastRowsInOnePass()
{
    GridRig r;
    r.cells[0][1] = QStringLiteral("Movistar");
    r.cells[2][16] = QStringLiteral("user");
    r.start();
    r.echo(QStringLiteral("+A00:Movistar\r"));
    r.tick();
    QCOMPARE(r.sent.last(), QStringLiteral("\rsp+A2F=user\r"));
    r.echo(QStringLiteral("+A2F:user\r"));
    r.tick();
    QCOMPARE(r.sent, (QStringList{"\rsp+A00=Movistar\r", "\rsp+A2F=user\r", "\rsp+ver\r"}));
    QCOMPARE(r.snapshot[2][16], QStringLiteral("user"));
}

void TestOperatorList::rightTextForTheWrongCellDoesNotConfirm()
{
    GridRig r;
    r.cells[1][3] = QStringLiteral("apn");
    r.cells[1][4] = QStringLiteral("apn");
    r.start();
    // Row 4's echo while row 3 is being written (set as a router would hand it over).
    r.state.ReplyLine = QStringLiteral("+A13:apn\r");
    r.tick();
    QVERIFY(r.snapshot[1][3].isEmpty());
    QVERIFY(r.snapshot[1][4].isEmpty());
    // It does not answer the pending cell either: a silent tick for the write.
    QCOMPARE(r.seq.ItemRetries, 3);
    QCOMPARE(r.seq.ItemMisses, 2);
}

void TestOperatorList::threeDisagreeingEchoesSkipTheCell()
{
    GridRig r;
    r.cells[0][5] = QStringLiteral("Orange");
    r.cells[1][5] = QStringLiteral("orangeworld");
    r.start();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(r.sent.last(), QStringLiteral("\rsp+A04=Orange\r"));
        r.echo(QStringLiteral("+A04:errprg\r")); // refused is just another wrong value
        r.tick();
    }
    QCOMPARE(r.sent.last(), QStringLiteral("\rsp+A14=orangeworld\r"));
    QVERIFY(r.snapshot[0][5].isEmpty()); // still differs: tried again next pass
}

QTEST_GUILESS_MAIN(TestOperatorList)
#include "tst_operatorlist.moc"
