/*
 * Plays the module on one connection: bytes come in through receive(), are assembled into commands
 * and answered as lines, which leave through the pacer. Parameters and operators live in a memory
 * that several instances may share, while settings, fault counters and report switches belong to
 * each instance. One timer drives the three kinds of periodic report. Faults act at different
 * stages: silence before a command is carried out, muting after it, and the echo faults only on
 * writes.
 */
#include "modulesim.h"

#include "modemanswers.h"

namespace {

const QString Refused = QStringLiteral("errprg");

// A value that is certainly not the one written: the last character moved on.
QString garbled(const QString &value)
{
    // An empty value has no last character to change, so it gets one.
    if (value.isEmpty())
        return QStringLiteral("X");
    QString text = value;
    const QChar last = text.back();
    // A digit stays a digit, so the wrong echo still looks plausible: "129" becomes "120". Other
    // endings become X, or Y if they were X.
    if (last >= u'0' && last <= u'9')
        text.back() = QChar(u'0' + (last.unicode() - u'0' + 1) % 10);
    else
        text.back() = last == u'X' ? u'Y' : u'X';
    return text;
}

} // namespace

// A module made this way has a memory of its own, shared with no other.
ModuleSim::ModuleSim(QObject *parent) : ModuleSim(std::make_shared<ModuleMemory>(), parent) {}

ModuleSim::ModuleSim(std::shared_ptr<ModuleMemory> memory, QObject *parent)
    : QObject(parent), m_memory(std::move(memory))
{
    connect(&m_pacer, &OutputPacer::write, this, &ModuleSim::output);
    // Only sets the interval; updateReportTimer() starts the timer once a kind of report is
    // wanted.
    m_reportTimer.setInterval(m_settings.reportPeriod);
    connect(&m_reportTimer, &QTimer::timeout, this, &ModuleSim::reportTick);
}

bool ModuleSim::isItemName(QStringView name)
{
    return ParameterStore::tagFromName(name) || OperatorTable::parseCellName(name);
}

void ModuleSim::receive(const QByteArray &bytes)
{
    for (const QByteArray &command : m_assembler.feed(bytes)) {
        emit requestReceived(command);
        // A silent module still consumes and announces the request but doesn't carry it out, so a
        // write is lost. A mute one does store it and merely withholds the answer.
        if (m_settings.silent)
            continue;
        const QStringList lines = answer(QString::fromLatin1(command));
        if (!m_settings.mute)
            sendLines(lines, m_settings.replyDelay);
    }
}

QStringList ModuleSim::answer(const QString &command)
{
    if (command.startsWith(u"sp+"))
        return moduleCommand(command.mid(3));
    if (command.startsWith(u"mv="))
        return modem(command.mid(3));
    return {};
}

QStringList ModuleSim::moduleCommand(const QString &word)
{
    // Tested before the fixed words, so anything with "=" counts as a write. The first "="
    // separates, and the value may contain more of them.
    const qsizetype equals = word.indexOf(u'=');
    if (equals >= 0)
        return itemWrite(word.left(equals), word.mid(equals + 1));
    if (word == u"ver")
        return {QStringLiteral("+ver:") + m_settings.versionText};
    if (word == u"1xx")
        return readBack();
    if (word == u"Axx")
        return operatorList();
    if (word == u"Sinf" || word == u"Ninf")
        return switchReports(word[0] == u'S');
    if (word == u"Sgsm" || word == u"Ngsm") {
        setGsmReportsOn(word[0] == u'S');
        return {};
    }
    if (word == u"Suar" || word == u"Nuar") {
        setUartReportsOn(word[0] == u'S');
        return {};
    }
    if (word == u"tst")
        return {QStringLiteral("+tst:ok"), QStringLiteral("u>Test UART correcto")};
    return {QStringLiteral("+err")};
}

QStringList ModuleSim::itemWrite(const QString &name, const QString &value)
{
    // Stays "errprg" if the name is refused or unknown, or if the memory rejects the value.
    QString echoed = Refused;
    if (!m_settings.refused.contains(name)) {
        if (const auto tag = ParameterStore::tagFromName(name)) {
            if (m_memory->parameters.write(*tag, value))
                echoed = value;
        } else if (const auto cell = OperatorTable::parseCellName(name)) {
            if (m_memory->operators.write(*cell, value))
                echoed = value;
        }
    }
    // Comes after the write, so the value is stored though no echo follows. With 3, the third
    // write brings the count to 0 and hangs up; after that the test for > 0 keeps it from firing
    // again. Refused writes count too.
    if (m_hangUpCountdown && *m_hangUpCountdown > 0 && --*m_hangUpCountdown == 0) {
        emit hangUp();
        return {};
    }
    // A dropped echo doesn't use up a garbled one: with one of each pending, the first write gets
    // no answer and the second a wrong one.
    if (m_dropEchoes > 0) {
        --m_dropEchoes;
        return {};
    }
    if (m_garbleEchoes > 0) {
        --m_garbleEchoes;
        // An error answer is garbled as well: "errprg" becomes "errprX".
        echoed = garbled(echoed);
    }
    return {u'+' + name + u':' + echoed};
}

QStringList ModuleSim::readBack() const
{
    QStringList lines;
    for (const int tag : ParameterStore::Tags)
        lines.append(QStringLiteral("+%1:%2").arg(tag).arg(m_memory->parameters.value(tag)));
    lines.append(QStringLiteral("+1xx:ok"));
    return lines;
}

QStringList ModuleSim::operatorList() const
{
    QStringList lines;
    for (int entry = 0; entry < OperatorTable::Entries; ++entry) {
        for (int column = 0; column < OperatorTable::Columns; ++column) {
            lines.append(u'+' + OperatorTable::cellName(column, entry) + u':'
                         + m_memory->operators.cell(column, entry));
        }
    }
    lines.append(QStringLiteral("+Axx:ok"));
    return lines;
}

