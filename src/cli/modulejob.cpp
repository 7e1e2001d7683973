#include "modulejob.h"

#include "journalrecorder.h"
#include "moduleconfig.h"
#include "modulelink.h"
#include "programmingsession.h"
#include "protocol.h"
#include "remoteconnection.h"
#include "serialside.h"
#include "serialtransport.h"
#include "tcptransport.h"

#include <QDateTime>
#include <QSerialPort>

namespace {

// Why a port could not be opened, in our own words.
QString openFailureText(const Transport &port)
{
    switch (port.openFailure()) {
    case Transport::OpenFailure::Busy:
        return port.holder().isEmpty()
                   ? QStringLiteral("el puerto está en uso por otro programa")
                   : QStringLiteral("el puerto está en uso por otro programa (%1)")
                         .arg(port.holder());
    case Transport::OpenFailure::NotPermitted:
        return QStringLiteral("sin permiso para abrir el puerto (añada su usuario al grupo "
                              "del puerto, o instale la regla udev)");
    case Transport::OpenFailure::Gone:
        return QStringLiteral("el puerto no existe o se ha desconectado");
    case Transport::OpenFailure::NoResources:
        return QStringLiteral("este equipo no puede abrir otro puerto (sin descriptores de "
                              "archivo o sin memoria): pruebe con menos --jobs");
    case Transport::OpenFailure::None:
    case Transport::OpenFailure::Other:
        break;
    }
    return QStringLiteral("no se puede abrir el puerto");
}

// Why a connection could not be made (`attempt`) or failed once open, in our own
// words by kind; the system's text, often in English, only as a detail in brackets.
QString connectionFailureText(const RemoteConnection &connection, bool attempt)
{
    using F = Transport::NetFailure;
    QString text;
    bool detail = false;
    switch (connection.failure()) {
    case F::Refused:
        text = QStringLiteral("el módulo no acepta la conexión: nadie escucha en ese puerto");
        break;
    case F::NotFound:
        text = QStringLiteral("no se encuentra el servidor: compruebe la dirección");
        break;
    case F::TimedOut:
        text = QStringLiteral("la conexión no se ha hecho a tiempo");
        break;
    case F::Unreachable:
        text = QStringLiteral("la red no llega al módulo");
        detail = true;
        break;
    case F::ClosedByPeer:
        text = QStringLiteral("el módulo ha cerrado la conexión");
        break;
    case F::NoResources:
        text = QStringLiteral("este equipo no puede abrir otra conexión (sin descriptores "
                              "de archivo o sin memoria): pruebe con menos --jobs");
        detail = true;
        break;
    case F::None:
    case F::Other:
        text = attempt ? QStringLiteral("no se puede conectar con el módulo")
                       : QStringLiteral("la conexión con el módulo ha fallado");
        detail = true;
        break;
    }
    if (detail && !connection.errorText().isEmpty())
        text += QStringLiteral(" (%1)").arg(connection.errorText());
    return text;
}

QString differencesText(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 diferencia")
                      : QStringLiteral("%1 diferencias").arg(count);
}

// Items named in a module's outcome; the others are counted.
constexpr int MaxNamedItems = 5;

} // namespace

ModuleJob::ModuleJob(const Options &options, QObject *parent)
    : QObject(parent), m_options(options),
      // The module's one way to it: a TCP module has no serial port, and a serial one
      // no connection; neither has a port list or settings.
      m_internet(options.tcpHost.isEmpty() ? nullptr
                                           : std::make_unique<RemoteConnection>(
                                               new TcpTransport, SessionClock::system())),
      m_serial(m_internet
                   ? nullptr
                   : std::make_unique<SerialSide>(new SerialTransport, SessionClock::system())),
      m_link(std::make_unique<ModuleLink>(m_internet ? static_cast<LinkSide *>(m_internet.get())
                                                     : m_serial.get(),
                                          SessionClock::system())),
      m_programming(std::make_unique<ProgrammingSession>(*m_link)),
      m_watchdog(SessionClock::system().createTimer(this)),
      m_imeiWait(SessionClock::system().createTimer(this)), m_result(startingResult(options))
{
    if (options.mode == Mode::Write && options.journal) {
        m_recorder = std::make_unique<JournalRecorder>(*options.journal, *m_programming,
                                                       JournalRecorder::Span::Run,
                                                       QStringLiteral("ardelo-cli"));
        m_recorder->setOptional(options.journalOptional);
        connect(m_recorder.get(), &JournalRecorder::failed, this, [this] {
            // Nothing more goes out unrecorded: the item under way ends, the pass
            // with it, and the module ends as an interrupted one. The run says why,
            // once, from the journal itself.
            if (!m_options.journalOptional && !m_interruptCode)
                m_interruptCode = LinkFailed;
        });
    }
}

