// Configuration files: what they hold, how a bad one is refused, and how a profile
// meets the configuration (apply, compare, take what is shown).
#include "configfile.h"
#include "moduleconfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <QTimeZone>
#include <sys/stat.h>

namespace {

// Takes the inside of the "parameters" object, without its braces, and puts it in an otherwise
// valid file, so that the fault under test is the only one parse() can meet.
QByteArray withParameters(const QByteArray &parameters)
{
    return R"({"format": "ardelo-config", "version": 1, "parameters": {)" + parameters + "}}";
}

// Takes the whole JSON value, unlike withParameters, so that a test can also pass something that
// is not a list.
QByteArray withOperators(const QByteArray &operators)
{
    return R"({"format": "ardelo-config", "version": 1, "operators": )" + operators + "}";
}

// A table of 16 empty rows with `row` put in at `at`.
QByteArray table(int rows, int at = -1, const QByteArray &row = {})
{
    QByteArrayList list;
    // Rows count from 0, so the default `at` of -1 matches none and the table stays empty
    // throughout.
    for (int r = 0; r < rows; ++r)
        list << (r == at ? row : QByteArray(R"(["", "", "", null])"));
    return '[' + list.join(", ") + ']';
}

// A configuration as after a read-back of `values` (and the operator table when
// `cells` is given: entry 1's operator and password).
void readBack(ModuleConfig &config, const QMap<int, QVariant> &values, bool withList = false)
{
    // The type of the value decides how it is stored: an int selects an item of a list, anything
    // else is set as text.
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.value().typeId() == QMetaType::Int)
            config.setIndex(it.key(), it.value().toInt());
        else
            config.setText(it.key(), it.value().toString());
        // The value is set first, then marked clean and held, so that later changes can be
        // compared with it: a parameter typed over and then put back counts as clean again.
        config.setClean(it.key());
        config.hold(it.key());
    }
    if (withList) {
        OperatorTableModel &grid = config.operators();
        // The grid is addressed by column, then row. Row 0 holds the headings, so the entries
        // start at row 1.
        for (int c = 0; c < OperatorColumns; ++c) {
            grid.setSnapshot(c, 0, QStringLiteral("h"));
            grid.setCell(c, 0, QStringLiteral("h"));
        }
        // Column 0 is the operator's name and column 3 its password. Snapshot and cell get the
        // same text, which leaves nothing to write.
        for (auto [c, text] : {std::pair{0, "Movistar"}, std::pair{3, "secreto"}}) {
            grid.setSnapshot(c, 1, QString::fromUtf8(text));
            grid.setCell(c, 1, QString::fromUtf8(text));
        }
    }
    config.setReadBackComplete();
}

} // namespace

// The messages are compared with the Spanish text the user sees, so a change of wording in
// configfile has to be made here too.
class TestConfigFile : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void badFilesAreRefusedNamingWhere_data();
    void badFilesAreRefusedNamingWhere();
    void valuesOverTcpAreAscii();
    void valuesTypedAsText_data();
    void valuesTypedAsText();
    void savedFileIsTheOwnersAndWhole();
    void takesWhatTheWindowShows();
    void applyingMarksWhatDiffersFromTheModule();
    void differencesAreListedWithoutChangingAnything();
};

