/*
 * Runs reply lines through the routing rules and checks which rule claims each one, whether it is
 * delivered and whether it counts as heard. Every row gives the line with the state that decides
 * its fate: the awaited prefix, the stage, the session and the link. Many rows fit more than one
 * rule, so the table also fixes the order in which the rules are tried. The single test function
 * passes each row to routeReplyLine and to classifyReply, which must agree.
 */
#include "replyrouter.h"

#include <QTest>

// Makes the enum usable as a table column, because QTest keeps the row values in QVariants.
Q_DECLARE_METATYPE(ReplyRule)
Q_DECLARE_METATYPE(LinkKind)

class TestRouter : public QObject {
    Q_OBJECT
private slots:
    void ruleOrder_data();
    void ruleOrder();
};

void TestRouter::ruleOrder_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("pending");
    // Only "xxx" has an effect: ruleOrder turns it into the read-back flag. The other texts all
    // come out as not reading back.
    QTest::addColumn<QString>("stage");
    QTest::addColumn<bool>("session");
    QTest::addColumn<LinkKind>("kind");
    QTest::addColumn<ReplyRule>("rule");
    QTest::addColumn<QString>("consumer"); // who takes it, empty for no one
    QTest::addColumn<bool>("stored");      // ReplyLine and RetryCount updated

    const auto S = LinkKind::Serial;
    const auto T = LinkKind::Tcp;
    // A version reply counts as heard even with no session open, and it is not delivered to a
    // consumer.
    QTest::newRow("version reply: stored, nobody called")
        << "+ver:Ardelo Ver 2.0:x\r"
        << "+ver"
        << "" << false << S << ReplyRule::Version << "" << true;
    // Carries both marks in one line. The version rule has to be tried first, or this line would
    // be delivered as a status report.
    QTest::newRow("version wins over status report")
        << "+ver:a Ver b+inff:#1x#\r"
        << "+ver"
        << "" << true << S << ReplyRule::Version << "" << true;
    QTest::newRow("version wins while the list is pending")
        << "+ver:a Ver b\r"
        << "+Axx"
        << "xxx" << true << S << ReplyRule::Version << "" << true;
    QTest::newRow("status report") << "+inff:#1SIMCOM#\r"
                                   << "+ver"
                                   << "" << true << S << ReplyRule::StatusReport << "inf" << true;
    // The list is pending and the line has a ':', so the list rule would take it if the status
    // rule did not come earlier.
    QTest::newRow("status report wins over the operator list")
        << "+infv:#15#27\r"
        << "+Axx"
        << "" << true << S << ReplyRule::StatusReport << "inf" << true;
    QTest::newRow("'+in' and a digit is no status report")
        << "+in5abc\r"
        << "+ver"
        << "" << true << S << ReplyRule::None << "" << false;
    QTest::newRow("operator cell in a session")
        << "+A10:movistar.es\r"
        << "+Axx"
        << "" << true << S << ReplyRule::OperatorCell << "oper" << true;
    // Outside a session the link decides. On serial the line still counts as heard, while the same
    // line over TCP in the next row does not. The rule is OperatorCell in both, and neither is
    // delivered.
    QTest::newRow("operator cell outside a session, serial: stored only")
        << "+A10:movistar.es\r"
        << "+Axx"
        << "" << false << S << ReplyRule::OperatorCell << "" << true;
    QTest::newRow("operator cell outside a session, tcp: dropped")
        << "+A10:movistar.es\r"
        << "+Axx"
        << "" << false << T << ReplyRule::OperatorCell << "" << false;
    QTest::newRow("operator cell in a session, tcp")
        << "+A10:movistar.es\r"
        << "+Axx"
        << "" << true << T << ReplyRule::OperatorCell << "oper" << true;
    // Also fits the read-back rule, since the stage is "xxx". The pending list comes first, so the
    // line goes to "oper" and not to "param".
    QTest::newRow("parameter reply goes to the list while it is pending")
        << "+120:10001\r"
        << "+Axx"
        << "xxx" << true << S << ReplyRule::OperatorCell << "oper" << true;
    QTest::newRow("list closing line")
        << "+Axx:ok\r"
        << "+Axx"
        << "" << true << S << ReplyRule::OperatorCell << "oper" << true;
    // The prefix matches, but without a ':' the line is claimed by neither the list rule nor the
    // read-back rule.
    QTest::newRow("no ':' while the list is pending")
        << "+Axx\r"
        << "+Axx"
        << "xxx" << true << S << ReplyRule::None << "" << false;
    QTest::newRow("write echo") << "+120:10001\r"
                                << "+120"
                                << "edit" << true << S << ReplyRule::WriteEcho << "echo" << true;
    // The tag need not open the line: "junk" before +A31 does no harm.
    QTest::newRow("write echo found anywhere in the line")
        << "junk+A31:wap\r"
        << "+A31"
        << "StringGrid" << true << T << ReplyRule::WriteEcho << "echo" << true;
    // "+1200:5" does contain "+120", but a 0 follows it where the ':' should be. A plain search
    // for the prefix would accept the reply to a different tag.
    QTest::newRow("echo of another tag is no echo")
        << "+1200:5\r"
        << "+120"
        << "edit" << true << S << ReplyRule::None << "" << false;
    // The rule looks at the tag and not at the value, so a refusal is delivered like a success and
    // the consumer has to tell them apart.
    QTest::newRow("echo refused") << "+180:errprg\r"
                                  << "+180"
                                  << "edit" << true << S << ReplyRule::WriteEcho << "echo" << true;
    QTest::newRow("parameter reply during read-back")
        << "+120:10001\r"
        << ""
        << "xxx" << true << S << ReplyRule::ParameterReply << "param" << true;
    // Awaiting +ver does not keep a parameter line from being taken, as long as a read-back is
    // going on.
    QTest::newRow("parameter reply while a handshake is pending")
        << "+131:192.0.2.1/5000\r"
        << "+ver"
        << "xxx" << true << S << ReplyRule::ParameterReply << "param" << true;
    QTest::newRow("read-back closing line")
        << "+1xx:ok\r"
        << ""
        << "xxx" << true << S << ReplyRule::ParameterReply << "param" << true;
    // The same line and prefix as in the first read-back row; only the stage differs, and with it
    // the line belongs to no rule.
    QTest::newRow("parameter line outside a read-back")
        << "+120:10001\r"
        << ""
        << "final" << true << S << ReplyRule::None << "" << false;
    QTest::newRow("'+' alone") << "+\r"
                               << "+ver"
                               << "xxx" << true << S << ReplyRule::None << "" << false;
    QTest::newRow("no ':' at all") << "+abc\r"
                                   << ""
                                   << "xxx" << true << S << ReplyRule::None << "" << false;
}

void TestRouter::ruleOrder()
{
    QFETCH(QString, line);
    QFETCH(QString, pending);
    QFETCH(QString, stage);
    QFETCH(bool, session);
    QFETCH(LinkKind, kind);
    QFETCH(ReplyRule, rule);
    QFETCH(QString, consumer);
    QFETCH(bool, stored);

    // The stages of a write pass claim nothing by shape; only a read-back does.
    const bool readingBack = stage == u"xxx";

    const Routed routed = routeReplyLine(line, pending, readingBack, kind, session);
    QCOMPARE(routed.rule, rule);
    // classifyReply is given neither link nor session, so the rule cannot depend on them. They
    // affect only whether the line is delivered and heard.
    QCOMPARE(classifyReply(line, pending, readingBack), rule);
    // Only whether a consumer is named gets checked. The names themselves tell the reader who it
    // would be and are not compared with anything.
    QCOMPARE(routed.deliver, !consumer.isEmpty());
    // A line heard keeps the module alive and makes the supervisor's tick a heard one.
    QCOMPARE(routed.heard, stored);
}

QTEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"
