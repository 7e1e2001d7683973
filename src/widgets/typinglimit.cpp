#include "typinglimit.h"

#include "protocol.h"

#include <QLineEdit>

TypingLimit::TypingLimit(int limit, QLineEdit *edit)
    : QValidator(edit), m_limit(limit), m_shown(edit->text())
{
    // While an edit is being checked the box already holds the new text, so the
    // text before it is kept here.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_shown = text; });
}

bool TypingLimit::hasControl(const QString &text)
{
    return protocol::hasControl(text);
}

QString TypingLimit::firstLine(const QString &inserted)
{
    return protocol::oneLine(inserted);
}

QValidator::State TypingLimit::validate(QString &input, int &pos) const
{
    if (hasControl(input)) {
        // What the change put in: the text between what it kept of the start and of
        // the end of the text before it.
        qsizetype head = 0;
        const qsizetype shortest = qMin(input.size(), m_shown.size());
        while (head < shortest && input[head] == m_shown[head])
            ++head;
        qsizetype tail = 0;
        while (tail < shortest - head
               && input[input.size() - 1 - tail] == m_shown[m_shown.size() - 1 - tail])
            ++tail;
        // A control character alone (QLineEdit itself ignores one typed) comes to
        // nothing; a paste, a drop or a text set keeps its first line.
        const QString line = firstLine(input.mid(head, input.size() - head - tail));
        input = input.left(head) + line + input.right(tail);
        pos = int(head + line.size());
        if (hasControl(input)) // what was there before held one too: keep its first line
            input = firstLine(input);
        pos = qMin(pos, int(input.size()));
    }
    // Growing past the limit is refused; anything that does not grow the text is not.
    if (input.size() <= m_limit || input.size() <= m_shown.size())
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