// What is known before anything is opened. notStarted() builds on it too, so a module that never
// ran is named in the same way as one that did. With rows keyed by IMEI the line is still unknown
// here, and findRow() fills it in.
ModuleJob::Result ModuleJob::startingResult(const Options &options)
{
    Result result;
    const bool tcp = !options.tcpHost.isEmpty();
    result.port = tcp ? options.tcpHost + u':' + QString::number(options.tcpPort) : options.port;
    result.module.transport =
        tcp ? ModuleIdentity::Transport::Tcp : ModuleIdentity::Transport::Serial;
    result.module.place = result.port;
    if (options.row)
        result.rowLine = options.row->line;
    return result;
}

// Needs no job object and so no session: a long queue can be reported as stopped without opening
// anything.
ModuleJob::Result ModuleJob::notStarted(const Options &options, int code)
{
    Result result = startingResult(options);
    result.code = code;
    result.status = QStringLiteral("not_started");
    result.outcome = QStringLiteral("no iniciado");
    return result;
}

// Out of line for the parts' types; the recorder goes before the programming it
// records, and the programming before the link it uses.
ModuleJob::~ModuleJob()
{
    m_recorder.reset();
}

// The steps in which silence counts against the module. While a row is awaited m_imeiWait sets the
// limit instead, so a reply must not set the watchdog going again.
bool ModuleJob::awaitsReplies() const
{
    return m_step != Step::WaitingForRow && m_step != Step::Ended;
}

