#pragma once

#include "passitem.h"
#include "progressnote.h"

#include <QObject>
#include <QString>

class ModuleConfig;
class ModuleLink;
class WriteSequencer;

// Asks the module for all its parameters and puts each reported value into the
// parameter of its tag. A parameter that receives a value becomes clean and
// enabled, whatever it was: the read-back also brings back a refused one.
class ParameterReadBack : public QObject {
    Q_OBJECT
public:
    ParameterReadBack(ModuleLink &session, ModuleConfig &config, QObject *parent = nullptr)
        : QObject(parent), m_link(session), m_config(config)
    {
    }

    // A write pass under way ends first, so the supervisor is back when the read ends.
    void setWriteSequencer(WriteSequencer *writer) { m_writer = writer; }
    void start();
    // One parameter line of the read-back.
    void Llegir_pantalla(const QString &line);

signals:
    void progressNoted(ProgressNote note, int count); // what is under way
    void gprsPortRead(const QString &port);

private:
    void completed();

    ModuleLink &m_link;
    ModuleConfig &m_config;
    WriteSequencer *m_writer = nullptr;
};
