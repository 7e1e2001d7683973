// What the window says of the programming: the status bar's notes and the report of
// a write that left items unconfirmed.
#include "programmingtexts.h"

#include <QTest>

// Checks the Spanish wording of the programmingtexts functions against fixed strings, with no
// window involved. The progress pair is table-driven: its data slot supplies a note, a count and a
// text, and the test slot runs once for each row. The report test builds its list of results by
// hand and passes a callback that turns item names into labels, so the wording is checked apart
// from a real write. The progress texts and the first report are compared whole, so a change of
// wording has to be made here as well.
class TestProgrammingTexts : public QObject {
    Q_OBJECT
private slots:
    void progress_data();
    void progress();
    void reportText();
};

void TestProgrammingTexts::progress_data()
{
    QTest::addColumn<ProgressNote>("note");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << ProgressNote::None << 0 << "";
    QTest::newRow("read-back") << ProgressNote::ReadingParameters << 0 << "Leyendo la programación";
    QTest::newRow("operators") << ProgressNote::ReadingOperators << 0
                               << "Leyendo la lista de operadoras";
    QTest::newRow("writing") << ProgressNote::Writing << 0 << "Programando los datos modificados";
    // The one row with a count other than zero, and the one whose text holds a number: 3 has to
    // appear inside the sentence. The other notes pass 0 and expect no number.
    QTest::newRow("incomplete") << ProgressNote::WriteIncomplete << 3
                                << "Programación incompleta: 3 datos sin confirmar";
}

void TestProgrammingTexts::progress()
{
    QFETCH(ProgressNote, note);
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(programmingtexts::progress(note, count), text);
}

void TestProgrammingTexts::reportText()
{
    // Five different results, one item each, in the order the report has to keep, because the text
    // is compared as a whole further down.
    const QList<UnconfirmedItem> items{{"120", ItemResult::Unanswered},
                                       {"144", ItemResult::Refused},
                                       {"A13", ItemResult::Differs},
                                       {"180", ItemResult::NotValid},
                                       {"143", ItemResult::NotSent}};
    // The report knows items by name and asks for their labels here: A13 becomes an operator's
    // field, while 120 becomes "campo 120".
    const QString text = programmingtexts::unconfirmedReport(items, [](const QString &name) {
        return name == u"A13" ? QStringLiteral("Operadora 4, APN")
                              : QStringLiteral("campo ") + name;
    });
    QCOMPARE(text, QStringLiteral("El circuito no ha confirmado estos datos:\n"
                                  "\ncampo 120: sin respuesta"
                                  "\ncampo 144: rechazado"
                                  "\nOperadora 4, APN: respuesta distinta"
                                  "\ncampo 180: valor no válido"
                                  "\ncampo 143: no enviado"
                                  "\n\nLos datos sin respuesta, no enviados o con respuesta "
                                  "distinta siguen en "
                                  "rojo: pulse «Programar» para intentarlo de nuevo."));
    // Stopped by the history: trying again cannot help until it can be written.
    const QString stopped = programmingtexts::unconfirmedReport(
        {{"143", ItemResult::NotSent}}, {},
        QStringLiteral("No se puede anotar en el historial de programación; no se programa nada "
                       "más hasta poder anotarlo: el disco está lleno"));
    QVERIFY2(stopped.contains(QStringLiteral("el disco está lleno")), qPrintable(stopped));
    QVERIFY2(stopped.contains(QStringLiteral("cuando el historial se pueda escribir")),
             qPrintable(stopped));
    // NotSent earns the invitation to try again in the report above; with a reason passed as third
    // argument that ending has to give way to the other one.
    QVERIFY(!stopped.contains(QStringLiteral("para intentarlo de nuevo")));
}

QTEST_GUILESS_MAIN(TestProgrammingTexts)
#include "tst_programmingtexts.moc"
