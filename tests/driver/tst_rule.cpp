// The udev rule: what it matches, what it grants, and that the helper carries the
// same text as the file shipped in the tree.

#include "ruletext.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

struct Term {
    QString key; // with its {attribute}, as written
    QString op;
    QString value;
};

// Splits one rule line into its terms; `ok` is false when something is left that is
// not a term, i.e. udev would reject or misread the line.
QList<Term> termsOf(const QString &line, bool &ok)
{
    static const QRegularExpression term(QStringLiteral(
        R"re(\s*([A-Z_]+(?:\{[^}"]*\})?)\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*(,|$))re"));
    QList<Term> terms;
    int at = 0;
    ok = true;
    while (at < line.size()) {
        const QRegularExpressionMatch m = term.match(line, at, QRegularExpression::NormalMatch,
                                                     QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch()) {
            ok = false;
            return terms;
        }
        terms.append({m.captured(1), m.captured(2), m.captured(3)});
        at = m.capturedEnd(0);
    }
    return terms;
}

QList<QList<Term>> ruleLines(bool &ok)
{
    QList<QList<Term>> lines;
    ok = true;
    for (const QString &raw : QString::fromUtf8(udevrule::Text).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        bool lineOk = false;
        lines.append(termsOf(line, lineOk));
        ok = ok && lineOk;
    }
    return lines;
}

bool has(const QList<Term> &terms, const QString &key, const QString &op, const QString &value)
{
    for (const Term &t : terms)
        if (t.key == key && t.op == op && t.value == value)
            return true;
    return false;
}

} // namespace

class TestRule : public QObject {
    Q_OBJECT
private slots:
    void helperCarriesTheShippedFile();
    void everyLineIsMadeOfTerms();
    void moduleLineHasTerm_data();
    void moduleLineHasTerm();
    void grantsNoMoreThanTheSeatsUser();
    void nameSortsBeforeTheSeatRules_data();
    void nameSortsBeforeTheSeatRules();
};

void TestRule::helperCarriesTheShippedFile()
{
    QFile shipped(QStringLiteral(ARDELO_RULE_SOURCE));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    QCOMPARE(QByteArray(udevrule::Text), shipped.readAll());
    QVERIFY(shipped.fileName().endsWith(QLatin1String(udevrule::FileName)));
}

void TestRule::everyLineIsMadeOfTerms()
{
    bool ok = false;
    const auto lines = ruleLines(ok);
    QVERIFY(ok);
    QVERIFY(!lines.isEmpty());
}

// Each row: a term that the line for the module's own device of a subsystem must hold.
// The module's port is a tty whose USB parent carries the IDs; ModemManager reads its
// flag from the port or from the USB device, so both get it.
void TestRule::moduleLineHasTerm_data()
{
    QTest::addColumn<QString>("subsystem");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("value");

    const QString tty = QStringLiteral("tty");
    const QString usb = QStringLiteral("usb");
    QTest::newRow("tty: ACM ports only") << tty << "KERNEL"
                                         << "=="
                                         << "ttyACM[0-9]*";
    QTest::newRow("tty: vendor of the USB parent") << tty << "ATTRS{idVendor}"
                                                   << "=="
                                                   << "c251";
    QTest::newRow("tty: product of the USB parent") << tty << "ATTRS{idProduct}"
                                                    << "=="
                                                    << "2405";
    QTest::newRow("tty: access for the seat's user") << tty << "TAG"
                                                     << "+="
                                                     << "uaccess";
    QTest::newRow("tty: ModemManager keeps off") << tty << "ENV{ID_MM_DEVICE_IGNORE}"
                                                 << "="
                                                 << "1";
    QTest::newRow("tty: /dev/ardelo<n>") << tty << "SYMLINK"
                                         << "+="
                                         << "ardelo%n";
    QTest::newRow("usb: the device itself") << usb << "ENV{DEVTYPE}"
                                            << "=="
                                            << "usb_device";
    QTest::newRow("usb: vendor") << usb << "ATTR{idVendor}"
                                 << "=="
                                 << "c251";
    QTest::newRow("usb: product") << usb << "ATTR{idProduct}"
                                  << "=="
                                  << "2405";
    QTest::newRow("usb: ModemManager keeps off") << usb << "ENV{ID_MM_DEVICE_IGNORE}"
                                                 << "="
                                                 << "1";
}

void TestRule::moduleLineHasTerm()
{
    QFETCH(QString, subsystem);
    QFETCH(QString, key);
    QFETCH(QString, op);
    QFETCH(QString, value);

    bool ok = false;
    int found = 0;
    for (const QList<Term> &line : ruleLines(ok)) {
        if (!has(line, QStringLiteral("SUBSYSTEM"), QStringLiteral("=="), subsystem))
            continue;
        ++found;
        QVERIFY2(has(line, key, op, value), qPrintable(key + op + value));
    }
    QCOMPARE(found, 1);
}

// The port stays the dialout group's and gains the seat user's ACL; nothing makes it
// open to every account on the machine, and nothing runs a program.
void TestRule::grantsNoMoreThanTheSeatsUser()
{
    bool ok = false;
    for (const QList<Term> &line : ruleLines(ok))
        for (const Term &t : line)
            for (const char *forbidden : {"MODE", "GROUP", "OWNER", "RUN", "PROGRAM", "IMPORT"})
                QVERIFY2(!t.key.startsWith(QLatin1String(forbidden)), qPrintable(t.key));
}

void TestRule::nameSortsBeforeTheSeatRules_data()
{
    QTest::addColumn<QString>("seatRule");
    QTest::newRow("uaccess") << "70-uaccess.rules";
    QTest::newRow("seat") << "71-seat.rules";
    QTest::newRow("seat-late") << "73-seat-late.rules";
}

void TestRule::nameSortsBeforeTheSeatRules()
{
    QFETCH(QString, seatRule);
    // udev orders rule files by name, byte by byte.
    const QByteArray ours(udevrule::FileName);
    QVERIFY(ours.endsWith(".rules"));
    QVERIFY2(ours < seatRule.toLatin1(), ours.constData());
}

QTEST_GUILESS_MAIN(TestRule)
#include "tst_rule.moc"
