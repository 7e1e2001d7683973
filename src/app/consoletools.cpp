#include "consoletools.h"

#include "linkselector.h"
#include "settingsstore.h"
#include "traceview.h"
#include "userfolders.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QToolButton>

namespace {

// Windows' error texts end in a full stop; the message puts its own after them.
QString withoutFullStop(QString why)
{
    // Strips any run of trailing stops and spaces, so "Acceso denegado. " becomes "Acceso
    // denegado" and the message ends in a single stop. A text of nothing else becomes empty.
    while (why.endsWith(u'.') || why.endsWith(u' '))
        why.chop(1);
    return why;
}

} // namespace

const QString ConsoleTools::LogFailedText =
    QStringLiteral("No se puede escribir el registro en %1: %2. El registro se ha detenido.");

// These strings are the names under which values are stored. Changing one makes the value saved
// under the old name unreachable, and the default is used in its place.
const char ConsoleTools::LineLimitKey[] = "Lineas de la traza";
const char ConsoleTools::LogFileKey[] = "Archivo de registro";
const char ConsoleTools::LogSizeKey[] = "Tamano maximo del registro (MB)";
const char ConsoleTools::LogKeepKey[] = "Copias del registro";
const char ConsoleTools::ModuleHistoryKey[] = "Historial ArdeloTex";
const char ConsoleTools::GsmHistoryKey[] = "Historial GSM";

ConsoleTools::ConsoleTools(const Widgets &widgets, LinkSelector &session, QObject *parent)
    : QObject(parent), m_w(widgets), m_settings(openSettingsStore()),
      m_moduleHistory(m_settings->value(QLatin1String(ModuleHistoryKey)).toStringList(),
                      QStringLiteral("sp+")),
      m_gsmHistory(m_settings->value(QLatin1String(GsmHistoryKey)).toStringList()),
      m_find(new QAction(QStringLiteral("Buscar…"), this)),
      m_save(new QAction(QStringLiteral("Guardar traza…"), this)),
      m_log(new QAction(QStringLiteral("Registrar en archivo"), this)),
      m_clear(new QAction(QStringLiteral("Borrar"), this))
{
    setObjectName(QStringLiteral("ConsoleTools"));
    const int lineLimit =
        m_settings->value(QLatin1String(LineLimitKey), TraceView::DefaultLineLimit).toInt();
    m_w.trace->setLineLimit(lineLimit);
    // The event log beside it grows with every event the module reports: it keeps
    // the same number of lines, so that a console left open all day stays its size.
    if (m_w.eventLog)
        m_w.eventLog->setLineLimit(qMax(1, lineLimit));

    QWidget *window = m_w.window;
    pickLogFile = [window] {
        return QFileDialog::getSaveFileName(
            window, QStringLiteral("Registrar en archivo"),
            documentsFolder() + QStringLiteral("/ardelo-trafico.log"),
            QStringLiteral("Registro (*.log);;Todos los archivos (*)"), nullptr,
            // The log goes on at the end of a file that is there already.
            QFileDialog::DontConfirmOverwrite);
    };
    pickTraceFile = [window] {
        return QFileDialog::getSaveFileName(
            window, QStringLiteral("Guardar traza"),
            documentsFolder() + QStringLiteral("/ardelo-traza-")
                + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))
                + QStringLiteral(".log"),
            QStringLiteral("Registro (*.log);;Todos los archivos (*)"));
    };

    // Ctrl+F and Ctrl+S are the window's, acting while the console page shows.
    m_find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    m_save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    for (QAction *action : {m_find, m_save}) {
        action->setShortcutContext(Qt::WindowShortcut);
        window->addAction(action);
    }
    connect(m_find, &QAction::triggered, this, [this] {
        if (pageShows())
            m_w.trace->openFind();
    });
    connect(m_save, &QAction::triggered, this, [this] {
        if (!pageShows())
            return;
        const QString path = pickTraceFile ? pickTraceFile() : QString();
        QString error;
        if (!path.isEmpty() && !saveTrace(path, &error) && showWarning)
            showWarning(QStringLiteral("No se puede guardar la traza en %1: %2.").arg(path, error));
    });
    m_log->setCheckable(true);
    connect(m_log, &QAction::toggled, this, &ConsoleTools::setLogging);
    connect(m_clear, &QAction::triggered, this, [this] { m_w.clearButton->click(); });

    m_w.trace->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_w.trace, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(m_w.trace);
        QAction *copy = menu.addAction(QStringLiteral("Copiar"), m_w.trace, &LineView::copy);
        copy->setShortcut(QKeySequence::Copy);
        copy->setEnabled(m_w.trace->hasSelection());
        QAction *all =
            menu.addAction(QStringLiteral("Seleccionar todo"), m_w.trace, &LineView::selectAll);
        all->setShortcut(QKeySequence::SelectAll);
        menu.addSeparator();
        menu.addActions({m_find, m_save, m_log});
        menu.addSeparator();
        menu.addAction(m_clear);
        menu.exec(m_w.trace->mapToGlobal(at));
    });

    m_w.logButton->setCheckable(true);
    m_w.logButton->setToolTip(QStringLiteral("Registrar en archivo"));
    connect(m_w.logButton, &QToolButton::clicked, m_log, &QAction::setChecked);

    // What the log records: the trace's lines, every request, every TCP line.
    connect(m_w.trace, &TraceView::recorded, &m_traceLog, &TraceLog::add);
    connect(&session, &LinkSelector::requestSent, this, [this](const QString &request, bool tcp) {
        m_traceLog.add({QDateTime::currentMSecsSinceEpoch(),
                        tcp ? TraceRecord::Direction::TcpOut : TraceRecord::Direction::SerialOut,
                        request});
    });
    connect(&session, &LinkSelector::tcpLineReceived, this, [this](const QString &line) {
        m_traceLog.add({QDateTime::currentMSecsSinceEpoch(), TraceRecord::Direction::TcpIn, line});
    });
    connect(&m_traceLog, &TraceLog::failed, this, [this](const QString &path, const QString &why) {
        m_log->setChecked(false);
        if (showWarning)
            showWarning(LogFailedText.arg(QDir::toNativeSeparators(path), withoutFullStop(why)));
    });

    m_w.moduleBox->installEventFilter(this);
    m_w.gsmBox->installEventFilter(this);
    connect(m_w.moduleSend, &QPushButton::clicked, this,
            [this] { remember(m_moduleHistory, ModuleHistoryKey, m_w.moduleBox->text()); });
    connect(m_w.gsmSend, &QPushButton::clicked, this,
            [this] { remember(m_gsmHistory, GsmHistoryKey, m_w.gsmBox->text()); });
}