void ModuleJob::start()
{
    ModuleLink &link = *m_link;
    ProgrammingSession &programming = *m_programming;
    connect(m_imeiWait, &ClockTimer::timeout, this, [this] {
        finish(LinkFailed, "no_imei",
               QStringLiteral("el módulo no ha dado su IMEI en %1 s")
                   .arg(m_options.timeoutMs / 1000.0));
    });
    connect(m_watchdog, &ClockTimer::timeout, this, [this] {
        // A reply came meanwhile: the wait starts again from it.
        const qint64 left = m_allowedMs - m_quietFor.elapsed();
        if (left > 0) {
            m_watchdog->start(int(left), true);
            return;
        }
        // The port open or the connection made, and not a word: a silent module,
        // not one that cannot be reached.
        const QString seconds = QString::number(m_options.timeoutMs / 1000.0);
        if (m_step == Step::Linking && m_connected)
            finish(LinkFailed, "silent",
                   QStringLiteral("el módulo acepta la conexión pero no responde en %1 s")
                       .arg(seconds));
        else if (m_step == Step::Linking)
            finish(LinkFailed, m_serial && m_serial->port().isOpen() ? "silent" : "unreachable",
                   QStringLiteral("sin respuesta del módulo en %1 s").arg(seconds));
        else
            finish(LinkFailed, "stopped_answering",
                   QStringLiteral("el módulo ha dejado de responder"));
    });
    // Only a reply to what is under way shows the module is still doing it: a
    // module that goes on reporting its status but answers nothing is silent.
    connect(&programming, &ProgrammingSession::replyTaken, this, [this] {
        // Noted, not re-armed: with a thousand modules linked, restarting a timer
        // for every reply was much of the program's work.
        if (awaitsReplies() && m_step != Step::Linking) {
            if (m_watchdog->isActive() && m_allowedMs == m_options.timeoutMs)
                m_quietFor.restart();
            else
                watch(m_options.timeoutMs);
        }
    });
    // A read that heard nothing for its whole deadline.
    connect(&link, &ModuleLink::readTimedOut, this, [this] {
        if (m_step != Step::Ended)
            finish(LinkFailed, "stopped_answering",
                   QStringLiteral("el módulo ha dejado de responder"));
    });
    connect(&programming, &ProgrammingSession::identified, this, [this](const QString &imei) {
        if (m_step == Step::Ended)
            return;
        m_result.module.imei = imei;
        emit identified(imei);
        if (m_step == Step::WaitingForRow)
            findRow();
    });
    connect(&programming, &ProgrammingSession::itemEnded, this, [this](const PassItem &item) {
        if (m_step == Step::Ended)
            return;
        emit itemWritten(item);
    });
    connect(&programming, &ProgrammingSession::passFinished, this, [this](const WritePass &pass) {
        if (m_step != Step::WritingParameters && m_step != Step::WritingGrid)
            return;
        takePass(pass);
        if (m_endingPass)
            return; // finish() is under way
        if (m_interruptCode)
            finish(*m_interruptCode, "interrupted", QStringLiteral("interrumpido"));
        else if (m_step == Step::WritingParameters)
            writeGrid();
        else
            readAgain();
    });
    connect(&link, &ModuleLink::linked, this, [this](const QByteArray &versionTitle) {
        // The module has answered: what is left of linking is the supervisor's next
        // tick, which opens the session; that wait is not the module's to keep.
        if (m_step == Step::Linking)
            watch(m_options.timeoutMs + LinkSupervisor::NormalInterval);
        if (m_step == Step::Ended || !m_result.module.version.isEmpty())
            return;
        m_result.module.version = QString::fromLatin1(versionTitle);
        emit linked(m_result.module.version);
    });
    connect(&link, &ModuleLink::sessionOpened, this, [this] {
        // The programming session has just started the read-back.
        if (m_step == Step::Linking)
            setStep(Step::ReadingBack, QStringLiteral("leyendo la programación"));
    });
    connect(&link.activity(), &SessionActivity::kindChanged, this, [this] {
        // As it is now: what another slot started meanwhile is not over.
        if (m_link->activity().kind() == SessionActivity::Kind::Idle)
            activityEnded();
    });
    // The module gone once linked: its silence, a pulled cable, a refused write.
    const auto lost = [this] {
        if (m_step != Step::Linking)
            finish(LinkFailed, "lost", QStringLiteral("se ha perdido la conexión con el módulo"));
    };
    connect(&link, &ModuleLink::sessionClosed, this, lost);
    connect(&link, &ModuleLink::dropped, this, lost);
    if (m_serial) {
        connect(m_serial.get(), &LinkSide::failed, this, [this] {
            if (m_step != Step::Ended)
                m_link->drop(ModuleLink::EndReason::SerialPortFailed);
        });
    } else {
        connect(m_internet.get(), &RemoteConnection::connected, this, [this] {
            m_connected = true;
            m_link->supervise(ModuleLink::NewWayTick, ModuleLink::Greeting::Send);
        });
        // A TCP connection refused or dropped says why.
        connect(m_internet.get(), &RemoteConnection::attemptFailed, this,
                [this] { connectionFailed(true); });
        connect(m_internet.get(), &RemoteConnection::lost, this,
                [this] { connectionFailed(false); });
        connect(m_internet.get(), &LinkSide::failed, this, [this] {
            if (m_step == Step::Ended)
                return; // the goodbye's failure changes nothing
            m_internet->close();
            m_link->drop(ModuleLink::EndReason::TcpWriteFailed);
            // Nothing more goes out on a connection that is gone.
            m_link->end();
        });
    }

    if (m_options.mode == Mode::Write && m_options.needsRow() && !m_options.row
        && m_options.rowsByImei.isEmpty()) {
        // Keyed by port and matched before the start: this module has no line. It is
        // not touched at all.
        finish(Differs, "no_row", QStringLiteral("sin línea en %1").arg(m_options.valuesFile));
        return;
    }
    emit progress(QStringLiteral("enlazando"));
    watch(m_options.timeoutMs);
    if (m_internet) {
        if (!m_internet->connectTo(m_options.tcpHost, QString::number(m_options.tcpPort)))
            connectionFailed(true);
        return;
    }
    const Transport &port = m_serial->port();
    if (!m_serial->open(m_options.port)) {
        finish(LinkFailed,
               port.openFailure() == Transport::OpenFailure::NoResources ? "local_error"
                                                                         : "unreachable",
               openFailureText(port));
        return;
    }
    m_link->supervise(ModuleLink::FirstTick, ModuleLink::Greeting::Send);
}

