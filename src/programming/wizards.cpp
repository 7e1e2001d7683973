#include "wizards.h"

#include "moduleconfig.h"

namespace {

constexpr int ServerOption = 130;
constexpr int ServerAddress = 131;
constexpr int Account = 132;
constexpr int AppPolling = 133;
constexpr int CraOption = 140;
constexpr int CraAddress = 141;
constexpr int Subscriber = 142;
constexpr int CraPolling = 143;
constexpr int CraType = ModuleConfig::CraTypeTag;

} // namespace

Wizard::Wizard(const std::vector<WizardStep> &steps, ModuleConfig &config, QObject *parent)
    : QObject(parent), m_config(config), m_steps(steps)
{
}

void Wizard::setPage(int page)
{
    m_page = page;
    emit pageChanged(page);
}

void Wizard::open()
{
    setPage(0);
    emit opened();
}

void Wizard::close()
{
    setPage(WizardClosed);
}

void Wizard::step(WizardButton button)
{
    if (!isOpen())
        return;
    const WizardStep *row = findWizardStep(m_steps, m_page, button);
    if (!row)
        return;
    // The page changes first: a step that moves the focus needs its page showing.
    if (row->next != WizardClosed)
        setPage(row->next);
    apply(row->effect);
    if (row->next == WizardClosed)
        close();
}

// APP-server wizard

AppWizard::AppWizard(ModuleConfig &config, QObject *parent)
    : Wizard(appWizardSteps(), config, parent)
{
}

void AppWizard::BAjudaAPPClick()
{
    m_backup = {m_config.index(ServerOption), m_config.text(ServerAddress), m_config.text(Account),
                m_config.text(AppPolling)};
    open();
}

void AppWizard::BSortirAjudaAppClick()
{
    // Values and selection only: a field that turned red meanwhile stays red.
    setServer(m_backup.serverOption, m_backup.serverAddress, m_backup.account,
              m_backup.pollingTime);
    close();
}

void AppWizard::setServer(int option, const QString &address, const QString &account,
                          const QString &pollingTime)
{
    m_config.setIndex(ServerOption, option);
    m_config.setText(ServerAddress, address);
    m_config.setText(Account, account);
    m_config.setText(AppPolling, pollingTime);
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
        m_answers = {};
        emit entryStarted();
        break;
    case WizardEffect::CopyAppAnswers:
        // Whole, past the main fields' typing limits: their checks are for the user.
        setServer(2, m_answers.address, m_answers.account, m_answers.pollingTime);
        break;
    case WizardEffect::MarkAppGroup:
        for (int tag : {ServerOption, ServerAddress, Account, AppPolling})
            m_config.mark(tag);
        break;
    default:
        break;
    }
}

// CRA wizard

CraWizard::CraWizard(ModuleConfig &config, QObject *parent)
    : Wizard(craWizardSteps(), config, parent)
{
}

void CraWizard::BAjudaCraClick()
{
    m_backup = {m_config.index(CraOption), m_config.index(CraType), m_config.text(CraAddress),
                m_config.text(Subscriber), m_config.text(CraPolling)};
    open();
}

void CraWizard::BSortirAjudaCraClick()
{
    m_config.setIndex(CraOption, m_backup.craOption);
    // Putting a type back is a selection like any other: the type's rule may mark it.
    m_config.setIndex(CraType, m_backup.craType);
    setCraTexts(m_backup.craAddress, m_backup.subscriber, m_backup.pollingTime);
    close();
}

void CraWizard::setCraTexts(const QString &address, const QString &subscriber,
                            const QString &pollingTime)
{
    m_config.setText(CraAddress, address);
    m_config.setText(Subscriber, subscriber);
    m_config.setText(CraPolling, pollingTime);
}

void CraWizard::apply(WizardEffect effect)
{
    switch (effect) {
    case WizardEffect::NoCra:
        m_config.setIndex(CraOption, 0);
        m_config.setIndex(CraType, -1);
        setCraTexts({}, {}, {});
        break;
    case WizardEffect::ClearCraFields:
        m_config.setIndex(CraType, -1);
        setCraTexts({}, {}, {});
        break;
    case WizardEffect::StartCraEntry:
        m_answers.type = 1;
        m_answers.address.clear();
        m_answers.subscriber.clear();
        m_answers.pollingTime.clear();
        emit entryStarted();
        break;
    case WizardEffect::CopyCraAnswers:
        m_config.setIndex(CraOption, 2);
        m_config.setIndex(CraType, m_answers.type);
        setCraTexts(m_answers.address, m_answers.subscriber, m_answers.pollingTime);
        break;
    case WizardEffect::CopyCraType:
        m_config.setIndex(CraOption, 1);
        m_config.setIndex(CraType, m_answers.typeOnly);
        break;
    case WizardEffect::MarkCraGroup:
        for (int tag : {CraOption, CraType, CraAddress, Subscriber, CraPolling})
            m_config.mark(tag);
        break;
    default:
        break;
    }
}
