#include "principal.h"

#include "linktexts.h"

#include "draftkeeper.h"
#include "fonts.h"
#include "icons.h"
#include "programmingparts.h"
#include "settingsstore.h"

#include "portcombobox.h"
#include "radiogroup.h"
#include "statuspanels.h"
#include "widgetfactory.h"
#include <QGuiApplication>
#include <QSettings>

#include <QAction>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QTextEdit>
#include <QToolButton>

namespace {

void showHourglass(bool busy)
{
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
}

} // namespace

TFPrincipal::TFPrincipal(const StartOptions &options, QWidget *parent)
    : QMainWindow(parent),
      m_selector(options.linkSelector ? options.linkSelector
                                      : new LinkSelector(options.greetedPort, this))
{
    m_selector->setParent(this);
    setObjectName(QStringLiteral("FPrincipal"));
    // Fixed size, minimise and close only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(defaultTitle());
    setWindowIcon(appIcon(QStringLiteral("programa")));
    // Every control inherits this unless it sets its own.
    setFont(toolkitFont(Face::Tahoma, 8));

    showMessage = [this](QMessageBox::Icon icon, const QString &text) {
        auto *box =
            new QMessageBox(icon, windowTitle(),
                            QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                            QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    };

    m_ui.ClientArea = new QWidget(this);
    m_ui.ClientArea->setObjectName(QStringLiteral("ClientArea"));
    m_ui.ClientArea->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(m_ui.ClientArea);

    // The module's configuration exists before the fields and the grid that show it.
    m_programming = std::make_unique<ProgrammingParts>(m_selector->moduleLink());
    // Before the window binds its reset to the link: the keeper saves what is
    // marked before the fields are emptied.
    m_drafts = std::make_unique<DraftKeeper>(m_selector->moduleLink(), *m_programming,
                                             DraftStore(options.draftsFolder.isEmpty()
                                                            ? DraftStore::defaultFolder()
                                                            : options.draftsFolder));
    // Creation order is stacking order: later controls lie above earlier ones.
    buildProgrammingArea();
    buildButtonColumn();
    buildPages();
    buildStatusBar();
    buildFloatingPanels();
    buildMenu();
    buildDraftBar();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrders();
    nameControls();
    connectWindowCommands();

    // The link's busy flag is the hourglass here.
    connect(&m_selector->moduleLink().activity(), &SessionActivity::busyChanged, this,
            showHourglass);
    attachSession();
    attachStatusAndConsole();
    attachProgramming();
    // After the console: its "COM" handler runs first, then the panels are put back on top.
    attachOperatorList();
    attachWizards();
    attachDriverInstaller();
    FormCreate(options);
}

TFPrincipal::~TFPrincipal()
{
    FormDestroy();
    // The hourglass belongs to the application, not the window: take it down with us.
    if (m_selector->moduleLink().activity().busy())
        showHourglass(false);
}

void TFPrincipal::FormCreate(const StartOptions &options)
{
    setWindowTitle(defaultTitle());
    InicialitzaHint();
    Esborra_Camps();

    m_settings = openSettingsStore();
    m_selector->loadPortAtStartUp(m_settings.get());
    if (!options.port.isEmpty())
        m_selector->selectPort(options.port);

    m_ui.SBEstat->setPanelText(0, linktexts::NoLink);
    m_ui.SBEstat->setPanelText(1, QString());
    m_selector->openSavedPort();
}

void TFPrincipal::FormActivate()
{
    if (!m_firstActivation)
        return;
    m_firstActivation = false;
    BBLlegirEstatClick();
}

void TFPrincipal::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_selector->savePort();
    m_selector->sayGoodbye();
}

void TFPrincipal::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

QString TFPrincipal::defaultTitle()
{
    return QStringLiteral("Módulo de comunicación GPRS para TEXECOM PREMIER");
}

QString TFPrincipal::linkedTitle(const QByteArray &versionTitle)
{
    const int colon = versionTitle.indexOf(':');
    const QByteArray name = colon < 0 ? QByteArray() : versionTitle.left(colon);
    return QStringLiteral("Módulo de comunicación GPRS para TEXECOM        [")
           + QString::fromLatin1(name) + QStringLiteral(">]");
}

void TFPrincipal::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_centred || !isWindow())
        return;
    m_centred = true;
    if (const QScreen *s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TFPrincipal::bringToFront(QWidget *widget)
{
    widget->raise();
    // An open operator list or wizard stays over the pages: bringing a page forward
    // must not bury the panel the user is working in.
    if (widget->property(FloatingPanelProperty).toBool() || !widget->parentWidget())
        return;
    const auto siblings = widget->parentWidget()->children();
    // A page lying under another is still kept up to date, but not drawn: a status
    // report changing a value on the buried status screen would otherwise have the
    // page above it drawn again, at every report. The page in front is drawn whole
    // when it comes up.
    if (widget->property(PageProperty).toBool()) {
        for (QObject *sibling : siblings) {
            auto *page = qobject_cast<QWidget *>(sibling);
            if (page && page->property(PageProperty).toBool())
                page->setUpdatesEnabled(page == widget);
        }
    }
    for (QObject *sibling : siblings) {
        auto *panel = qobject_cast<QWidget *>(sibling);
        if (panel && panel->property(FloatingPanelProperty).toBool() && !panel->isHidden())
            panel->raise();
    }
}

void TFPrincipal::showInFront(QWidget *panel)
{
    panel->show();
    panel->raise();
}

void TFPrincipal::BBInfoClick()
{
    bringToFront(m_ui.REMemo);
}

void TFPrincipal::MIISortirClick()
{
    close();
}

void TFPrincipal::connectWindowCommands()
{
    connect(m_ui.BBInfo, &QToolButton::clicked, this, &TFPrincipal::BBInfoClick);
    connect(m_ui.MIInfo, &QAction::triggered, this, &TFPrincipal::BBInfoClick);
    connect(m_ui.MIISortir, &QAction::triggered, this, &TFPrincipal::MIISortirClick);
}

void TFPrincipal::setTabOrders()
{
    auto chain = [](std::initializer_list<QWidget *> widgets) {
        QWidget *previous = nullptr;
        for (QWidget *w : widgets) {
            if (previous)
                QWidget::setTabOrder(previous, w);
            previous = w;
        }
    };
    const PrincipalUi &u = m_ui;
    chain({u.EPort,
           u.EPasSMS,
           u.CCBPort,
           u.CBIPCRA,
           u.RGProtocol->button(0),
           u.RGProtocol->button(1),
           u.EIPCra,
           u.EAbonat,
           u.ETempsXec,
           u.BAjudaCra,
           u.CBIPServidor,
           u.EIPServidor,
           u.ECompte,
           u.ETempsPolling,
           u.BAjudaAPP,
           u.BBGravar,
           u.BBLlegir,
           u.EIPRemot,
           u.EPortRemot,
           u.BBConectarRemot,
           u.BInfoSMS,
           u.BBLlegirEstat,
           u.BBUSB,
           u.BBInfo});
}
