#include "typinglimit.h"

#include <QLineEdit>

TypingLimit::TypingLimit(int limit, QLineEdit *edit)
    : QValidator(edit), m_limit(limit), m_shown(edit->text().size())
{
    // While an edit is being checked the box already holds the new text, so the
    // length before it is kept here.
    connect(edit, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_shown = text.size(); });
}

QValidator::State TypingLimit::validate(QString &input, int &) const
{
    // Growing past the limit is refused; anything that does not grow the text is not.
    if (input.size() <= m_limit || input.size() <= m_shown)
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
