/*
 * Exercises the operator table and the two passes that carry it: the read that fills it from the
 * module and the write that sends changed cells. The table keeps two texts for a cell, the current
 * one and a snapshot of what the module is known to hold; a difference between them is what a
 * write pass sends. An echo that agrees in both cell and text brings the snapshot up to date, and
 * the pass moves on to the next cell. GridRig drives this with a fake clock: start() runs up to
 * the first command and echo() plays the module's answer.
 */
#include "operatorlist.h"
#include "operatortablemodel.h"
#include "programmingrig.h"

#include <QSignalSpy>
#include <QTest>

// The kind is a column of a data table, and addColumn and QFETCH need a type known to the
// meta-type system.
Q_DECLARE_METATYPE(OperatorLine::Kind)

namespace {

// The grid pass on the configuration's operator table, over a fake serial port.
struct GridRig : ProgrammingRig {
    // A reference to the configuration's own table, so a cell set by a test is what the pass on
    // the session finds.
    OperatorTableModel &table = config.operators();
    QStringList repainted; // cells a view would draw again

    GridRig()
    {
        QObject::connect(&table, &QAbstractItemModel::dataChanged, &table,
                         [this](const QModelIndex &from, const QModelIndex &to) {
                             // Only changes of a single cell are noted, as "column,row"; a change
                             // over a range is left out. A test that looks for "3,2" therefore
                             // knows that this very cell was announced.
                             if (from == to)
                                 repainted
                                     << QStringLiteral("%1,%2").arg(from.column()).arg(from.row());
                         });
    }
    QString cell(int c, int r) const { return table.cell(c, r); }
    QString snapshot(int c, int r) const { return table.snapshot(c, r); }
    // The module's echo, and what follows at once.
    void echo(const QString &line)
    {
        say(line);
        // Advancing by 0 leaves the fake time where it is, so what goes out here bears the same
        // time as the echo.
        clock.advance(0);
    }
    void start()
    {
        programming.writeOperators();
        // The first command does not leave with writeOperators() itself but one FirstStep later.
        clock.advance(WriteSequencer::FirstStep);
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
    void toWrite_data();
    void toWrite();
    void cellsHoldOneLine_data();
    void cellsHoldOneLine();
    void headerRowIsNotEditedByHand();
    void listReadFillsCellsAndSnapshot();
    void listReadTheModuleStopsAnsweringSaysSo_data();
    void listReadTheModuleStopsAnsweringSaysSo();
};

void TestOperatorList::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<OperatorLine::Kind>("kind");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    using K = OperatorLine::Kind;
    // The first digit is the column and the second the entry in hexadecimal. The row is the entry
    // plus one, because row 0 is the header: entry 0 is row 1 and entry F, 15, is row 16.
    QTest::newRow("APN of entry 0") << "+A10:movistar.es\r" << K::Cell << 1 << 1 << "movistar.es";
    QTest::newRow("entry F is row 16") << "+A3F:pw\r" << K::Cell << 3 << 16 << "pw";
    QTest::newRow("entry f, lower case") << "+A2f:u\r" << K::Cell << 2 << 16 << "u";
    // The text begins after the first colon, and later colons belong to it.
    QTest::newRow("text with ':' inside") << "+A00:a:b\r" << K::Cell << 0 << 1 << "a:b";
    QTest::newRow("empty text") << "+A05:\r" << K::Cell << 0 << 6 << "";
    QTest::newRow("closing line") << "+Axx:ok\r" << K::Closing << 0 << 0 << "";
    QTest::newRow("no +A") << "+120:10001\r" << K::Ignored << 0 << 0 << "";
    QTest::newRow("column above 3 is dropped") << "+A40:x\r" << K::Ignored << 0 << 0 << "";
    QTest::newRow("column F is dropped") << "+AF0:x\r" << K::Ignored << 0 << 0 << "";
    // An entry digit that cannot be read counts as 0, and the last "+Axx" row shows the same for
    // the column. A column that can be read but lies above 3 drops the line instead.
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
    // Place and text mean something only for a cell; in the other rows those columns are just
    // filled in.
    if (kind == OperatorLine::Kind::Cell) {
        QCOMPARE(parsed.column, column);
        QCOMPARE(parsed.row, row);
        QCOMPARE(parsed.text, text);
    }
}

void TestOperatorList::oneChangedCell()
{
    GridRig r;
    r.table.setCell(3, 2, QStringLiteral("clave"));
    // Emptied after the cell is set, so that only what the pass announces is seen below.
    r.repainted.clear();
    r.start();
    // Row 2 is entry 1 on the wire, hence A31 for column 3.
    QCOMPARE(r.sent(), QStringList{"\rsp+A31=clave\r"});
    r.echo(QStringLiteral("+A31:clave\r"));
    QCOMPARE(r.snapshot(3, 2), QStringLiteral("clave"));
    QVERIFY(r.repainted.contains("3,2"));
    // Nothing else differs: the pass ends with the handshake, at once.
    QCOMPARE(r.sent(), (QStringList{"\rsp+A31=clave\r", "\rsp+ver\r"}));
    // The closing handshake goes out at the same fake time as the one write: with no further cell
    // to send, the pass does not wait another step.
    QCOMPARE(r.times().last(), r.times().first());
    QCOMPARE(r.session.moduleLink().activity().kind(), SessionActivity::Kind::Idle);
}

void TestOperatorList::firstAndLastRowsInOnePass()
{
    GridRig r;
    // The first and last data rows are used to catch an error of one in the row: 1 must be sent as
    // entry 0 and 16 as entry F. The unchanged cells between them cost no command.
    r.table.setCell(0, 1, QStringLiteral("Movistar"));
    r.table.setCell(2, 16, QStringLiteral("user"));
    r.start();
    r.echo(QStringLiteral("+A00:Movistar\r"));
    QCOMPARE(r.last(), QStringLiteral("\rsp+A2F=user\r"));
    r.echo(QStringLiteral("+A2F:user\r"));
    QCOMPARE(r.sent(), (QStringList{"\rsp+A00=Movistar\r", "\rsp+A2F=user\r", "\rsp+ver\r"}));
    QCOMPARE(r.snapshot(2, 16), QStringLiteral("user"));
}

void TestOperatorList::rightTextForTheWrongCellDoesNotConfirm()
{
    GridRig r;
    // Both cells get the same text, so only the address in the echo can tell them apart.
    r.table.setCell(1, 3, QStringLiteral("apn"));
    r.table.setCell(1, 4, QStringLiteral("apn"));
    r.start();
    QCOMPARE(r.sent(), QStringList{"\rsp+A12=apn\r"});
    // Row 4's echo while row 3 is being written.
    r.echo(QStringLiteral("+A13:apn\r"));
    // The stray echo confirms nothing: not the cell being written, whose address differs, nor row
    // 4, which has not been sent yet.
    QVERIFY(r.snapshot(1, 3).isEmpty());
    QVERIFY(r.snapshot(1, 4).isEmpty());
    // It does not answer the pending cell either: silence for the write, which sends
    // the cell again 2 s after it went out, not at once.
    QCOMPARE(r.sent().size(), 1);
    r.clock.advance(Request::ResendAfter);
    QCOMPARE(r.sent(), (QStringList{"\rsp+A12=apn\r", "\rsp+A12=apn\r"}));
}

void TestOperatorList::threeDisagreeingEchoesSkipTheCell()
{
    GridRig r;
    r.table.setCell(0, 5, QStringLiteral("Orange"));
    r.table.setCell(1, 5, QStringLiteral("orangeworld"));
    r.start();
    // Each wrong echo brings the same cell again at once, up to three sends in all. The third
    // wrong echo makes the pass go on with the next column of the row.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(r.last(), QStringLiteral("\rsp+A04=Orange\r"));
        r.echo(QStringLiteral("+A04:errprg\r")); // refused is just another wrong value
    }
    QCOMPARE(r.last(), QStringLiteral("\rsp+A14=orangeworld\r"));
    QVERIFY(r.snapshot(0, 5).isEmpty()); // still differs: tried again next pass
}