QStringList ModuleSim::modem(const QString &text)
{
    QStringList lines;
    if (m_gsmOn)
        lines.append(QStringLiteral("g>") + text); // the modem's own echo
    lines += modemAnswer(text, m_reports.identity(), m_reports.coverage());
    return lines;
}

QStringList ModuleSim::switchReports(bool on)
{
    m_reportsOn = on;
    updateReportTimer();
    // With identityLate set, the identity report is held back from this first answer.
    return on ? m_reports.switchedOn(!m_settings.identityLate) : QStringList();
}

// The control command's way in. Unlike sp+Sinf it ignores mute and the reply delay, as reports are
// no answers.
void ModuleSim::setReportsOn(bool on)
{
    const QStringList first = switchReports(on);
    if (!m_settings.silent)
        sendLines(first, {});
}

void ModuleSim::setGsmReportsOn(bool on)
{
    m_gsmOn = on;
    updateReportTimer();
}

void ModuleSim::setUartReportsOn(bool on)
{
    m_uartOn = on;
    updateReportTimer();
}

void ModuleSim::updateReportTimer()
{
    const bool wanted = m_reportsOn || m_gsmOn || m_uartOn;
    // Starting a running timer would begin its interval anew, so switching on a second kind of
    // report must not delay the first.
    if (wanted && !m_reportTimer.isActive())
        m_reportTimer.start();
    else if (!wanted)
        m_reportTimer.stop();
}

void ModuleSim::reportTick()
{
    // The timer keeps running, but the status reports don't advance during the silence.
    if (m_settings.silent)
        return;
    QStringList lines;
    if (m_reportsOn)
        lines += m_reports.tick();
    if (m_gsmOn)
        lines.append(m_reports.gsmLine());
    if (m_uartOn)
        lines.append(m_reports.uartLine());
    sendLines(lines, {});
}

QByteArray ModuleSim::lineEnd() const
{
    return m_settings.crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\r");
}

void ModuleSim::sendLines(const QStringList &lines, std::chrono::milliseconds pauseBefore)
{
    for (const QString &line : lines) {
        const QByteArray text = line.toLatin1();
        emit lineQueued(text);
        const QByteArray bytes = text + lineEnd();
        if (m_settings.splitLines) {
            // The line end is part of what is split: "+err" with CR goes out as "+e", then "rr"
            // and the CR.
            const qsizetype half = bytes.size() / 2;
            m_pacer.send(bytes.left(half), pauseBefore);
            m_pacer.send(bytes.mid(half), SplitPause);
        } else {
            m_pacer.send(bytes, pauseBefore);
        }
        // The delay applies to the answer as a whole, so only its first line waits.
        pauseBefore = {};
    }
}

void ModuleSim::sendLongLine(int length)
{
    if (length <= 0)
        return;
    QByteArray line(length, '\0');
    // The '+' counts towards the length and the line end doesn't: length 5 gives "+1234".
    line[0] = '+';
    for (int i = 1; i < length; ++i)
        line[i] = char('0' + i % 10);
    m_pacer.send(line + lineEnd());
}

void ModuleSim::sendJunk(int length, bool endWithCr)
{
    QByteArray junk(qMax(length, 0), '\0');
    for (qsizetype i = 0; i < junk.size(); ++i) {
        int byte = m_rng.bounded(256);
        // The first byte is always 0 and the second has its high bit set. A random CR is replaced
        // by 0, so the junk can't end a line unless endWithCr asks for it.
        if (i == 1)
            byte = 0x80 + m_rng.bounded(0x80);
        else if (i == 0 || byte == '\r')
            byte = 0x00;
        junk[i] = char(byte);
    }
    if (endWithCr)
        junk.append('\r');
    if (!junk.isEmpty())
        m_pacer.send(junk);
}

void ModuleSim::setSettings(const SimSettings &settings)
{
    m_settings = settings;
    m_reportTimer.setInterval(m_settings.reportPeriod);
    // An empty IMEI means none was chosen and leaves the current identity alone.
    if (!m_settings.imei.isEmpty())
        m_reports.setImei(m_settings.imei);
}

void ModuleSim::setVersionText(const QString &text)
{
    m_settings.versionText = text;
}

void ModuleSim::setReportPeriod(std::chrono::milliseconds period)
{
    m_settings.reportPeriod = period;
    // The timer holds its own copy of the interval, so the stored setting alone would change
    // nothing.
    m_reportTimer.setInterval(period);
}

void ModuleSim::setSilent(bool on)
{
    m_settings.silent = on;
}

void ModuleSim::setSplitLines(bool on)
{
    m_settings.splitLines = on;
}

void ModuleSim::setReplyDelay(std::chrono::milliseconds delay)
{
    m_settings.replyDelay = delay;
}

void ModuleSim::setCrLf(bool on)
{
    m_settings.crlf = on;
}

void ModuleSim::refuse(const QString &itemName)
{
    m_settings.refused.insert(itemName);
}

void ModuleSim::accept(const QString &itemName)
{
    m_settings.refused.remove(itemName);
}

void ModuleSim::dropEchoes(int count)
{
    // Replaces what was left of an earlier count instead of adding to it; 0 cancels the fault.
    m_dropEchoes = qMax(count, 0);
}

void ModuleSim::garbleEchoes(int count)
{
    m_garbleEchoes = qMax(count, 0);
}

void ModuleSim::setRandomSeed(quint32 seed)
{
    // Reports and junk use separate generators. Both need the seed for a run to be repeatable.
    m_reports.setSeed(seed);
    m_rng.seed(seed);
}