void TestConfigFile::roundTrip()
{
    ConfigProfile profile;
    profile.module = ConfigProfile::ModuleInfo{
        QStringLiteral("ArdeloTex GPRS Ver 2.07"), QStringLiteral("356000000000017"),
        QDateTime(QDate(2026, 12, 16), QTime(9, 30, 5), QTimeZone(3600))};
    // Texts are held as strings and list items as ints. The types must survive the file as well as
    // the values, because the profiles are compared whole at the end.
    profile.parameters = {{120, QStringLiteral("10001")},
                          {131, QStringLiteral("192.0.2.10/5000")},
                          {142, QStringLiteral("Ñ\"\\x")},
                          {100, 7},
                          {130, 0},
                          {144, 1}};
    ConfigProfile::Operators cells;
    // An empty string and nullopt are different things in a cell: the first is written as "" and
    // means an empty cell, the second is written as null and means that the file says nothing
    // about it.
    cells[0] = {QStringLiteral("Movistar"), QStringLiteral("movistar.es"), QString(), std::nullopt};
    cells[15] = {std::nullopt, QStringLiteral("apn"), std::nullopt, QStringLiteral("p\"w")};
    profile.operators = cells;

    const QByteArray json = configfile::toJson(profile);
    // The profile holds only the tag and the value; the field name is added on writing.
    QVERIFY(json.contains(R"("120": {"field": "EPort", "value": "10001"})"));
    // The zone is given as 3600 seconds east of UTC, which is written as +01:00.
    QVERIFY(json.contains(R"("read": "2026-12-16T09:30:05+01:00")"));
    QVERIFY(json.contains(R"(["Movistar", "movistar.es", "", null])"));
    const configfile::Parsed parsed = configfile::parse(json);
    QVERIFY2(parsed.profile, qPrintable(parsed.error));
    QVERIFY(*parsed.profile == profile);

    // The least a file may hold.
    const configfile::Parsed bare =
        configfile::parse(R"({"format": "ardelo-config", "version": 1})");
    QVERIFY(bare.profile);
    // A part the file leaves out is no error: the parameters come back empty, and the table and
    // the module come back unset.
    QVERIFY(bare.profile->parameters.isEmpty());
    QVERIFY(!bare.profile->operators);
    QVERIFY(!bare.profile->module);

    // A module without its reading time (another tool's file) is written without
    // one, and reads back the same.
    const configfile::Parsed undated = configfile::parse(
        R"({"format": "ardelo-config", "version": 1, "module": {"imei": "356000000000017"}})");
    QVERIFY2(undated.profile, qPrintable(undated.error));
    const QByteArray rewritten = configfile::toJson(*undated.profile);
    QVERIFY(!rewritten.contains("\"read\""));
    const configfile::Parsed again = configfile::parse(rewritten);
    QVERIFY2(again.profile, qPrintable(again.error));
    // The second writing must equal the first, so nothing is lost or made up for the missing time
    // on the way.
    QCOMPARE(configfile::toJson(*again.profile), rewritten);
}

void TestConfigFile::badFilesAreRefusedNamingWhere_data()
{
    QTest::addColumn<QByteArray>("json");
    // A fragment that the message must contain, not the whole message; it starts with the place of
    // the fault where there is one.
    QTest::addColumn<QString>("error");

    QTest::newRow("syntax: the line of the fault")
        << QByteArray("{\n  \"format\": \"ardelo-config\",\n  \"version\": 1,\n}")
        << "El archivo no es JSON válido en la línea 4";
    QTest::newRow("not an object") << QByteArray("[]") << "no es un archivo de configuración";
    QTest::newRow("another format")
        << QByteArray(R"({"format": "otro", "version": 1})") << "format: no es";
    QTest::newRow("no format") << QByteArray(R"({"version": 1})") << "format: no es";
    QTest::newRow("a later version")
        << QByteArray(R"({"format": "ardelo-config", "version": 2})") << "version: versión";
    QTest::newRow("an unknown key")
        << QByteArray(R"({"format": "ardelo-config", "version": 1, "operadores": []})")
        << "operadores: clave desconocida";
    QTest::newRow("module date") << QByteArray(R"({"format": "ardelo-config", "version": 1,
        "module": {"read": "ayer"}})")
                                 << "module.read: se esperaba una fecha";
    QTest::newRow("unknown tag") << withParameters(R"("150": {"value": "1"})")
                                 << "parameters.150: parámetro desconocido";
    // Tags are matched as written. Read as a number, "0120" would be 120, and one file could then
    // name the same parameter twice.
    QTest::newRow("tag with a leading zero")
        << withParameters(R"("0120": {"value": "1"})") << "parameters.0120: parámetro desconocido";
    QTest::newRow("no value") << withParameters(R"("120": {"field": "EPort"})")
                              << "parameters.120: falta \"value\"";
    QTest::newRow("unknown entry key")
        << withParameters(R"("120": {"valor": "1"})") << "parameters.120.valor: clave desconocida";
    QTest::newRow("text as a number")
        << withParameters(R"("131": {"value": 5})") << "parameters.131.value: se esperaba un texto";
    QTest::newRow("text too long") << withParameters(R"("120": {"value": "100011"})")
                                   << "parameters.120.value: tiene 6 caracteres; como máximo 5";
    // One character more than the 64 allowed.
    QTest::newRow("address too long")
        << withParameters(R"("141": {"value": ")" + QByteArray(65, '1') + R"("})")
        << "parameters.141.value: tiene 65 caracteres; como máximo 64";
    // The raw literal leaves \r as a JSON escape, so the file itself is valid JSON and the value
    // holds a real carriage return.
    QTest::newRow("control character") << withParameters(R"("131": {"value": "1.2\r3"})")
                                       << "parameters.131.value: contiene un carácter de control";
    QTest::newRow("outside ISO-8859-1")
        << withParameters(R"("142": {"value": "12€"})") << "parameters.142.value: contiene «€»";
    // The character takes two UTF-16 units, and the message must quote both together, not half of
    // the pair.
    QTest::newRow("outside the BMP")
        << withParameters(R"("142": {"value": "1😀"})") << "parameters.142.value: contiene «😀»";
    QTest::newRow("item out of range") << withParameters(R"("130": {"value": 3})")
                                       << "parameters.130.value: no hay ninguna opción 3";
    QTest::newRow("negative item") << withParameters(R"("144": {"value": -1})")
                                   << "parameters.144.value: no hay ninguna opción -1";
    // A quoted number is refused in a file; turning text into an item is left to valueFromText,
    // for values that are typed.
    QTest::newRow("item as a text") << withParameters(R"("144": {"value": "1"})")
                                    << "parameters.144.value: se esperaba el número";
    QTest::newRow("item not whole") << withParameters(R"("100": {"value": 1.5})")
                                    << "parameters.100.value: se esperaba el número";
    QTest::newRow("table of 15 rows")
        << withOperators(table(15)) << "operators: la tabla de operadoras debe tener 16";
    QTest::newRow("table not a list") << withOperators("{}") << "operators: la tabla";
    // Places in the messages count from 0 for rows and columns alike, so operators[3] is the
    // fourth entry.
    QTest::newRow("row of 3") << withOperators(table(16, 3, R"(["a", "b", "c"])"))
                              << "operators[3]: se esperaban 4 valores";
    QTest::newRow("cell as a number") << withOperators(table(16, 3, R"(["a", "b", 5, null])"))
                                      << "operators[3][2]: se esperaba un texto o null";
    QTest::newRow("cell too long")
        << withOperators(table(16, 15, R"(["a", ")" + QByteArray(65, 'x') + R"(", "", null])"))
        << "operators[15][1]: tiene 65 caracteres";
    QTest::newRow("cell with a line break")
        << withOperators(table(16, 0, R"(["a\nb", "", "", null])"))
        << "operators[0][0]: contiene un carácter de control";
}