// Which cells the grid draws red and the grid pass writes: those that differ from
// the snapshot, once a complete list was read, never the header row.
void TestOperatorList::toWrite_data()
{
    QTest::addColumn<bool>("listRead");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("snapshot");
    QTest::addColumn<bool>("toWrite");
    QTest::newRow("differs") << true << 1 << 3 << "apn"
                             << "old" << true;
    QTest::newRow("same") << true << 1 << 3 << "apn"
                          << "apn" << false;
    QTest::newRow("emptied") << true << 3 << 16 << ""
                             << "pw" << true;
    // Text and snapshot differ here, yet nothing is to be written, since without a list read there
    // is nothing to compare with.
    QTest::newRow("no list read yet") << false << 1 << 3 << "apn"
                                      << "" << false;
    QTest::newRow("header row") << true << 2 << 0 << "x"
                                << "Usuario" << false;
    // Column 4 is one past the last. The setters are still called with it, so they have to accept
    // a place outside the table.
    QTest::newRow("outside the table") << true << 4 << 3 << "x"
                                       << "" << false;
}

void TestOperatorList::toWrite()
{
    QFETCH(bool, listRead);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QString, snapshot);
    QFETCH(bool, toWrite);
    OperatorTableModel table;
    // A snapshot in the header's corner is what makes the table count as read; without it the "no
    // list read yet" row applies.
    if (listRead)
        table.setSnapshot(0, 0, QStringLiteral("Operador"));
    if (row != 0 || column != 0) {
        table.setSnapshot(column, row, snapshot);
        table.setCell(column, row, text);
    }
    QCOMPARE(table.toWrite(column, row), toWrite);
    // Outside the table there is no valid index to ask. The model's index takes the row first,
    // while the table's own methods take the column first.
    if (OperatorTableModel::inTable(column, row))
        QCOMPARE(table.index(row, column).data(OperatorTableModel::ToWriteRole).toBool(), toWrite);
}

