#include "colours.h"
#include "parameterfields.h"
#include "parameterstage.h"
#include "radiogroup.h"
#include "readback.h"
#include "replyrouter.h"
#include "sessionactivity.h"
#include "writesequencer.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

const QStringList SpeedItems{"1200", "2400", "4800", "9600", "19200", "38400", "56000", "115200"};

// The sequencer with the parameter fields of the window, standalone, and the
// transport replaced by a recorder. Echoes go through the real router.
struct Rig {
    QWidget parent;
    LinkState state;
    IntervalTimer gravar{100ms, false};
    IntervalTimer circuit{1000ms, true};
    RequestSender sender{state};
    SessionActivity activity;
    QStringList sent;
    QList<QLineEdit *> edits;
    QList<QComboBox *> lists;
    RadioGroup *radio = nullptr;
    ParameterFields fields;
    WriteSequencer seq{state, sender, activity, gravar, circuit};
    ParameterStage editStage{ParameterStage::Kind::Edit, fields};
    ParameterStage comboStage{ParameterStage::Kind::Combo, fields};
    ParameterStage radioStage{ParameterStage::Kind::Radio, fields};
    ReplyConsumers consumers;
    QStringList ports;

    Rig()
    {
        for (int tag : {120, 180, 131, 132, 133, 141, 142, 143}) {
            auto *e = new QLineEdit(&parent);
            e->setProperty("Tag", tag);
            edits << e;
        }
        const QList<QStringList> items{SpeedItems, {"a", "b", "c"}, {"a", "b", "c"}};
        const int tags[] = {100, 130, 140};
        for (int i = 0; i < 3; ++i) {
            auto *c = new QComboBox(&parent);
            c->setEditable(true);
            c->addItems(items[i]);
            c->setCurrentIndex(-1);
            c->setProperty("Tag", tags[i]);
            lists << c;
        }
        radio = new RadioGroup({"Norvel", "Ardelo"}, 2, &parent);
        radio->setProperty("Tag", 144);
        InicialitzaPunters(
            fields,
            {edits[0], edits[1], edits[2], edits[3], edits[4], edits[5], edits[6], edits[7]},
            {lists[0], lists[1], lists[2]}, {radio});
        for (QWidget *w : allFields())
            FieldState::setClean(w);
        sender.setSerialWriter([this](const QString &r) { sent << r; });
        seq.addStage("edit", "ComboBox", &editStage);
        seq.addStage("ComboBox", "RadioGroup", &comboStage);
        seq.addStage("RadioGroup", "final", &radioStage);
        editStage.showGprsPort = [this](const QString &p) { ports << p; };
        consumers.writeEchoArrived = [this] { gravar.setInterval(WriteSequencer::AtOnce); };
    }

    QList<QWidget *> allFields() const
    {
        QList<QWidget *> all;
        for (QLineEdit *e : edits)
            all << e;
        for (QComboBox *c : lists)
            all << c;
        all << radio;
        return all;
    }
    QWidget *byTag(int tag) const
    {
        for (QWidget *w : allFields())
            if (fieldTag(w) == tag)
                return w;
        return nullptr;
    }
    void tick() { seq.TimerGravarTimer(); }
    void echo(const QString &line) { routeReplyLine(state, line, consumers, LinkKind::Serial); }
    // "+120" from "\rsp+120=10001\r"
    static QString nameOf(const QString &command)
    {
        return command.mid(4, command.indexOf(u'=') - 4);
    }
    static QString valueOf(const QString &command)
    {
        return command.mid(command.indexOf(u'=') + 1).chopped(1);
    }
    // Echo the last command as the module would and tick.
    void answer(const QString &value = QString())
    {
        const QString last = sent.last();
        echo(u'+' + nameOf(last) + u':' + (value.isNull() ? valueOf(last) : value) + u'\r');
        tick();
    }
};

} // namespace

using Outcomes = QList<UnconfirmedItem>;
Q_DECLARE_METATYPE(Outcomes)

class TestWriteSequencer : public QObject {
    Q_OBJECT
private slots:
    void everyFieldRedIsWrittenInTableOrder();
    void valueForms_data();
    void valueForms();
    void refusedFieldIsRejectedAndThePassGoesOn();
    void threeDisagreeingEchoesSkipTheField();
    void silentModuleAbandonsAfterFourSends();
    void noModuleKeepsAWriteGoing_data();
    void noModuleKeepsAWriteGoing();
    void nothingRedSendsOnlyTheHandshake();
    void readBackDuringAPassEndsIt();
    void lostTransportEndsThePass();
    void endingSaysHowItWent_data();
    void endingSaysHowItWent();
    void reportText();
};

