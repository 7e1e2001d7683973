#include "wizards.h"

#include "parameterfields.h"
#include "radiogroup.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>

namespace {

// Selects an item the way the program does: no selection or change event. The
// text part follows too, even if the user had typed something else into it.
void selectOption(QComboBox *list, int index)
{
    list->setCurrentIndex(index);
    if (list->isEditable())
        list->setEditText(index >= 0 ? list->itemText(index) : QString());
}

} // namespace

Wizard::Wizard(const std::vector<WizardStep> &steps, QWidget *panel, QStackedWidget *pages)
    : m_steps(steps), m_panel(panel), m_pages(pages)
{
    showPanel = [](QWidget *p) {
        p->show();
        p->raise();
    };
}

int Wizard::page() const
{
    return isOpen() ? m_pages->currentIndex() : WizardClosed;
}

bool Wizard::isOpen() const
{
    return !m_panel->isHidden();
}

void Wizard::open()
{
    m_pages->setCurrentIndex(0);
    showPanel(m_panel);
}

void Wizard::close()
{
    m_panel->hide();
}

void Wizard::step(WizardButton button)
{
    const WizardStep *row = findWizardStep(m_steps, m_pages->currentIndex(), button);
    if (!row)
        return;
    // The page changes first: a step that moves the focus needs its page showing.
    if (row->next != WizardClosed)
        m_pages->setCurrentIndex(row->next);
    apply(row->effect);
    if (row->next == WizardClosed)
        close();
}

// APP-server wizard

AppWizard::AppWizard(const AppWizardWidgets &widgets)
    : Wizard(appWizardSteps(), widgets.PAjudaAPP, widgets.PCAJudaAPP), m_w(widgets)
{
}

void AppWizard::BAjudaAPPClick()
{
    m_backup = {m_w.CBIPServidor->currentIndex(), m_w.EIPServidor->text(), m_w.ECompte->text(),
                m_w.ETempsPolling->text()};
    open();
}

void AppWizard::BSortirAjudaAppClick()
{
    // Texts and selection only: a field that turned red meanwhile stays red.
    setServer(m_backup.serverOption, m_backup.serverAddress, m_backup.account,
              m_backup.pollingTime);
    close();
}

void AppWizard::setServer(int option, const QString &address, const QString &account,
                          const QString &pollingTime)
{
    selectOption(m_w.CBIPServidor, option);
    m_w.EIPServidor->setText(address);
    m_w.ECompte->setText(account);
    m_w.ETempsPolling->setText(pollingTime);
}

void AppWizard::apply(WizardEffect effect)
{
    switch (effect) {
    case WizardEffect::ServerInTexecom:
        setServer(1, {}, {}, {});
        break;
    case WizardEffect::NoServer:
        setServer(0, {}, {}, {});
        break;
    case WizardEffect::StartAppEntry:
        m_w.EAjudaIPServidor->clear();
        m_w.EAjudaCompte->clear();
        m_w.EAjudaTempsPolling->clear();
        m_w.EAjudaIPServidor->setFocus(Qt::OtherFocusReason);
        break;
    case WizardEffect::CopyAppAnswers:
        // Whole, past the main fields' typing limits: their checks are for the user.
        setServer(2, m_w.EAjudaIPServidor->text(), m_w.EAjudaCompte->text(),
                  m_w.EAjudaTempsPolling->text());
        break;
    case WizardEffect::MarkAppGroup:
        for (QWidget *field :
             {static_cast<QWidget *>(m_w.CBIPServidor), static_cast<QWidget *>(m_w.EIPServidor),
              static_cast<QWidget *>(m_w.ECompte), static_cast<QWidget *>(m_w.ETempsPolling)})
            FieldState::mark(field);
        break;
    default:
        break;
    }
}

// CRA wizard

CraWizard::CraWizard(const CraWizardWidgets &widgets)
    : Wizard(craWizardSteps(), widgets.PAjudaCra, widgets.PCAjudaCra), m_w(widgets)
{
}

void CraWizard::BAjudaCraClick()
{
    m_backup = {m_w.CBIPCRA->currentIndex(), m_w.RGProtocol->itemIndex(), m_w.EIPCra->text(),
                m_w.EAbonat->text(), m_w.ETempsXec->text()};
    open();
}

void CraWizard::BSortirAjudaCraClick()
{
    selectOption(m_w.CBIPCRA, m_backup.craOption);
    // Putting a type back is a selection like any other: the click rule may mark it.
    m_w.RGProtocol->setItemIndex(m_backup.craType);
    setCraTexts(m_backup.craAddress, m_backup.subscriber, m_backup.pollingTime);
    close();
}

void CraWizard::setCraTexts(const QString &address, const QString &subscriber,
                            const QString &pollingTime)
{
    m_w.EIPCra->setText(address);
    m_w.EAbonat->setText(subscriber);
    m_w.ETempsXec->setText(pollingTime);
}

void CraWizard::apply(WizardEffect effect)
{
    switch (effect) {
    case WizardEffect::NoCra:
        selectOption(m_w.CBIPCRA, 0);
        m_w.RGProtocol->setItemIndex(-1);
        setCraTexts({}, {}, {});
        break;
    case WizardEffect::ClearCraFields:
        m_w.RGProtocol->setItemIndex(-1);
        setCraTexts({}, {}, {});
        break;
    case WizardEffect::StartCraEntry:
        m_w.RGAjudaProtocol->setItemIndex(1);
        m_w.EAjudaIPCra->clear();
        m_w.EAjudaAbonat->clear();
        m_w.EAjudaTempsXec->clear();
        m_w.RGAjudaProtocol->button(1)->setFocus(Qt::OtherFocusReason);
        break;
    case WizardEffect::CopyCraAnswers:
        selectOption(m_w.CBIPCRA, 2);
        m_w.RGProtocol->setItemIndex(m_w.RGAjudaProtocol->itemIndex());
        setCraTexts(m_w.EAjudaIPCra->text(), m_w.EAjudaAbonat->text(), m_w.EAjudaTempsXec->text());
        break;
    case WizardEffect::CopyCraType:
        selectOption(m_w.CBIPCRA, 1);
        m_w.RGProtocol->setItemIndex(m_w.RGAjudaProtocol1->itemIndex());
        break;
    case WizardEffect::MarkCraGroup:
        for (QWidget *field :
             {static_cast<QWidget *>(m_w.CBIPCRA), static_cast<QWidget *>(m_w.RGProtocol),
              static_cast<QWidget *>(m_w.EIPCra), static_cast<QWidget *>(m_w.EAbonat),
              static_cast<QWidget *>(m_w.ETempsXec)})
            FieldState::mark(field);
        break;
    default:
        break;
    }
}
