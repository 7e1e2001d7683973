#pragma once

#include "moduleconfig.h"
#include "operatorlist.h"
#include "parameterstage.h"
#include "readback.h"
#include "writesequencer.h"

#include <QObject>

#include <functional>
#include <memory>

class ModuleSession;

// The module's programming over one module session: the configuration, the
// read-back, the write sequencer with its stages (the three parameter tables, then
// the operator grid in its own pass), and the operator list read, wired to the
// session's replies, its write timer and its transport losses. A session that opens
// reads the parameters at once. The window and the command line each make one;
// nothing here needs a widget.
struct ProgrammingSession {
    explicit ProgrammingSession(ModuleSession &session);
    ~ProgrammingSession();
    ProgrammingSession(const ProgrammingSession &) = delete;
    ProgrammingSession &operator=(const ProgrammingSession &) = delete;

    // Status bar panel 1 (what is under way), and the module's GPRS port when a
    // read-back or a write gives it.
    void setShowActivity(const std::function<void(const QString &)> &show);
    void setShowGprsPort(const std::function<void(const QString &)> &show);

    ModuleSession &session;
    std::unique_ptr<ModuleConfig> config = std::make_unique<ModuleConfig>();
    std::unique_ptr<ParameterReadBack> readBack;
    std::unique_ptr<WriteSequencer> sequencer;
    std::unique_ptr<ParameterStage> editStage;
    std::unique_ptr<ParameterStage> comboStage;
    std::unique_ptr<ParameterStage> radioStage;
    std::unique_ptr<OperatorGridStage> gridStage;
    std::unique_ptr<OperatorListRead> operatorRead;

private:
    // The connections' context: gone first, so no signal reaches a part being destroyed.
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
};
