#include "draftkeeper.h"
#include "programmingrig.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Imei = QStringLiteral("356938035643809");
const QString OtherImei = QStringLiteral("356938035643810");

// A module on the fake port whose drafts are kept in a folder of the test's; the keeper
// is there before the module links, as in the window.
struct KeeperRig : ProgrammingRig {
    QTemporaryDir dir;
    DraftKeeper keeper{session.moduleLink(), programming, DraftStore(dir.path()), clock};
    QSignalSpy offered{&keeper, &DraftKeeper::offered};
    QSignalSpy recovered{&keeper, &DraftKeeper::recovered};
    QSignalSpy dropped{&keeper, &DraftKeeper::droppedUnneeded};
    QSignalSpy setAside{&keeper, &DraftKeeper::setAside};

    KeeperRig() : ProgrammingRig(false)
    {
        // The front end's reset when the link goes, as the window's: values emptied
        // (the marks stay), the module forgotten, the grid cleared.
        QObject::connect(&session.moduleLink(), &ModuleLink::resetRequested, &session, [this] {
            for (int tag : ModuleConfig::tagsOf(ModuleConfig::Kind::Text))
                config.setText(tag, QString());
            for (int tag : ModuleConfig::tagsOf(ModuleConfig::Kind::List))
                config.setIndex(tag, -1);
            config.forgetModule();
            config.operators().clear();
        });
    }

    // The module answers the handshake, its session opens and reads back `lines`,
    // then (unless `imei` is empty) its identity report gives the IMEI.
    void link(const QString &imei = Imei, const QStringList &lines = {})
    {
        say(QStringLiteral("+ver:ArdeloTex GPRS Ver 2.07:SIM\r"));
        for (int i = 0; i < 10 && !session.moduleLink().state().sessionOpen(); ++i)
            clock.advanceToNext();
        QVERIFY(session.moduleLink().state().sessionOpen());
        // Every parameter, as a module reads back (empty texts, first items), then
        // what the test says this module holds.
        for (int tag : ModuleConfig::tagsOf(ModuleConfig::Kind::Text))
            say(QStringLiteral("+%1:\r").arg(tag));
        for (ModuleConfig::Kind kind : {ModuleConfig::Kind::List, ModuleConfig::Kind::Radio})
            for (int tag : ModuleConfig::tagsOf(kind))
                say(QStringLiteral("+%1:0\r").arg(tag));
        for (const QString &line : lines)
            say(line);
        say(QStringLiteral("+1xx:ok\r"));
        QVERIFY(config.readBackComplete());
        if (!imei.isEmpty())
            programming.moduleStatus().setIdentity(ModuleStatus::ImeiField, imei);
        serial->clearSent();
    }
    // The cable pulled, then plugged in again: the supervisor reopens the port.
    void unplugAndReplug()
    {
        serial->drop();
        QVERIFY(!session.moduleLink().state().sessionOpen());
        for (int i = 0; i < 5 && !serial->isOpen(); ++i)
            clock.advanceToNext();
        QVERIFY(serial->isOpen());
    }
    void typeCell(int column, int row, const QString &text)
    {
        config.operators().setCell(column, row, text);
    }
    bool kept() const { return QFile::exists(keeper.store().pathFor(Imei)); }
    Draft draft(const QString &imei = Imei) const
    {
        Draft d;
        keeper.store().load(imei, d);
        return d;
    }
};

} // namespace

class TestDraftKeeper : public QObject {
    Q_OBJECT
private slots:
    void savedAfterAPauseAndGoneWithTheMarks();
    void linkLossSavesAtOnceWithoutPasswords();
    void sameModuleGetsItBack();
    void otherModuleOrNoImeiIsNeverOffered_data();
    void otherModuleOrNoImeiIsNeverOffered();
    void valuesTheModuleHoldsAreNotMarked_data();
    void valuesTheModuleHoldsAreNotMarked();
    void cellsWaitForTheOperatorList();
    void programmedItemsLeaveTheDraft();
    void corruptOrOldDraftIsNotOffered();
    void typingWhileOfferedKeepsBoth();
    void closingSavesWhatIsPending();
};

void TestDraftKeeper::savedAfterAPauseAndGoneWithTheMarks()
{
    KeeperRig r;
    r.link();
    r.type(131, QStringLiteral("192.0.2.9/5001"));
    r.clock.advance(DraftKeeper::SaveAfter - 1);
    QVERIFY(!r.kept());
    r.type(132, QStringLiteral("1234")); // a new change: the pause starts again
    r.clock.advance(DraftKeeper::SaveAfter - 1);
    QVERIFY(!r.kept());
    r.clock.advance(1);
    QCOMPARE(r.draft().texts, (QMap<int, QString>{{131, "192.0.2.9/5001"}, {132, "1234"}}));
    QCOMPARE(r.draft().version, QStringLiteral("ArdeloTex GPRS Ver 2.07:SIM"));

    r.config.setClean(131);
    r.config.setClean(132);
    r.clock.advance(DraftKeeper::SaveAfter);
    QVERIFY(!r.kept());
}