void TestWriteSequencer::everyFieldRedIsWrittenInTableOrder()
{
    Rig r;
    const QStringList texts{"10001", "1234", "192.0.2.1/5000", "123456", "10", "198.51.100.2/9000",
                            "4321",  "30"};
    for (int i = 0; i < 8; ++i)
        r.edits[i]->setText(texts[i]);
    r.lists[0]->setCurrentIndex(4);
    r.lists[1]->setCurrentIndex(2);
    r.lists[2]->setCurrentIndex(1);
    r.radio->setItemIndex(1);
    for (QWidget *w : r.allFields())
        FieldState::mark(w);

    r.seq.BBGravarClick();
    QVERIFY(!r.circuit.isActive());
    QVERIFY(r.gravar.isActive());
    QCOMPARE(r.gravar.interval(), 100);
    QVERIFY(r.activity.busy());
    QCOMPARE(r.activity.kind(), SessionActivity::Kind::Writing);
    r.tick();
    for (int guard = 0; guard < 20 && r.gravar.isActive(); ++guard) {
        if (r.sent.last() == u"\rsp+ver\r")
            break;
        QCOMPARE(r.state.PendingCommand, u'+' + Rig::nameOf(r.sent.last()));
        r.answer();
        QCOMPARE(r.gravar.interval(), WriteSequencer::AtOnce);
        r.tick(); // the send step that follows at once
    }
    QStringList names;
    for (const QString &c : r.sent)
        names << (c == u"\rsp+ver\r" ? QStringLiteral("ver") : Rig::nameOf(c));
    QCOMPARE(names, (QStringList{"120", "180", "131", "132", "133", "141", "142", "143", "100",
                                 "130", "140", "144", "ver"}));
    QCOMPARE(r.sent[0], QStringLiteral("\rsp+120=10001\r"));
    QCOMPARE(r.sent[8], QStringLiteral("\rsp+100=19200\r"));
    QCOMPARE(r.sent[9], QStringLiteral("\rsp+130=2\r"));
    QCOMPARE(r.sent[11], QStringLiteral("\rsp+144=1\r"));
    for (QWidget *w : r.allFields())
        QVERIFY2(!FieldState::isModified(w), qPrintable(fieldTagText(w)));
    QCOMPARE(panelColour(r.radio), FieldState::cleanRadio());
    QCOMPARE(r.ports, QStringList{"10001"});
    QCOMPARE(r.state.ProgStage, QStringLiteral("final"));
    QCOMPARE(r.state.PendingCommand, QStringLiteral("+ver"));
    QVERIFY(!r.gravar.isActive());
    QVERIFY(r.circuit.isActive());
    QCOMPARE(r.circuit.interval(), 3000);
    QVERIFY(!r.activity.busy());
    QCOMPARE(r.activity.kind(), SessionActivity::Kind::Idle);
}

void TestWriteSequencer::valueForms_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("index"); // list/radio selection before the pass, -1 none
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("echo");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("speed list as its text") << 100 << 4 << "19200"
                                            << "19200" << true;
    QTest::newRow("speed list, index echoed back does not confirm") << 100 << 4 << "19200"
                                                                    << "4" << false;
    QTest::newRow("list by index") << 140 << 2 << "2"
                                   << "2" << true;
    QTest::newRow("list with nothing selected sends 0") << 140 << -1 << "0"
                                                        << "0" << true;
    QTest::newRow("list echo that is no number never confirms") << 130 << 0 << "0"
                                                                << "x" << false;
    QTest::newRow("radio with nothing selected sends 0") << 144 << -1 << "0"
                                                         << "0" << true;
    QTest::newRow("radio echo 3 counts as 0") << 144 << -1 << "0"
                                              << "3" << true;
    QTest::newRow("radio echo of a letter counts as 0") << 144 << 0 << "0"
                                                        << "k" << true;
    QTest::newRow("radio 1") << 144 << 1 << "1"
                             << "1" << true;
    QTest::newRow("radio 1, echo 2 counts as 0") << 144 << 1 << "1"
                                                 << "2" << false;
}