// Nothing of a bad file is taken: no profile, and a message that says where.
void TestConfigFile::badFilesAreRefusedNamingWhere()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    const configfile::Parsed parsed = configfile::parse(json);
    QVERIFY(!parsed.profile);
    QVERIFY2(parsed.error.contains(error), qPrintable(parsed.error));
}

void TestConfigFile::valuesOverTcpAreAscii()
{
    const QString value = QStringLiteral("Peña");
    // Without the last argument "ñ" passes, being part of ISO-8859-1. With it set to true the
    // value must also survive TCP, where anything outside ASCII turns into "?". The third argument
    // is the place named at the start of the message.
    QVERIFY(configfile::valueError(131, value, QStringLiteral("--set 131")).isEmpty());
    QCOMPARE(configfile::valueError(131, value, QStringLiteral("--set 131"), true),
             QStringLiteral("--set 131: contiene «ñ», que el módulo recibiría por TCP como «?»."));
    QVERIFY(!configfile::cellError(value, QStringLiteral("operators[0][1]"), true).isEmpty());
}

void TestConfigFile::valuesTypedAsText_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("a text stays a text") << 131 << "10.0.0.1/80" << QVariant("10.0.0.1/80");
    // The tag decides the type, not the look of the text: "10001" stays a string for 120, while
    // "7" becomes an int for 100.
    QTest::newRow("digits of a text stay a text") << 120 << "10001" << QVariant("10001");
    QTest::newRow("an item") << 130 << "2" << QVariant(2);
    QTest::newRow("the speed by its item") << 100 << "7" << QVariant(7);
    // An invalid QVariant stands for text that is no item number. Blanks are not trimmed away, so
    // " 1" gives the same result.
    QTest::newRow("not a number") << 140 << "dos" << QVariant();
    QTest::newRow("blanks around") << 144 << " 1" << QVariant();
}

void TestConfigFile::valuesTypedAsText()
{
    QFETCH(int, tag);
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    QCOMPARE(configfile::valueFromText(tag, text), value);
}

