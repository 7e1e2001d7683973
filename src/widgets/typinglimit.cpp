#include "typinglimit.h"

#include <QLineEdit>

TypingLimit::TypingLimit(int limit, QLineEdit *edit) : QValidator(edit), m_limit(limit), m_edit(edit)
{
}

QValidator::State TypingLimit::validate(QString &input, int &) const
{
    // Growing past the limit is refused; anything that does not grow the text is not.
    if (input.size() <= m_limit || input.size() <= m_edit->text().size())
        return Acceptable;
    return Invalid;
}

void setTypingLimit(QLineEdit *edit, int limit)
{
    edit->setValidator(new TypingLimit(limit, edit));
}

int typingLimit(const QLineEdit *edit)
{
    const auto *limit = qobject_cast<const TypingLimit *>(edit->validator());
    return limit ? limit->limit() : 32767;
}