void TestDraftKeeper::linkLossSavesAtOnceWithoutPasswords()
{
    KeeperRig r;
    r.link();
    r.type(131, QStringLiteral("192.0.2.9/5001"));
    r.pick(130, 1);
    r.type(180, QStringLiteral("4321"));
    r.typeCell(1, 2, QStringLiteral("apn.example"));
    r.typeCell(3, 2, QStringLiteral("secreto"));
    r.serial->drop(); // before the pause is over
    QVERIFY(r.kept());
    const Draft d = r.draft();
    QCOMPARE(d.texts, (QMap<int, QString>{{131, "192.0.2.9/5001"}}));
    QCOMPARE(d.indexes, (QMap<int, int>{{130, 1}}));
    QCOMPARE(d.cells, (QMap<QString, QString>{{"A11", "apn.example"}}));
    QCOMPARE(d.passwordsNotKept, (QStringList{"180", "A31"}));
    QFile file(r.keeper.store().pathFor(Imei));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(!content.contains("4321"));
    QVERIFY(!content.contains("secreto"));
}

void TestDraftKeeper::sameModuleGetsItBack()
{
    KeeperRig r;
    r.link();
    r.type(131, QStringLiteral("192.0.2.9/5001"));
    r.pick(130, 1);
    r.type(180, QStringLiteral("4321"));
    r.unplugAndReplug();
    // The fields were emptied and the marks gone with the read-back of the module.
    r.link(Imei, {QStringLiteral("+131:10.0.0.1/4000\r"), QStringLiteral("+130:0\r")});
    QCOMPARE(r.offered.size(), 1);
    QCOMPARE(r.offered.first().at(0).toInt(), 3);
    QVERIFY(!r.config.isModified(131)); // nothing is put back until the user says
    QVERIFY(r.sent().isEmpty());

    r.keeper.recover();
    QCOMPARE(r.recovered.size(), 1);
    QCOMPARE(r.recovered.first().at(0).toInt(), 2);
    QCOMPARE(r.recovered.first().at(1).toInt(), 0);
    QCOMPARE(r.recovered.first().at(2).toStringList(), QStringList{"180"});
    QCOMPARE(r.config.text(131), QStringLiteral("192.0.2.9/5001"));
    QVERIFY(r.config.isModified(131));
    QCOMPARE(r.config.index(130), 1);
    QVERIFY(r.config.isModified(130));
    QVERIFY(!r.keeper.offer());
    QVERIFY(r.sent().isEmpty()); // nothing goes out until "Programar"
    QCOMPARE(r.draft().texts.value(131), QStringLiteral("192.0.2.9/5001"));
}

void TestDraftKeeper::otherModuleOrNoImeiIsNeverOffered_data()
{
    QTest::addColumn<QString>("imei");
    QTest::newRow("another module") << OtherImei;
    QTest::newRow("no IMEI given") << QString();
}

void TestDraftKeeper::otherModuleOrNoImeiIsNeverOffered()
{
    QFETCH(QString, imei);
    KeeperRig r;
    r.link();
    r.type(132, QStringLiteral("1234"));
    r.unplugAndReplug();
    r.link(imei);
    QCOMPARE(r.offered.size(), 0);
    QVERIFY(r.kept()); // kept for its own module
    // What is typed for a module without an IMEI is kept nowhere.
    r.type(133, QStringLiteral("20"));
    r.clock.advance(DraftKeeper::SaveAfter);
    if (imei.isEmpty())
        QCOMPARE(r.keeper.store().list().size(), 1);
    else
        QCOMPARE(r.draft(OtherImei).texts.value(133), QStringLiteral("20"));
    QCOMPARE(r.draft().texts, (QMap<int, QString>{{132, "1234"}}));
}

void TestDraftKeeper::valuesTheModuleHoldsAreNotMarked_data()
{
    QTest::addColumn<QStringList>("heldNow");
    QTest::addColumn<int>("offeredChanges"); // 0: no offer, the draft gone
    QTest::addColumn<QString>("version");    // kept in the draft
    QTest::newRow("one of two held") << QStringList{"+131:192.0.2.9/5001\r"} << 1
                                     << QStringLiteral("ArdeloTex GPRS Ver 2.07:SIM");
    QTest::newRow("both held") << QStringList{"+131:192.0.2.9/5001\r", "+143:45\r"} << 0
                               << QStringLiteral("ArdeloTex GPRS Ver 2.07:SIM");
}