// A cell holds one line whoever puts it there: an editor in a view, a read, a file.
void TestOperatorList::cellsHoldOneLine_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("held");
    QTest::newRow("plain") << "movistar.es"
                           << "movistar.es";
    QTest::newRow("CR and a second command") << "apn\rsp+180=0000\n"
                                             << "apn";
    QTest::newRow("trailing LF") << "apn\n"
                                 << "apn";
    QTest::newRow("leading empty line, tabs") << "\r\n\tapn\t"
                                              << "apn";
    // Joined from a QChar, because a plain literal would end at the NUL. Between two letters it
    // becomes a blank, as DEL does in the next row.
    QTest::newRow("NUL inside") << QString("a") + QChar(0) + "b"
                                << "a b";
    QTest::newRow("DEL inside") << QString("a") + QChar(0x7f) + "b"
                                << "a b";
    QTest::newRow("blanks kept without control") << " apn "
                                                 << " apn ";
}

void TestOperatorList::cellsHoldOneLine()
{
    QFETCH(QString, given);
    QFETCH(QString, held);
    OperatorTableModel table;
    // The two ways in are tried on different cells, so that the second cannot pass on what the
    // first left behind. Index (5, 3) is row 5, column 3, which is cell(3, 5).
    table.setCell(1, 2, given);
    QCOMPARE(table.cell(1, 2), held);
    QVERIFY(table.setData(table.index(5, 3), given));
    QCOMPARE(table.cell(3, 5), held);
}