void ModuleJob::connectionFailed(bool attempt)
{
    finish(LinkFailed,
           m_internet->failure() == Transport::NetFailure::NoResources ? "local_error"
           : attempt                                                   ? "unreachable"
                                                                       : "lost",
           connectionFailureText(*m_internet, attempt));
}

void ModuleJob::endConversation()
{
    // Failures ignored: this module is done with.
    if (m_serial) {
        Transport &port = m_serial->port();
        if (port.isOpen()) {
            m_serial->write(protocol::statusReportsOff());
            port.flush();
        }
        port.close();
    }
    if (m_internet) {
        if (m_internet->isOpen()) {
            m_internet->write(protocol::statusReportsOff());
            m_internet->finish();
        }
        m_internet->close();
    }
    m_link->end();
}

// Clock and allowance are set together with the timer, because the timeout handler subtracts one
// from the other to find what is left.
void ModuleJob::watch(int allowedMs)
{
    m_allowedMs = allowedMs;
    m_quietFor.start();
    m_watchdog->start(allowedMs, true);
}

// Gives each step entered here a full allowance of its own. WaitingForRow and Ended are set
// directly instead, as the watchdog must not run in them.
void ModuleJob::setStep(Step step, const QString &text)
{
    m_step = step;
    watch(m_options.timeoutMs);
    emit progress(text);
}

// Moves a reading job on when the session falls idle. Idle says that the activity is over, not
// that it succeeded, so each step first asks whether the read is complete.
void ModuleJob::activityEnded()
{
    ModuleConfig &config = m_programming->config();
    // Reading and writing take the operator list in every case; a comparison takes it only when
    // the file has operators to compare.
    const bool needList = m_options.mode != Mode::Diff || m_options.profile.operators.has_value();
    switch (m_step) {
    case Step::ReadingBack:
    case Step::CheckingParameters:
        if (!config.readBackComplete()) {
            finish(LinkFailed, "read_incomplete",
                   QStringLiteral("la lectura de la programación no ha terminado"));
            return;
        }
        if (needList) {
            // The step changes before the list is asked for, so that the next idle is judged as
            // the end of the list and not as that of the read-back again.
            setStep(m_step == Step::ReadingBack ? Step::ReadingList : Step::CheckingList,
                    QStringLiteral("leyendo la lista de operadoras"));
            m_programming->readOperators();
            return;
        }
        m_step == Step::ReadingBack ? afterReading() : check();
        return;
    case Step::ReadingList:
    case Step::CheckingList:
        if (!config.operators().listRead()) {
            finish(LinkFailed, "read_incomplete",
                   QStringLiteral("no se ha podido leer la lista de operadoras"));
            return;
        }
        m_step == Step::ReadingList ? afterReading() : check();
        return;
    case Step::WritingParameters: // a pass ends through passFinished
    case Step::WritingGrid:
    case Step::Linking:
    case Step::WaitingForRow:
    case Step::Ended:
        return;
    }
}