void TestDraftKeeper::valuesTheModuleHoldsAreNotMarked()
{
    QFETCH(QStringList, heldNow);
    QFETCH(int, offeredChanges);
    QFETCH(QString, version);
    KeeperRig r;
    r.link();
    r.type(131, QStringLiteral("192.0.2.9/5001"));
    r.type(143, QStringLiteral("45"));
    r.unplugAndReplug();
    QCOMPARE(r.draft().version, version);
    // Programmed meanwhile by other means: the module holds values of the draft now.
    r.link(Imei, heldNow);
    if (offeredChanges == 0) {
        QCOMPARE(r.offered.size(), 0);
        QVERIFY(!r.kept());
        return;
    }
    QCOMPARE(r.offered.size(), 1);
    QCOMPARE(r.offered.first().at(0).toInt(), offeredChanges);
    r.keeper.recover();
    QCOMPARE(r.recovered.size(), 1);
    QCOMPARE(r.recovered.first().at(0).toInt(), offeredChanges);
    QVERIFY(!r.config.isModified(131));
    QVERIFY(r.config.isModified(143));
}

void TestDraftKeeper::cellsWaitForTheOperatorList()
{
    KeeperRig r;
    r.link();
    r.typeCell(1, 1, QStringLiteral("apn.nuevo"));
    r.typeCell(0, 2, QStringLiteral("Operador2"));
    r.unplugAndReplug();
    r.link();
    QCOMPARE(r.offered.size(), 1);
    r.keeper.recover();
    QCOMPARE(r.sent(), QStringList{protocol::operatorList()});
    QCOMPARE(r.recovered.size(), 0);
    r.say(QStringLiteral("+A10:apn.viejo\r"));
    r.say(QStringLiteral("+A01:Operador2\r")); // already so in the module
    r.say(QStringLiteral("+Axx:ok\r"));
    QCOMPARE(r.recovered.size(), 1);
    QCOMPARE(r.recovered.first().at(1).toInt(), 1);
    const OperatorTableModel &grid = r.config.operators();
    QCOMPARE(grid.cell(1, 1), QStringLiteral("apn.nuevo"));
    QVERIFY(grid.toWrite(1, 1));
    QVERIFY(!grid.toWrite(0, 2));
}

void TestDraftKeeper::programmedItemsLeaveTheDraft()
{
    KeeperRig r;
    r.link();
    r.type(131, QStringLiteral("192.0.2.9/5001"));
    r.type(132, QStringLiteral("1234"));
    r.clock.advance(DraftKeeper::SaveAfter);
    QCOMPARE(r.draft().size(), 2);
    r.programming.writeParameters();
    r.clock.advance(100);
    r.answer(); // 131 confirmed
    r.clock.advance(DraftKeeper::SaveAfter);
    QCOMPARE(r.draft().texts, (QMap<int, QString>{{132, "1234"}}));
    r.answer(); // 132 confirmed
    r.clock.advance(DraftKeeper::SaveAfter);
    QVERIFY(!r.kept());
}

void TestDraftKeeper::corruptOrOldDraftIsNotOffered()
{
    KeeperRig r;
    QDir().mkpath(r.keeper.store().folder());
    QFile file(r.keeper.store().pathFor(Imei));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"format\": \"ardelo-draft\", \"version\": 1, \"module\": ");
    file.close();
    r.link();
    QCOMPARE(r.offered.size(), 0);
    QCOMPARE(r.setAside.size(), 1);
    QVERIFY(QFile::exists(r.keeper.store().pathFor(Imei) + QStringLiteral(".bad")));

    // Thirty-one days old: gone without a word.
    Draft old;
    old.imei = Imei;
    old.saved = QDateTime::currentDateTime().addDays(-31);
    old.texts = {{132, QStringLiteral("1234")}};
    QVERIFY(r.keeper.store().save(old));
    r.unplugAndReplug();
    r.link();
    QCOMPARE(r.offered.size(), 0);
    QVERIFY(!r.kept());
}

// What the user types while the offer waits is kept with what the offer holds, so a
// second loss before the answer loses neither.
void TestDraftKeeper::typingWhileOfferedKeepsBoth()
{
    KeeperRig r;
    r.link();
    r.type(131, QStringLiteral("192.0.2.9/5001"));
    r.unplugAndReplug();
    r.link();
    QCOMPARE(r.offered.size(), 1);
    r.type(132, QStringLiteral("1234"));
    r.clock.advance(DraftKeeper::SaveAfter);
    QCOMPARE(r.draft().texts, (QMap<int, QString>{{131, "192.0.2.9/5001"}, {132, "1234"}}));
    r.keeper.discard();
    QCOMPARE(r.draft().texts, (QMap<int, QString>{{132, "1234"}}));
}

// The program closed within the pause: nothing typed is lost.
void TestDraftKeeper::closingSavesWhatIsPending()
{
    QTemporaryDir dir;
    {
        KeeperRig r;
        auto *keeper =
            new DraftKeeper(r.session.moduleLink(), r.programming, DraftStore(dir.path()), r.clock);
        r.link();
        r.type(133, QStringLiteral("20"));
        delete keeper;
        Draft kept;
        QCOMPARE(DraftStore(dir.path()).load(Imei, kept), DraftStore::Found::Draft);
        QCOMPARE(kept.texts.value(133), QStringLiteral("20"));
    }
}

QTEST_GUILESS_MAIN(TestDraftKeeper)
#include "tst_draftkeeper.moc"