// Defined here, where QSettings is a complete type: the header only forward-declares it, and the
// unique_ptr needs the full type to delete it.
ConsoleTools::~ConsoleTools() = default;

// Reached through the action's toggled signal, and re-entered when a start fails. If the user
// cancels the file dialog, setChecked(false) calls this again with false, which stops the log and
// shows the state; the outer call then shows it once more. Turning on a log that already runs
// changes nothing.
void ConsoleTools::setLogging(bool on)
{
    if (on && !m_traceLog.isRunning()) {
        QString path = m_settings->value(QLatin1String(LogFileKey)).toString();
        if (path.isEmpty()) {
            path = pickLogFile ? pickLogFile() : QString();
            if (!path.isEmpty())
                m_settings->setValue(QLatin1String(LogFileKey), path);
        }
        // The limit is stored in megabytes and defaults to 50, which is 52428800 bytes. It is held
        // in 64 bits because 2048 MB would already overflow an int in the multiplication below.
        const qint64 megabytes = m_settings->value(QLatin1String(LogSizeKey), 50).toLongLong();
        const int keep =
            m_settings->value(QLatin1String(LogKeepKey), TraceLog::DefaultKeep).toInt();
        QString error;
        if (path.isEmpty()) {
            m_log->setChecked(false); // the user cancelled
        } else if (!m_traceLog.start(path, megabytes * 1024 * 1024, keep, &error)) {
            m_log->setChecked(false);
            if (showWarning)
                showWarning(
                    LogFailedText.arg(QDir::toNativeSeparators(path), withoutFullStop(error)));
        }
    } else if (!on) {
        m_traceLog.stop();
    }
    showLogState();
}

void ConsoleTools::showLogState()
{
    const bool on = m_traceLog.isRunning();
    // Without the blocker, setChecked would emit toggled and call setLogging again. The button
    // needs none, since only its clicked signal is connected.
    QSignalBlocker quiet(m_log);
    m_log->setChecked(on);
    m_w.logButton->setChecked(on);
}

bool ConsoleTools::saveTrace(const QString &path, QString *error) const
{
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed save leaves
    // an earlier file of that name intact. Write errors are remembered, which is why the writes
    // below go unchecked and commit is tested.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    for (const TraceRecord &record : m_w.trace->records()) {
        QByteArray line = logLine(record).toUtf8();
        line += '\n';
        file.write(line);
    }
    // The saved trace is for its owner alone, as the log is.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool ConsoleTools::pageShows() const
{
    if (!m_w.page || !m_w.page->isVisible() || !m_w.page->parentWidget())
        return false;
    // The page raised last is the one on top.
    const QObjectList order = m_w.page->parentWidget()->children();
    const qsizetype mine = order.indexOf(m_w.page);
    // Raising a widget moves it to the end of its parent's children. With the order A, console, B,
    // a visible B covers the console and a visible A does not. A page with another parent has
    // index -1 and never counts as above.
    for (QWidget *other : m_w.pages)
        if (other != m_w.page && other->isVisible() && order.indexOf(other) > mine)
            return false;
    return true;
}

void ConsoleTools::remember(CommandHistory &history, const char *key, const QString &text)
{
    history.add(text);
    // The whole list is stored after each send, so the history does not depend on an orderly exit.
    m_settings->setValue(QLatin1String(key), history.entries());
}

bool ConsoleTools::eventFilter(QObject *watched, QEvent *event)
{
    // The event type is tested first because the cast to QKeyEvent below is valid only for key
    // events.
    if (event->type() != QEvent::KeyPress || (watched != m_w.moduleBox && watched != m_w.gsmBox))
        return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return QObject::eventFilter(watched, event);
    auto *box = static_cast<QLineEdit *>(watched);
    CommandHistory &history = box == m_w.moduleBox ? m_moduleHistory : m_gsmHistory;
    const std::optional<QString> shown =
        key == Qt::Key_Up ? history.up(box->text()) : history.down();
    if (shown)
        box->setText(*shown);
    // Up and Down are consumed even when the history has nothing to show; in that case the box
    // keeps its text.
    return true;
}