void TestWriteSequencer::valueForms()
{
    QFETCH(int, tag);
    QFETCH(int, index);
    QFETCH(QString, sent);
    QFETCH(QString, echo);
    QFETCH(bool, confirmed);
    Rig r;
    QWidget *field = r.byTag(tag);
    if (auto *list = qobject_cast<QComboBox *>(field))
        list->setCurrentIndex(index);
    else
        r.radio->setItemIndex(index);
    FieldState::mark(field);

    r.seq.BBGravarClick();
    r.tick();
    QCOMPARE(r.sent, QStringList{"\rsp+" + QString::number(tag) + "=" + sent + "\r"});
    r.answer(echo);
    QCOMPARE(FieldState::isModified(field), !confirmed);
    QCOMPARE(r.seq.ItemRetries, confirmed ? 3 : 2);
}

void TestWriteSequencer::refusedFieldIsRejectedAndThePassGoesOn()
{
    Rig r;
    r.edits[1]->setText("12a4");
    r.edits[2]->setText("192.0.2.1/5000");
    FieldState::mark(r.edits[1]);
    FieldState::mark(r.edits[2]);
    r.seq.BBGravarClick();
    r.tick();
    r.answer("errprg");
    QCOMPARE(panelColour(r.edits[1]), FieldState::rejected());
    QVERIFY(r.edits[1]->text().isEmpty());
    QVERIFY(!r.edits[1]->isEnabled());
    r.tick();
    QCOMPARE(r.sent.last(), QStringLiteral("\rsp+131=192.0.2.1/5000\r"));
}

void TestWriteSequencer::threeDisagreeingEchoesSkipTheField()
{
    Rig r;
    r.edits[7]->setText("30");
    r.lists[1]->setCurrentIndex(1);
    FieldState::mark(r.edits[7]);
    FieldState::mark(r.lists[1]);
    r.seq.BBGravarClick();
    r.tick();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(r.sent.last(), QStringLiteral("\rsp+143=30\r"));
        r.answer("31");
        r.tick();
    }
    QCOMPARE(r.sent.size(), 4);
    QCOMPARE(r.sent.last(), QStringLiteral("\rsp+130=1\r"));
    QVERIFY(FieldState::isModified(r.edits[7]));
}

void TestWriteSequencer::silentModuleAbandonsAfterFourSends()
{
    Rig r;
    QStringList activity;
    r.seq.showActivity = [&](const QString &t) { activity << t; };
    r.edits[0]->setText("10001");
    FieldState::mark(r.edits[0]);
    r.seq.BBGravarClick();
    for (int i = 0; i < 4; ++i) {
        QVERIFY(r.gravar.isActive());
        r.tick();
        QCOMPARE(r.gravar.interval(), WriteSequencer::EchoWait);
    }
    // Four tries, then the ending every pass has: the handshake, the supervisor,
    // the normal cursor, and what was left unconfirmed said.
    QCOMPARE(r.sent, (QStringList{"\rsp+120=10001\r", "\rsp+120=10001\r", "\rsp+120=10001\r",
                                  "\rsp+120=10001\r", "\rsp+ver\r"}));
    QVERIFY(!r.gravar.isActive());
    QVERIFY(r.circuit.isActive());
    QCOMPARE(r.circuit.interval(), 3000);
    QCOMPARE(r.state.RetryCount, 3);
    QVERIFY(FieldState::isModified(r.edits[0]));
    QCOMPARE(activity, (QStringList{WriteSequencer::WritingText,
                                    "Programación incompleta: 1 datos sin confirmar"}));
    QVERIFY(!r.activity.busy());
    QCOMPARE(r.activity.kind(), SessionActivity::Kind::Idle);
}

void TestWriteSequencer::noModuleKeepsAWriteGoing_data()
{
    QTest::addColumn<QString>("noise"); // what the module says before every tick
    QTest::addColumn<bool>("second");   // the unanswered item follows a confirmed one
    const struct {
        const char *name;
        const char *line;
    } modules[] = {
        {"silent", ""},
        {"status reports", "+inft:Polling\r"},
        {"another item's echo", "+130:2\r"},
        {"version replies", "+ver:Ardelo Ver 2.14:x\r"},
        {"an unknown reply", "+zzz:1\r"},
    };
    for (const auto &m : modules) {
        QTest::addRow("%s, first item", m.name) << QString::fromLatin1(m.line) << false;
        QTest::addRow("%s, after a confirmed item", m.name) << QString::fromLatin1(m.line) << true;
    }
}