void ModuleJob::afterReading()
{
    emit read();
    // A journal failure during the read leaves its code to be found here, before anything is sent.
    // A listener of read() may also have interrupted the job: it has then ended, the call below
    // does nothing, and the return keeps the job from going on.
    if (m_interruptCode) {
        finish(*m_interruptCode, "interrupted", QStringLiteral("interrumpido"));
        return;
    }
    ModuleConfig &config = m_programming->config();
    switch (m_options.mode) {
    case Mode::Read: {
        ConfigProfile profile = configfile::fromConfig(config, m_options.withPasswords);
        profile.module = ConfigProfile::ModuleInfo{m_result.module.version, m_result.module.imei,
                                                   QDateTime::currentDateTime()};
        QString error;
        // A file that cannot be saved ends with the same code as a difference, and with the
        // error's own text as the outcome.
        if (!configfile::save(m_options.readPath, profile, &error))
            finish(Differs, "file_error", error);
        else
            finish(Matches, "saved", QStringLiteral("guardado en %1").arg(m_options.readPath));
        return;
    }
    case Mode::Diff:
        m_result.differences = configfile::differences(config, m_options.profile);
        if (m_result.differences.isEmpty())
            finish(Matches, "matches", QStringLiteral("igual"));
        else
            finish(Differs, "differs", differencesText(m_result.differences.size()));
        return;
    case Mode::Write:
        // Without a values file the profile goes out as it is; a row matched by port adds its
        // values; otherwise the IMEI has to choose the row.
        if (!m_options.needsRow()) {
            write({});
        } else if (m_options.row) {
            write(m_options.row->values);
        } else {
            // Set before findRow(), so that an IMEI arriving later finds the job waiting. The
            // module owes no reply meanwhile, hence the stopped watchdog.
            m_step = Step::WaitingForRow;
            m_watchdog->stop();
            findRow();
        }
        return;
    }
}

// Called once after reading and again when an IMEI arrives. Without an IMEI it only starts the
// wait, and a repeated call does not lengthen a wait already running.
void ModuleJob::findRow()
{
    const QString &imei = m_result.module.imei;
    if (imei.isEmpty()) {
        // Only its own identity report is awaited, for as long as any reply would be.
        if (!m_imeiWait->isActive()) {
            emit progress(QStringLiteral("esperando el IMEI"));
            m_imeiWait->start(m_options.timeoutMs, true);
        }
        return;
    }
    // Left running, this timer would end the job with "no_imei" in the middle of the write.
    m_imeiWait->stop();
    const auto row = m_options.rowsByImei.constFind(imei);
    if (row == m_options.rowsByImei.constEnd()) {
        finish(Differs, "no_row", QStringLiteral("sin línea en %1").arg(m_options.valuesFile));
        return;
    }
    m_result.rowLine = row->line;
    // The row stays valid during the call: write() changes the profile in m_options, not the table
    // the row lives in.
    write(row->values);
}

void ModuleJob::write(const QMap<int, QVariant> &values)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        m_options.profile.parameters.insert(it.key(), it.value());
    m_result.counts[ItemResult::Refused] +=
        int(configfile::apply(m_programming->config(), m_options.profile).size());
    writeParameters();
}

void ModuleJob::interrupt(int code)
{
    if (m_step == Step::Ended)
        return;
    // While writing, the job lives on until the item under way ends, and passFinished then closes
    // it with this code. A second call in that time replaces the code. In the other steps the job
    // ends at once.
    m_interruptCode = code;
    if (m_step == Step::WritingParameters || m_step == Step::WritingGrid) {
        emit progress(QStringLiteral("interrumpido; terminando el dato en curso"));
        m_programming->stopAfterCurrentItem();
        return;
    }
    finish(code, "interrupted", QStringLiteral("interrumpido"));
}

void ModuleJob::writeParameters()
{
    const int items = m_programming->config().modifiedCount();
    // With nothing modified there is no pass and so no passFinished to lead on; the grid is taken
    // up directly.
    if (items == 0) {
        writeGrid();
        return;
    }
    // The step comes before the pass, since passFinished is ignored outside the two writing steps.
    setStep(Step::WritingParameters, items == 1
                                         ? QStringLiteral("programando 1 dato")
                                         : QStringLiteral("programando %1 datos").arg(items));
    m_programming->writeParameters();
}

