#pragma once

#include <QValidator>

class QLineEdit;

// A limit on what the user can type into a box, and only on that: a text the
// program puts there (a read-back, a wizard's answer) is shown whole, and a box
// holding such a text can still be shortened. QLineEdit::setMaxLength would cut
// the program's text too.
class TypingLimit : public QValidator {
    Q_OBJECT
public:
    TypingLimit(int limit, QLineEdit *edit);

    int limit() const { return m_limit; }
    State validate(QString &input, int &pos) const override;

private:
    int m_limit;
    qsizetype m_shown = 0; // length of the text as last accepted or set
};

void setTypingLimit(QLineEdit *edit, int limit);
// The box's typing limit, or 32767 (QLineEdit's own default) when it has none.
int typingLimit(const QLineEdit *edit);