void TestOperatorList::headerRowIsNotEditedByHand()
{
    OperatorTableModel table;
    QVERIFY(!(table.flags(table.index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(table.flags(table.index(1, 1)) & Qt::ItemIsEditable);
    // Clearing the editable flag is not enough, since setData can be called without asking for it;
    // it must refuse the header by itself and leave the cell empty.
    QVERIFY(!table.setData(table.index(0, 1), QStringLiteral("x")));
    QVERIFY(table.cell(1, 0).isEmpty());
    // The model gives back the value as it was set, so a string will do and the test needs no GUI
    // class. It applies to row 0 only.
    table.setHeaderBackground(QStringLiteral("brush"));
    QCOMPARE(table.index(0, 2).data(Qt::BackgroundRole).toString(), QStringLiteral("brush"));
    QVERIFY(!table.index(1, 2).data(Qt::BackgroundRole).isValid());
}

void TestOperatorList::listReadFillsCellsAndSnapshot()
{
    GridRig r;
    QSignalSpy shown(&r.programming, &ProgrammingSession::progressNoted);
    QSignalSpy taken(&r.programming, &ProgrammingSession::replyTaken);
    r.programming.readOperators();
    QCOMPARE(r.sent(), QStringList{"\rsp+Axx\r"});
    QVERIFY(r.session.moduleLink().activity().busy());
    QCOMPARE(r.session.moduleLink().activity().kind(), SessionActivity::Kind::ReadingOperators);

    for (const char *line : {"+A00:Movistar\r", "+A10:movistar.es\r", "+A3F:pw\r"})
        r.say(QString::fromLatin1(line));
    // Cell and snapshot are filled as each line arrives, but the list counts as read only at its
    // closing line, which also ends the busy state.
    QCOMPARE(r.cell(1, 1), QStringLiteral("movistar.es"));
    QCOMPARE(r.snapshot(3, 16), QStringLiteral("pw"));
    QVERIFY(!r.table.listRead());
    QVERIFY(r.session.moduleLink().activity().busy());

    r.say(QStringLiteral("+Axx:ok\r"));
    QVERIFY(r.table.listRead());
    // No line from the module gave this text: the header row has titles of its own.
    QCOMPARE(r.cell(3, 0), QStringLiteral("Password"));
    QVERIFY(!r.session.moduleLink().activity().busy());
    QCOMPARE(r.session.moduleLink().activity().kind(), SessionActivity::Kind::Idle);
    QCOMPARE(shown.first().at(0).value<ProgressNote>(), ProgressNote::ReadingOperators);
    QCOMPARE(shown.last().at(0).value<ProgressNote>(), ProgressNote::None);
    // Three cells and the closing line.
    QCOMPARE(taken.count(), 4);
    // The list has ended: a late cell belongs to nothing.
    r.say(QStringLiteral("+A00:Orange\r"));
    QCOMPARE(r.cell(0, 1), QStringLiteral("Movistar"));
    // Nothing differs from what was read.
    for (int row = 1; row < OperatorRows; ++row)
        for (int column = 0; column < OperatorColumns; ++column)
            QVERIFY(!r.table.toWrite(column, row));
}

void TestOperatorList::listReadTheModuleStopsAnsweringSaysSo_data()
{
    QTest::addColumn<bool>("operators");
    QTest::newRow("operator list") << true;
    QTest::newRow("read-back") << false;
}

// A module still reporting but no longer answering the read: the read ends at its
// deadline, the front end is told it is incomplete, and what came is kept.
void TestOperatorList::listReadTheModuleStopsAnsweringSaysSo()
{
    QFETCH(bool, operators);
    GridRig r;
    QSignalSpy shown(&r.programming, &ProgrammingSession::progressNoted);
    if (operators)
        r.programming.readOperators();
    else
        r.programming.readBack();
    r.say(QString::fromLatin1(operators ? "+A00:Vodafone\r" : "+120:10005\r"));
    // The module sends something every second, so the link itself stays alive. These lines do not
    // answer the read and must not put off its deadline, which passes within the nine seconds.
    for (int second = 0; second < 9; ++second) {
        r.clock.advance(1000);
        r.say(QStringLiteral("+infv:#15#27\r"));
    }
    QCOMPARE(shown.last().at(0).value<ProgressNote>(), ProgressNote::ReadIncomplete);
    QVERIFY(!r.session.moduleLink().activity().busy());
    QCOMPARE(r.session.moduleLink().activity().kind(), SessionActivity::Kind::Idle);
    if (operators) {
        QCOMPARE(r.cell(0, 1), QStringLiteral("Vodafone"));
        // The cell that came is kept, but the list must not count as read, or later comparisons
        // would rest on a partial snapshot.
        QVERIFY(!r.table.listRead());
    } else {
        QCOMPARE(r.config.text(120), QStringLiteral("10005"));
    }
}

// The table model and the session run on a core application, with no view; the test class is
// defined here, so its moc output is included below.
QTEST_GUILESS_MAIN(TestOperatorList)
#include "tst_operatorlist.moc"