void ModuleJob::writeGrid()
{
    const int cells = m_programming->config().operators().cellsToWrite();
    if (cells == 0 && m_result.items.isEmpty()) {
        // Nothing was sent: what was read is what is compared.
        check();
        return;
    }
    // Parameters went out but no cell has to: 3 parameters and 0 cells come here for a second
    // read, while 0 and 0 were compared above without one.
    if (cells == 0) {
        readAgain();
        return;
    }
    setStep(Step::WritingGrid,
            cells == 1 ? QStringLiteral("programando 1 celda de operadoras")
                       : QStringLiteral("programando %1 celdas de operadoras").arg(cells));
    m_programming->writeOperators();
}

void ModuleJob::readAgain()
{
    // This step and CheckingList follow the same path through activityEnded() as the first read,
    // but end in check() instead of afterReading().
    setStep(Step::CheckingParameters, QStringLiteral("comprobando"));
    // A new read of both: the module's values from now on, not what was written.
    ModuleConfig &config = m_programming->config();
    config.forgetModule();
    config.operators().clear();
    m_programming->readBack();
}

void ModuleJob::check()
{
    m_result.differences = configfile::differences(m_programming->config(), m_options.profile);
    if (m_result.differences.isEmpty() && m_result.counts.unconfirmed() == 0) {
        if (m_result.counts[ItemResult::Confirmed])
            finish(Matches, "programmed", QStringLiteral("programado"));
        else
            finish(Matches, "already_matched", QStringLiteral("ya coincidía"));
        return;
    }
    // What failed, by its field's caption: "Núm. cuenta rechazado, Operadora 2, APN sin
    // respuesta; 1 diferencia tras programar".
    QStringList failed;
    int named = 0;
    for (const PassItem &item : std::as_const(m_result.items)) {
        if (item.result == ItemResult::Confirmed)
            continue;
        if (named++ < MaxNamedItems)
            failed << QStringLiteral("%1 %2").arg(
                itemCaption(item.name).isEmpty() ? item.name : itemCaption(item.name),
                itemresult::words(item.result));
    }
    if (named > MaxNamedItems)
        failed.last() += QStringLiteral(" y %1 más").arg(named - MaxNamedItems);
    QStringList parts;
    if (!failed.isEmpty())
        parts << failed.join(QStringLiteral(", "));
    if (!m_result.differences.isEmpty())
        parts << differencesText(m_result.differences.size()) + QStringLiteral(" tras programar");
    if (parts.isEmpty())
        parts << QStringLiteral("incompleto");
    finish(Differs,
           m_result.counts[ItemResult::Refused] > 0 ? "refused"
           : m_result.counts.unconfirmed() > 0      ? "incomplete"
                                                    : "differs",
           parts.join(QStringLiteral("; ")));
}

void ModuleJob::takePass(const WritePass &pass)
{
    m_result.items += pass.items;
    m_result.counts += PassItem::counts(pass.items);
}

void ModuleJob::finish(int code, const char *status, const QString &outcome)
{
    if (m_step == Step::Ended)
        return;
    // A pass cut short: what it did so far is part of what the module was given, and
    // the item on the wire may be held by the module.
    if (m_step == Step::WritingParameters || m_step == Step::WritingGrid) {
        m_endingPass = true;
        m_programming->endPassUnderWay();
    }
    m_step = Step::Ended;
    m_watchdog->stop();
    m_imeiWait->stop();
    m_result.code = code;
    m_result.status = QLatin1StringView(status);
    m_result.outcome = outcome;
    // The opened session switched the module's reports on; nothing is sent after this.
    endConversation();
    // A journal that can no longer be written has said so already, once.
    if (m_recorder)
        m_recorder->finishRun(m_result.module, m_result.status, outcome, code, m_result.items);
    emit progress(outcome);
    emit finished();
}
