#pragma once

// The traffic the console benchmarks feed: one round of what a module says with
// every report switched on, each line ended by CR.

#include <QByteArray>

// One round of what the module says, as the simulated module says it: reports
// switched on, the status rotation with its events, a version reply, a read-back,
// modem answers and Uart reports.
inline QByteArray moduleRound()
{
    const char *lines[] = {
        "+inff:#1Telemod#2TM-900#3TM900R11A04#4356000000000017#58934070000000000017#6Movistar#",
        "+infv:#15#27#32B4F#41A3C#5192.0.2.45",
        "+infc:#1B4#25#31#40#51#60#",
        "+inft:Polling CRA enviado",
        "u>RX central: polling",
        "u>TX central: ACK",
        "+ver:ArdeloTex GPRS Ver 2.07:SIM",
        "+inff:#1Telemod#2TM-900#3TM900R11A04#4356000000000017#58934070000000000017#6Movistar#",
        "+infv:#15#26#32B4F#41A3C#5192.0.2.45",
        "+infc:#1B2#25#30#41#50#61#",
        "+inft:Conectado con CRA",
        "g>+CSQ: 25,0",
        "g>OK",
        "g>Telemod TM-900",
        "g>OK",
        "g>+CREG: 0,1",
        "g>OK",
        "+100:7",
        "+120:10001",
        "+130:2",
        "+131:192.0.2.10/5000",
        "+132:123456",
        "+133:10",
        "+140:2",
        "+141:198.51.100.20/9000",
        "+142:1234",
        "+143:30",
        "+144:1",
        "+180:1234",
        "+1xx:ok",
        "u>RX central: evento 1/3",
        "+inft:Transmision a CRA correcta",
        "+tst:ok",
        "u>Test UART correcto",
    };
    // BENCH_CRLF ends the lines in CR LF, for comparing with a terminal that splits
    // lines only on LF.
    const QByteArray end = qEnvironmentVariableIsSet("BENCH_CRLF") ? "\r\n" : "\r";
    QByteArray round;
    // BENCH_LINE=N: instead, status reports of N characters each (the event text
    // padded), the flood of a module whose panel never stops reporting: the same
    // bytes a second in fewer, longer lines.
    if (const int length = qEnvironmentVariableIntValue("BENCH_LINE"); length > 12) {
        for (int i = 0; i < 32; ++i) {
            QByteArray line = "+inft:Evento " + QByteArray::number(100 + i) + " zona ";
            while (line.size() < length)
                line += char('a' + line.size() % 26);
            round += line.left(length) + end;
        }
        return round;
    }
    for (const char *line : lines)
        round += QByteArray(line) + end;
    return round;
}