// Whatever else the module says, an item it does not answer goes out four times and
// the write is abandoned; the supervisor takes over again.
void TestWriteSequencer::noModuleKeepsAWriteGoing()
{
    QFETCH(QString, noise);
    QFETCH(bool, second);
    Rig r;
    r.edits[0]->setText("10001");
    FieldState::mark(r.edits[0]);
    if (second) {
        r.edits[7]->setText("30");
        FieldState::mark(r.edits[7]);
    }
    r.seq.BBGravarClick();
    r.tick();
    if (second) {
        r.answer(); // 120 confirmed
        r.tick();   // the send step that follows at once: 143
    }
    const QString unanswered = r.sent.last();
    for (int tick = 0; tick < 20 && r.gravar.isActive(); ++tick) {
        if (!noise.isEmpty())
            r.echo(noise);
        r.tick();
    }
    QVERIFY(!r.gravar.isActive());
    QCOMPARE(r.sent.count(unanswered), 4);
    QVERIFY(r.circuit.isActive());
    QCOMPARE(r.circuit.interval(), 3000);
    QCOMPARE(r.activity.kind(), SessionActivity::Kind::Idle);
    QVERIFY(FieldState::isModified(second ? r.edits[7] : r.edits[0]));
}

void TestWriteSequencer::nothingRedSendsOnlyTheHandshake()
{
    Rig r;
    r.seq.BBGravarClick();
    r.tick();
    QCOMPARE(r.sent, QStringList{"\rsp+ver\r"});
    QVERIFY(!r.gravar.isActive());
    QCOMPARE(r.circuit.interval(), 3000);
    QVERIFY(r.circuit.isActive());
}

void TestWriteSequencer::readBackDuringAPassEndsIt()
{
    Rig r;
    QList<Outcomes> reports;
    r.seq.reportUnconfirmed = [&](const Outcomes &items) { reports << items; };
    ParameterReadBack readBack(r.state, r.sender, r.activity, r.fields);
    readBack.setWriteSequencer(&r.seq);
    r.edits[0]->setText("10001");
    r.edits[7]->setText("30");
    FieldState::mark(r.edits[0]);
    FieldState::mark(r.edits[7]);
    r.seq.BBGravarClick();
    r.tick();

    readBack.BBLlegirClick();
    // The pass's ending, then the read-back; the supervisor runs again.
    QCOMPARE(r.sent, (QStringList{"\rsp+120=10001\r", "\rsp+ver\r", "\rsp+1xx\r"}));
    QVERIFY(!r.gravar.isActive());
    QVERIFY(r.circuit.isActive());
    QCOMPARE(r.circuit.interval(), 3000);
    QVERIFY(reports.isEmpty());
    QCOMPARE(r.state.ProgStage, QStringLiteral("xxx"));
    QCOMPARE(r.activity.kind(), SessionActivity::Kind::ReadingBack);
    QVERIFY(r.activity.busy());

    // With no pass under way a read-back starts as always.
    readBack.BBLlegirClick();
    QCOMPARE(r.sent.last(), QStringLiteral("\rsp+1xx\r"));
    QCOMPARE(r.sent.count(QStringLiteral("\rsp+ver\r")), 1);
}

// The transport goes away mid-pass: the pass ends as an abandoned one, at once, and
// what was not confirmed stays red for the next "Programar".
void TestWriteSequencer::lostTransportEndsThePass()
{
    Rig r;
    r.edits[0]->setText("10002");
    r.edits[7]->setText("30");
    FieldState::mark(r.edits[0]);
    FieldState::mark(r.edits[7]);
    r.seq.BBGravarClick();
    r.tick();
    QCOMPARE(r.sent, QStringList{"\rsp+120=10002\r"});

    r.seq.transportLost();
    QVERIFY(!r.gravar.isActive());
    QVERIFY(r.circuit.isActive());
    QCOMPARE(r.circuit.interval(), 3000);
    QVERIFY(r.state.ProgStage.isEmpty());
    QVERIFY(!r.activity.busy());
    QCOMPARE(r.activity.kind(), SessionActivity::Kind::Idle);
    QVERIFY(FieldState::isModified(r.edits[0]));
    QVERIFY(FieldState::isModified(r.edits[7]));

    // Nothing under way: nothing to end, the supervisor is left alone.
    r.circuit.setInterval(1000);
    r.seq.transportLost();
    QCOMPARE(r.circuit.interval(), 1000);
}

