#pragma once

#include "linkstate.h"
#include "passitem.h"
#include "requestsender.h"
#include "sessionactivity.h"

#include <QString>

#include <functional>

class ModuleConfig;
class WriteSequencer;

// Asks the module for all its parameters and puts each reported value into the
// parameter of its tag. A parameter that receives a value becomes clean and
// enabled, whatever it was: the read-back also brings back a refused one.
class ParameterReadBack {
public:
    using TextSink = std::function<void(const QString &)>;

    ParameterReadBack(LinkState &state, RequestSender &sender, SessionActivity &activity,
                      ModuleConfig &config)
        : m_state(state), m_sender(sender), m_activity(activity), m_config(config)
    {
    }

    // What is under way, and the GPRS port as read.
    std::function<void(ProgressNote, int)> showProgress;
    TextSink showGprsPort;

    // A write pass under way ends first, so the supervisor is back when the read ends.
    void setWriteSequencer(WriteSequencer *writer) { m_writer = writer; }
    void start();
    void Llegir_pantalla();

private:
    LinkState &m_state;
    RequestSender &m_sender;
    SessionActivity &m_activity;
    ModuleConfig &m_config;
    WriteSequencer *m_writer = nullptr;
};
