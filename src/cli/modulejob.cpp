#include "modulejob.h"

#include "modulesession.h"
#include "programmingsession.h"
#include "serialtransport.h"
#include "statusreport.h"

#include <QDateTime>
#include <QSerialPort>

ModuleJob::ModuleJob(const Options &options, QObject *parent)
    : QObject(parent), m_options(options), m_session(std::make_unique<ModuleSession>()),
      m_programming(std::make_unique<ProgrammingSession>(*m_session))
{
    m_result.port = options.tcpHost.isEmpty()
                        ? options.port
                        : options.tcpHost + u':' + QString::number(options.tcpPort);
    m_watchdog.setSingleShot(true);
    m_watchdog.setInterval(options.timeoutMs);
    m_imeiWait.setSingleShot(true);
    m_imeiWait.setInterval(options.timeoutMs);
}

// Out of line for the parts' types; the programming goes before the session it uses.
ModuleJob::~ModuleJob() = default;

void ModuleJob::start()
{
    ModuleSession &session = *m_session;
    // The identity report, which the opened session switches on, carries the IMEI.
    session.consumers().Llegir_Inf = [this] {
        for (const StatusEffect &effect : parseStatusReport(m_session->state().ReplyLine))
            if (effect.target == StatusTarget::Identity && effect.number == 4)
                m_result.imei = effect.text;
        if (m_imeiWait.isActive() && !m_result.imei.isEmpty()) {
            m_imeiWait.stop();
            holdWhenIdentified();
        }
    };
    connect(&m_imeiWait, &QTimer::timeout, this, [this] {
        finish(LinkFailed, QStringLiteral("el módulo no ha dado su IMEI en %1 s")
                               .arg(m_options.timeoutMs / 1000.0));
    });
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        if (m_step == Step::Linking)
            finish(LinkFailed, QStringLiteral("sin respuesta del módulo en %1 s")
                                   .arg(m_options.timeoutMs / 1000.0));
        else
            finish(LinkFailed, QStringLiteral("el módulo ha dejado de responder"));
    });
    // Any line the module sends proves it is there; while linking only its version
    // reply counts.
    connect(&session, &ModuleSession::traceLine, this, [this] {
        if (m_step != Step::Linking && m_step != Step::Done)
            m_watchdog.start();
    });
    connect(&session, &ModuleSession::linked, this, [this](const QByteArray &versionTitle) {
        m_result.version = QString::fromLatin1(versionTitle);
    });
    connect(&session, &ModuleSession::sessionOpened, this, [this] {
        // The programming session has just started the read-back.
        if (m_step == Step::Linking)
            setStep(Step::ReadingBack, QStringLiteral("leyendo la programación"));
    });
    connect(&session, &ModuleSession::activityChanged, this, [this](SessionActivity::Kind kind) {
        if (kind == SessionActivity::Kind::Idle)
            activityEnded();
    });
    connect(&session, &ModuleSession::linkChanged, this, [this](ModuleSession::Link link) {
        const bool gone =
            link == ModuleSession::Link::None || link == ModuleSession::Link::TcpSilent;
        if (gone && m_step != Step::Linking)
            finish(LinkFailed, QStringLiteral("se ha perdido la conexión con el módulo"));
    });
    // A TCP connection refused or dropped says why.
    connect(&session, &ModuleSession::messageRequested, this,
            [this](ModuleSession::MessageKind kind, const QString &text) {
                if (kind != ModuleSession::MessageKind::Information)
                    finish(LinkFailed,
                           QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
            });

    emit progress(QStringLiteral("enlazando"));
    if (!m_options.tcpHost.isEmpty()) {
        session.BBConectarRemotClick(m_options.tcpHost, QString::number(m_options.tcpPort));
        m_watchdog.start();
        return;
    }
    session.selectPort(m_options.port);
    session.openSavedPort();
    if (!session.serialPort().isOpen()) {
        finish(LinkFailed, QStringLiteral("no se puede abrir el puerto: %1")
                               .arg(session.serialPort().port().errorString()));
        return;
    }
    m_watchdog.start();
}

void ModuleJob::setStep(Step step, const QString &text)
{
    m_step = step;
    m_watchdog.start();
    emit progress(text);
}

void ModuleJob::activityEnded()
{
    ModuleConfig &config = *m_programming->config;
    const bool needList = m_options.mode != Mode::Diff || m_options.profile.operators.has_value();
    switch (m_step) {
    case Step::ReadingBack:
    case Step::CheckingParameters:
        if (!config.readBackComplete()) {
            finish(LinkFailed, QStringLiteral("la lectura de la programación no ha terminado"));
            return;
        }
        if (needList) {
            setStep(m_step == Step::ReadingBack ? Step::ReadingList : Step::CheckingList,
                    QStringLiteral("leyendo la lista de operadoras"));
            m_programming->operatorRead->BBLlegirOpClick();
            return;
        }
        m_step == Step::ReadingBack ? afterReading() : check();
        return;
    case Step::ReadingList:
    case Step::CheckingList:
        if (!config.operators().listRead()) {
            finish(LinkFailed, QStringLiteral("no se ha podido leer la lista de operadoras"));
            return;
        }
        m_step == Step::ReadingList ? afterReading() : check();
        return;
    case Step::WritingParameters:
    case Step::WritingGrid:
        passEnded();
        if (m_interrupted)
            finish(Interrupted, QStringLiteral("interrumpido"));
        else if (m_step == Step::WritingParameters)
            writeGrid();
        else
            readAgain();
        return;
    case Step::Linking:
    case Step::Held:
    case Step::Done:
        return;
    }
}