void TestConfigFile::savedFileIsTheOwnersAndWhole()
{
#ifdef Q_OS_WIN
    QSKIP("Windows keeps rights in ACLs; the profile folder is the owner's.");
#endif
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("modulo.ardelo.json"));
    ConfigProfile profile;
    profile.parameters = {{180, QStringLiteral("1234")}};
    QString error;
    QVERIFY2(configfile::save(path, profile, &error), qPrintable(error));
    // The word struct is needed because stat is also the name of the function called below.
    struct stat mode {};
    QCOMPARE(stat(QFile::encodeName(path).constData(), &mode), 0);
    // The mask keeps the permission bits: reading and writing for the owner and nothing for anyone
    // else, since a profile may hold passwords.
    QCOMPARE(mode.st_mode & 0777, 0600u);
    QCOMPARE(configfile::load(path).profile->parameters, profile.parameters);

    // A file that cannot be written leaves what was there, and says why.
    QVERIFY(!configfile::save(dir.filePath(QStringLiteral("no/such/folder/x.ardelo.json")), profile,
                              &error));
    QVERIFY2(error.startsWith(QStringLiteral("No se puede guardar")), qPrintable(error));

    // A bad file read from disk is named in its message.
    QFile bad(dir.filePath(QStringLiteral("malo.ardelo.json")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("{");
    bad.close();
    const configfile::Parsed parsed = configfile::load(bad.fileName());
    QVERIFY(!parsed.profile);
    // The message names the file without its folder.
    QVERIFY2(parsed.error.startsWith(QStringLiteral("malo.ardelo.json: El archivo no es JSON")),
             qPrintable(parsed.error));
    QVERIFY(configfile::load(dir.filePath(QStringLiteral("ninguno")))
                .error.startsWith(QStringLiteral("No se puede abrir")));
}

void TestConfigFile::takesWhatTheWindowShows()
{
    ModuleConfig config;
    readBack(config,
             {{120, QStringLiteral("10001")},
              {180, QStringLiteral("1234")},
              {131, QString()},
              {130, 2},
              {144, 0}},
             true);
    // A rejected parameter has no value to save, and 140, which was never set, has no item
    // selected; neither may appear in the profile.
    config.reject(142);
    config.setText(143, QStringLiteral("30")); // typed, not yet written
    config.mark(143);

    // False leaves the secrets out: the SMS code loses its whole entry, while an operator's
    // password becomes an unset cell in a table that is otherwise kept.
    const ConfigProfile plain = configfile::fromConfig(config, false);
    QVERIFY(!plain.parameters.contains(180)); // the SMS code is a password
    QVERIFY(!plain.parameters.contains(142)); // refused: it has no value
    QVERIFY(!plain.parameters.contains(140)); // no item selected
    // An empty text that was read is a value like any other and is saved, unlike a parameter that
    // has none.
    QCOMPARE(plain.parameters.value(131), QVariant(QString()));
    // The profile takes what the window shows, so the typed 30 is saved although the module has
    // not received it.
    QCOMPARE(plain.parameters.value(143), QVariant(QStringLiteral("30")));
    QCOMPARE(plain.parameters.value(130), QVariant(2));
    QVERIFY(plain.operators);
    // The profile's table has no heading row: its entry 0 is row 1 of the grid.
    QCOMPARE((*plain.operators)[0][0], std::optional<QString>(QStringLiteral("Movistar")));
    QCOMPARE((*plain.operators)[0][3], std::optional<QString>());
    // An entry that the module holds empty is saved as empty strings, not as null, so applying the
    // file elsewhere would empty it there too.
    QCOMPARE((*plain.operators)[5][1], std::optional<QString>(QString()));
    QVERIFY(!configfile::toJson(plain).contains("secreto"));
    QVERIFY(!configfile::toJson(plain).contains("1234"));

    const ConfigProfile full = configfile::fromConfig(config, true);
    QCOMPARE(full.parameters.value(180), QVariant(QStringLiteral("1234")));
    QCOMPARE((*full.operators)[0][3], std::optional<QString>(QStringLiteral("secreto")));

    // No complete list read: no table in the file.
    config.operators().clear();
    // Even with secrets allowed, the table is saved only when the grid holds a complete list; a
    // partial one would pass for the module's own.
    QVERIFY(!configfile::fromConfig(config, true).operators);
}

void TestConfigFile::applyingMarksWhatDiffersFromTheModule()
{
    ModuleConfig config;
    readBack(
        config,
        {{120, QStringLiteral("10001")}, {131, QStringLiteral("1.2.3.4/5")}, {130, 1}, {144, 1}},
        true);
    config.setText(131, QStringLiteral("typed")); // the user's change, undone by the file
    config.mark(131);
    config.reject(142);

    ConfigProfile profile;
    profile.parameters = {
        {120, QStringLiteral("10002")}, {131, QStringLiteral("1.2.3.4/5")}, {130, 1}, {144, 0},
        {142, QStringLiteral("1234")},  {133, QStringLiteral("10")}};
    ConfigProfile::Operators cells;
    cells[0][0] = QStringLiteral("Movistar"); // as the module holds it
    cells[0][1] = QStringLiteral("movistar.es");
    cells[1][2] = QString();
    profile.operators = cells;

    // The result lists the tags that could not be applied. The module has rejected 142, so it
    // keeps its state and stays without a value, while the rest of the profile is applied.
    QCOMPARE(configfile::apply(config, profile), QList<int>{142});
    QCOMPARE(config.text(120), QStringLiteral("10002"));
    QVERIFY(config.isModified(120));
    QCOMPARE(config.text(131), QStringLiteral("1.2.3.4/5"));
    // The file brings back the value held from the module, so the mark left by the typed text
    // goes: there is nothing to write.
    QCOMPARE(config.state(131), ModuleConfig::State::Clean);
    QCOMPARE(config.state(130), ModuleConfig::State::Clean);
    QCOMPARE(config.index(144), 0);
    QVERIFY(config.isModified(144));
    // 133 was not part of the read-back, so there is nothing to compare 10 with, and it is marked
    // to be written.
    QVERIFY(config.isModified(133)); // the module's value is not known
    QVERIFY(config.isRejected(142));
    QCOMPARE(config.text(142), QString());
    QVERIFY(!config.isModified(100)); // absent: left alone

    const OperatorTableModel &grid = config.operators();
    // Arguments are column, then row, the reverse of the profile's cells: cells[0][1], the first
    // entry's APN, is column 1 of row 1.
    QVERIFY(!grid.toWrite(0, 1));
    QVERIFY(grid.toWrite(1, 1));
    QCOMPARE(grid.cell(1, 1), QStringLiteral("movistar.es"));
    QVERIFY(!grid.toWrite(2, 2));                         // empty as the module's
    QCOMPARE(grid.cell(3, 1), QStringLiteral("secreto")); // null: left alone
}

void TestConfigFile::differencesAreListedWithoutChangingAnything()
{
    ModuleConfig config;
    readBack(config,
             {{120, QStringLiteral("10001")}, {180, QStringLiteral("1234")}, {140, 2}, {144, 1}},
             true);
    ConfigProfile profile;
    // 120 is the same on both sides and 144 is missing from the profile, so neither is listed
    // below.
    profile.parameters = {{120, QStringLiteral("10001")},
                          {180, QStringLiteral("9999")},
                          {140, 0},
                          {132, QStringLiteral("123456")}};
    ConfigProfile::Operators cells;
    cells[0][3] = QStringLiteral("otro");
    cells[0][0] = QStringLiteral("Movistar");
    cells[2][1] = QStringLiteral("apn");
    profile.operators = cells;

    const QList<configfile::Difference> found = configfile::differences(config, profile);
    // The order is not that of the tags: 180 comes ahead of 132 and 140, and the operator table
    // follows the parameters. Both sides of a password are masked, so the row tells that they
    // differ without showing how. 132 was never read, hence "(desconocido)". Captions count
    // entries from 1, so cells[2] is "Operadora 3".
    const QList<QStringList> expected{
        {"Password SMS", "****", "****"},
        {"Núm. cuenta", "(desconocido)", "123456"},
        {"CENTRAL RECEPTORA DE ALARMAS", "CRA programada en Ardelo", "No enviar a CRA"},
        {"Operadora 1, Password", "****", "****"},
        {"Operadora 3, APN", "", "apn"},
    };
    // Turned into lists of strings so that one comparison covers the captions, both values and the
    // order.
    QList<QStringList> got;
    for (const configfile::Difference &d : found)
        got << QStringList{d.caption, d.moduleValue, d.fileValue};
    QCOMPARE(got, expected);
    // Comparing changes nothing.
    QCOMPARE(config.index(140), 2);
    QVERIFY(!config.isModified(140));
    QCOMPARE(config.operators().cell(3, 1), QStringLiteral("secreto"));
}

QTEST_MAIN(TestConfigFile)
#include "tst_configfile.moc"
