#pragma once

#include <QValidator>

class QLineEdit;

// What a box may hold: one line, and no more than a limit typed by the user.
//
// The limit applies to typing only: a text the program puts there (a read-back, a
// wizard's answer) is shown whole, and a box holding such a text can still be
// shortened. QLineEdit::setMaxLength would cut the program's text too.
//
// One line always: a value goes to the module as one request ended by CR, so a line
// break in it would end the request early and send the rest as a command of its
// own. Pasted or dropped text keeps its first line, with blanks and tabs trimmed at
// either end; a control character typed does nothing; a text the program sets keeps
// its first line as well. (A plain QLineEdit keeps CR and LF on paste.)
class TypingLimit : public QValidator {
    Q_OBJECT
public:
    TypingLimit(int limit, QLineEdit *edit);

    int limit() const { return m_limit; }
    State validate(QString &input, int &pos) const override;

    // `inserted` made one line: its first line that holds anything, trimmed, with
    // any control character left inside it turned into a blank.
    static QString firstLine(const QString &inserted);
    static bool hasControl(const QString &text);

private:
    int m_limit;
    QString m_shown; // the text as last accepted or set
};

void setTypingLimit(QLineEdit *edit, int limit);
// The box's typing limit, or 32767 (QLineEdit's own default) when it has none.
int typingLimit(const QLineEdit *edit);