void TestWriteSequencer::endingSaysHowItWent_data()
{
    // What the module answers to each request, by item name: an echo value,
    // "errprg", or nothing (absent). Fields 120 and 143 are red.
    QTest::addColumn<QString>("port"); // EPort's text
    QTest::addColumn<QString>("answer120");
    QTest::addColumn<QString>("answer143");
    QTest::addColumn<Outcomes>("unconfirmed");
    QTest::addColumn<QStringList>("stillRed");

    QTest::newRow("all confirmed") << "10001"
                                   << "10001"
                                   << "30" << Outcomes{} << QStringList{};
    QTest::newRow("refused") << "10001"
                             << "errprg"
                             << "30" << Outcomes{{"120", ItemOutcome::Rejected}} << QStringList{};
    QTest::newRow("three different echoes")
        << "10001"
        << "10002"
        << "30" << Outcomes{{"120", ItemOutcome::Differs}} << QStringList{"120"};
    QTest::newRow("no answer: the rest is not reached either")
        << "10001" << QString() << "30"
        << Outcomes{{"120", ItemOutcome::NoAnswer}, {"143", ItemOutcome::NoAnswer}}
        << QStringList{"120", "143"};
    QTest::newRow("a line break in the value: not sent")
        << "10001\rsp+180=0000"
        << "10001"
        << "30" << Outcomes{{"120", ItemOutcome::NotValid}} << QStringList{"120"};
}

void TestWriteSequencer::endingSaysHowItWent()
{
    QFETCH(QString, port);
    QFETCH(QString, answer120);
    QFETCH(QString, answer143);
    QFETCH(Outcomes, unconfirmed);
    QFETCH(QStringList, stillRed);
    Rig r;
    QList<Outcomes> reports;
    QStringList activity;
    r.seq.reportUnconfirmed = [&](const Outcomes &items) { reports << items; };
    r.seq.showActivity = [&](const QString &t) { activity << t; };
    r.edits[0]->setText(port);
    r.edits[7]->setText("30");
    FieldState::mark(r.edits[0]);
    FieldState::mark(r.edits[7]);
    r.seq.BBGravarClick();
    r.tick();
    for (int guard = 0; guard < 30 && r.gravar.isActive(); ++guard) {
        const QString last = r.sent.isEmpty() ? QString() : r.sent.last();
        const QString answer = last.startsWith(u"\rsp+120=")   ? answer120
                               : last.startsWith(u"\rsp+143=") ? answer143
                                                               : QString();
        if (answer.isNull())
            r.tick();
        else
            r.answer(answer);
    }
    QVERIFY(!r.gravar.isActive());
    QCOMPARE(r.sent.last(), QStringLiteral("\rsp+ver\r"));
    for (const QString &request : std::as_const(r.sent))
        QVERIFY2(!request.mid(1).contains(u'\r') || request.indexOf(u'\r', 1) == request.size() - 1,
                 qPrintable(request));
    QVERIFY(!r.sent.contains(QStringLiteral("\rsp+180=0000\r")));
    QCOMPARE(r.seq.unconfirmed(), unconfirmed);
    QCOMPARE(reports.size(), unconfirmed.isEmpty() ? 0 : 1);
    QCOMPARE(activity.last(), unconfirmed.isEmpty()
                                  ? QString()
                                  : WriteSequencer::IncompleteText.arg(unconfirmed.size()));
    QVERIFY(!r.activity.busy());
    QCOMPARE(r.circuit.interval(), 3000);
    for (const char *tag : {"120", "143"}) {
        QWidget *field = r.byTag(QString::fromLatin1(tag).toInt());
        QCOMPARE(FieldState::isModified(field), stillRed.contains(QLatin1String(tag)));
    }
}

void TestWriteSequencer::reportText()
{
    const Outcomes items{{"120", ItemOutcome::NoAnswer},
                         {"144", ItemOutcome::Rejected},
                         {"A13", ItemOutcome::Differs},
                         {"180", ItemOutcome::NotValid}};
    const QString text = unconfirmedReport(items, [](const QString &name) {
        return name == u"A13" ? QStringLiteral("Operadora 4, APN")
                              : QStringLiteral("campo ") + name;
    });
    QCOMPARE(text, QStringLiteral("El circuito no ha confirmado estos datos:\n"
                                  "\ncampo 120: sin respuesta"
                                  "\ncampo 144: rechazado"
                                  "\nOperadora 4, APN: respuesta distinta"
                                  "\ncampo 180: valor no válido"
                                  "\n\nLos datos sin respuesta o con respuesta distinta siguen en "
                                  "rojo: pulse «Programar» para intentarlo de nuevo."));
}

QTEST_MAIN(TestWriteSequencer)
#include "tst_writesequencer.moc"
