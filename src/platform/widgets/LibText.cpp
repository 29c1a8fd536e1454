#include "platform/widgets/LibText.h"

#include "platform/widgets/BoxWord.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

namespace {

// The digits and signs an input method in full-width mode gives ("１２．５", "８：３０") as the plain ones
// they stand for, which a box with a rule takes; other text as it is.
QString halfWidthSigns(const QString& text)
{
    QString plain = text;
    for (QChar& ch : plain) {
        const char16_t c = ch.unicode();
        if ((c >= u'０' && c <= u'９') || c == u'．' || c == u'：' || c == u'－')
            ch = QChar(char16_t(c - 0xFEE0));
    }
    return plain;
}

} // namespace

LibText::LibText(QWidget* parent)
    : QLineEdit(parent)
{
}

void LibText::setTextMask(const QString& mask)
{
    m_mask = mask;
    applyValidator();
}

void LibText::setTextMode(TextMode mode)
{
    m_mode = mode;
    applyValidator();
}

void LibText::applyValidator()
{
    const QValidator* old = validator();
    if (m_mask.isEmpty() && m_mode == TextMode::Any) {
        setValidator(nullptr);
    } else {
        // No length limit from the mask: a longer stored text must still show whole.
        auto* mask = new MaskValidator(m_mask, m_mode, this);
        mask->setShapes(false);
        setValidator(mask);
    }
    delete old;
}

template <class Input> void LibText::asOperator(Input&& input)
{
    auto* mask = dynamic_cast<MaskValidator*>(const_cast<QValidator*>(validator()));
    if (mask)
        mask->setShapes(true);
    input();
    if (mask)
        mask->setShapes(false);
}

void LibText::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste) && validator() && !isReadOnly()) {
        pasteAsOperator();
        event->accept();
        return;
    }
    if (stepsOverSeparator(event)) {
        event->accept();
        return;
    }
    if (validator() && !isReadOnly() && halfWidthSigns(event->text()) != event->text()) {
        QKeyEvent plain(event->type(), event->key(), event->modifiers(), halfWidthSigns(event->text()));
        asOperator([&] { QLineEdit::keyPressEvent(&plain); });
        event->setAccepted(plain.isAccepted());
        return;
    }
    asOperator([&] { QLineEdit::keyPressEvent(event); });
}

// Backspace or Delete on a separator of the box's rule (the "-" of a date, the "." of a "###.##" box,
// the ":" of a time, the point of a number whose whole part is full) moves the caret over it, as a
// masked box does: taken out, the rule would put it straight back or refuse the text without it, or
// the digits either side of it would run together into another value. The next key takes the digit
// beyond it.
bool LibText::stepsOverSeparator(const QKeyEvent* event)
{
    const bool back = event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier;
    const bool forward = event->matches(QKeySequence::Delete);
    if ((!back && !forward) || !validator() || isReadOnly() || hasSelectedText())
        return false;
    const QString now = text();
    const int at = back ? cursorPosition() - 1 : cursorPosition();
    if (at < 0 || at >= now.size() || now[at].isDigit())
        return false;
    bool separator = now[at] != QLatin1Char('#') && m_mask.contains(now[at]);
    if (!separator) {
        QString without = now;
        without.remove(at, 1);
        int pos = at;
        asOperator([&] {
            const QValidator::State state = validator()->validate(without, pos);
            separator = state == QValidator::Invalid || without == now;
        });
    }
    if (!separator)
        return false;
    setCursorPosition(back ? at : at + 1);
    return true;
}

void LibText::pasteAsOperator()
{
    const QString given = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    const QString text = halfWidthSigns(TrimPastedBlanks(given));
    const QString before = this->text();
    const QString selectedBefore = selectedText();
    asOperator([&] { insert(text); });
    sayWhenRefused(text, before, selectedBefore);
}

void LibText::sayWhenRefused(const QString& given, const QString& before, const QString& selectedBefore)
{
    if (given.isEmpty() || text() != before || given == selectedBefore)
        return;
    QString shown = given.left(20);
    if (shown.size() < given.size())
        shown += QStringLiteral("…");
    const QString rule = m_mask.isEmpty() ? QString() : QStringLiteral("（格式 %1）").arg(m_mask);
    ShowBoxWord(this, QStringLiteral("“%1”不合此框的内容要求%2，没有放入。").arg(shown, rule));
}

bool LibText::isDateBox() const
{
    return m_mask == QLatin1String("####-##-##");
}

bool LibText::holdsDateOrNothing() const
{
    return !isDateBox() || text().isEmpty() || MaskValidator::IsCalendarDate(text());
}

// The date is judged once the operator leaves the box: typing over a part passes through states that
// are no date, and only the box left behind says what the operator meant.
void LibText::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (isModified() && !holdsDateOrNothing())
        ShowBoxWord(this, QStringLiteral("“%1”不是有效日期，日期写作“年-月-日”，如 2026-01-24。").arg(text()));
}

void LibText::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    if (validator() && halfWidthSigns(commit) != commit) {
        QInputMethodEvent plain(event->preeditString(), event->attributes());
        plain.setCommitString(halfWidthSigns(commit), event->replacementStart(), event->replacementLength());
        asOperator([&] { QLineEdit::inputMethodEvent(&plain); });
        event->setAccepted(plain.isAccepted());
        return;
    }
    asOperator([&] { QLineEdit::inputMethodEvent(event); });
}

// The line edit's own menu, whose Paste entry pastes as the operator's keys do.
void LibText::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    if (!menu)
        return;
    if (validator()) {
        // The entry as the line edit names it, in the language its texts are loaded in.
        const QString paste = QLineEdit::tr("&Paste");
        for (QAction* action : menu->actions()) {
            if (action->objectName() != QLatin1String("edit-paste") && !action->text().startsWith(paste))
                continue;
            disconnect(action, &QAction::triggered, this, nullptr);
            connect(action, &QAction::triggered, this, &LibText::pasteAsOperator);
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void LibText::dropEvent(QDropEvent* event)
{
    if (!validator() || !event->mimeData()->hasText()) {
        asOperator([&] { QLineEdit::dropEvent(event); });
        return;
    }
    const QString given = TrimPastedBlanks(event->mimeData()->text());
    QMimeData trimmed;
    trimmed.setText(given);
    QDropEvent drop(event->position(), event->possibleActions(), &trimmed, event->buttons(), event->modifiers(),
        event->type());
    const QString before = text();
    asOperator([&] { QLineEdit::dropEvent(&drop); });
    event->setDropAction(drop.dropAction());
    event->setAccepted(drop.isAccepted());
    sayWhenRefused(given, before, QString());
}
