#include "principal.h"

#include "fonts.h"
#include "icons.h"
#include "intervaltimer.h"
#include "radiogroup.h"
#include "widgetfactory.h"

#include <QAction>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSerialPort>
#include <QShowEvent>
#include <QTextEdit>
#include <QToolButton>

using namespace std::chrono_literals;

TFPrincipal::TFPrincipal(QWidget *parent)
    : QMainWindow(parent),
      ComPort(new QSerialPort(this)),
      TimerCircuit(new IntervalTimer(1000ms, true, this)),
      TimerGravar(new IntervalTimer(100ms, false, this)),
      TimerTCP(new IntervalTimer(3000ms, false, this))
{
    setObjectName(QStringLiteral("FPrincipal"));
    // Fixed size, minimise and close only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(defaultTitle());
    setWindowIcon(appIcon(QStringLiteral("programa")));
    // Every control inherits this unless it sets its own.
    setFont(toolkitFont(Face::Tahoma, 8));

    ComPort->setObjectName(QStringLiteral("ComPort"));
    ComPort->setPortName(QStringLiteral("COM1"));
    ComPort->setBaudRate(QSerialPort::Baud115200);
    ComPort->setDataBits(QSerialPort::Data8);
    ComPort->setParity(QSerialPort::NoParity);
    ComPort->setStopBits(QSerialPort::OneStop);
    ComPort->setFlowControl(QSerialPort::NoFlowControl);
    TimerCircuit->setObjectName(QStringLiteral("TimerCircuit"));
    TimerGravar->setObjectName(QStringLiteral("TimerGravar"));
    TimerTCP->setObjectName(QStringLiteral("TimerTCP"));

    m_ui.ClientArea = new QWidget(this);
    m_ui.ClientArea->setObjectName(QStringLiteral("ClientArea"));
    m_ui.ClientArea->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(m_ui.ClientArea);

    // Creation order is stacking order: later controls lie above earlier ones.
    buildProgrammingArea();
    buildButtonColumn();
    buildPages();
    buildStatusBar();
    buildFloatingPanels();
    buildMenu();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrders();
    connectWindowCommands();

    // Start-up: no session, hints in place, then the disconnected state.
    m_link.SessionOpen = false;
    m_link.DeviceLinked = false;
    InicialitzaHint();
    Esborra_Camps();
}

TFPrincipal::~TFPrincipal() = default;

QString TFPrincipal::defaultTitle()
{
    return QStringLiteral("Módulo de comunicación GPRS para TEXECOM PREMIER");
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
    chain({u.CBBaudrate, u.EPort, u.EPasSMS,
           u.CCBPort,
           u.CBIPCRA, u.RGProtocol->button(0), u.RGProtocol->button(1), u.EIPCra, u.EAbonat,
           u.ETempsXec, u.BAjudaCra,
           u.CBIPServidor, u.EIPServidor, u.ECompte, u.ETempsPolling, u.BAjudaAPP,
           u.BBGravar, u.BBLlegir,
           u.EIPRemot, u.EPortRemot, u.BBConectarRemot, u.BInfoSMS,
           u.BBLlegirEstat, u.BBUSB, u.BBInfo});
}