void ModuleJob::afterReading()
{
    ModuleConfig &config = *m_programming->config;
    switch (m_options.mode) {
    case Mode::Read: {
        ConfigProfile profile = configfile::fromConfig(config, m_options.withPasswords);
        profile.module = ConfigProfile::ModuleInfo{m_result.version, m_result.imei,
                                                   QDateTime::currentDateTime()};
        QString error;
        if (!configfile::save(m_options.readPath, profile, &error))
            finish(Differs, error);
        else
            finish(Matches, QStringLiteral("guardado en %1").arg(m_options.readPath));
        return;
    }
    case Mode::Diff:
        m_result.differences = configfile::differences(config, m_options.profile);
        if (m_result.differences.isEmpty())
            finish(Matches, QStringLiteral("igual"));
        else
            finish(Differs, QStringLiteral("%1 diferencias").arg(m_result.differences.size()));
        return;
    case Mode::Write:
        if (m_options.holdBeforeWriting) {
            m_step = Step::Held;
            m_watchdog.stop();
            if (m_result.imei.isEmpty()) {
                emit progress(QStringLiteral("esperando el IMEI"));
                m_imeiWait.start();
                return;
            }
            holdWhenIdentified();
            return;
        }
        proceed({});
        return;
    }
}

void ModuleJob::holdWhenIdentified()
{
    emit progress(QStringLiteral("leído; esperando a los demás módulos"));
    emit held();
}

void ModuleJob::proceed(const QMap<int, QVariant> &values)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        m_options.profile.parameters.insert(it.key(), it.value());
    m_result.refused += int(configfile::apply(*m_programming->config, m_options.profile).size());
    writeParameters();
}

void ModuleJob::interrupt()
{
    m_interrupted = true;
    if (m_step == Step::WritingParameters || m_step == Step::WritingGrid) {
        emit progress(QStringLiteral("interrumpido; terminando el dato en curso"));
        m_programming->sequencer->stopAfterCurrentItem();
        return;
    }
    finish(Interrupted, QStringLiteral("interrumpido"));
}

void ModuleJob::abandon(int code, const QString &outcome)
{
    finish(code, outcome);
}

void ModuleJob::writeParameters()
{
    m_passItems = m_programming->config->modifiedCount();
    if (m_passItems == 0) {
        writeGrid();
        return;
    }
    setStep(Step::WritingParameters, QStringLiteral("programando %1 datos").arg(m_passItems));
    m_programming->sequencer->BBGravarClick();
}

void ModuleJob::writeGrid()
{
    m_passItems = m_programming->config->operators().cellsToWrite();
    if (m_passItems == 0 && m_result.written + m_result.refused + m_result.unanswered == 0) {
        // Nothing was sent: what was read is what is compared.
        check();
        return;
    }
    if (m_passItems == 0) {
        readAgain();
        return;
    }
    setStep(Step::WritingGrid,
            QStringLiteral("programando %1 celdas de operadoras").arg(m_passItems));
    OperatorGridStage::BBGravarOPClick(*m_programming->sequencer);
}

void ModuleJob::readAgain()
{
    setStep(Step::CheckingParameters, QStringLiteral("comprobando"));
    // A new read of both: the module's values from now on, not what was written.
    ModuleConfig &config = *m_programming->config;
    config.forgetModule();
    config.operators().clear();
    m_programming->readBack->BBLlegirClick();
}

void ModuleJob::passEnded()
{
    const QList<UnconfirmedItem> &left = m_programming->sequencer->unconfirmed();
    for (const UnconfirmedItem &item : left) {
        if (item.outcome == ItemOutcome::Rejected)
            ++m_result.refused;
        else
            ++m_result.unanswered;
    }
    m_result.written += qMax(0, m_passItems - int(left.size()));
    m_passItems = 0;
}

void ModuleJob::check()
{
    m_result.differences = configfile::differences(*m_programming->config, m_options.profile);
    if (m_result.differences.isEmpty() && m_result.refused == 0 && m_result.unanswered == 0) {
        finish(Matches, m_result.written ? QStringLiteral("programado") : QStringLiteral("igual"));
        return;
    }
    finish(Differs,
           m_result.differences.isEmpty()
               ? QStringLiteral("incompleto")
               : QStringLiteral("%1 diferencias tras programar").arg(m_result.differences.size()));
}

void ModuleJob::finish(int code, const QString &outcome)
{
    if (m_step == Step::Done)
        return;
    m_step = Step::Done;
    m_watchdog.stop();
    m_imeiWait.stop();
    m_result.code = code;
    m_result.outcome = outcome;
    // The opened session switched the module's reports on.
    m_session->sayGoodbye();
    emit progress(outcome);
    emit finished();
}
