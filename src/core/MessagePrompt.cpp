/*
 * Shows a described box and returns one of the PromptAnswer numbers. MsgBox builds a MessagePrompt
 * from its arguments and passes it to ShowPrompt, which beeps if asked and then calls the
 * installed prompter or, when none is installed, the Qt one. The Qt prompter translates icon,
 * buttons and answers through the small mapping functions and maps the clicked button back. The
 * choice of prompter is a single pointer shared by the whole process and read without a lock.
 */
#include "core/MessagePrompt.h"

#include "core/LibDb.h"
#include "core/WindowHelpers.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace {

// A number that is no listed answer, 0 included, maps to the OK button.
QMessageBox::StandardButton buttonOf(short answer)
{
    switch (answer) {
    case PromptAnswer::Cancel:
        return QMessageBox::Cancel;
    case PromptAnswer::Yes:
        return QMessageBox::Yes;
    case PromptAnswer::No:
        return QMessageBox::No;
    default:
        return QMessageBox::Ok;
    }
}

short answerOf(int button)
{
    switch (button) {
    case QMessageBox::Cancel:
        return PromptAnswer::Cancel;
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    default:
        return PromptAnswer::Ok;
    }
}

QMessageBox::StandardButtons buttonsOf(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case PromptButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon iconOf(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Error:
        return QMessageBox::Critical;
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The real boxes: modal for the whole program, as the operator must answer before anything else.
class QtMessagePrompter : public MessagePrompter
{
public:
    short prompt(const MessagePrompt& message) override
    {
        // The pair is replaced first: were single "\r" handled before it, "\r\n" would end up as
        // two line breaks.
        QString text = message.text;
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(u'\r', u'\n');
        // Message boxes need a QApplication; with only a QCoreApplication, or no application
        // object at all, the cast gives null. The text then goes to stderr and the default answer
        // is returned at once, so a caller never blocks there.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
            return message.defaultAnswer;
        }
        QMessageBox box(iconOf(message.icon), message.title, text, buttonsOf(message.buttons));
        box.setDefaultButton(buttonOf(message.defaultAnswer));
        // button() finds only buttons the box already has, so escapeAnswer must be among those set
        // by the constructor above.
        box.setEscapeButton(box.button(buttonOf(message.escapeAnswer)));
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        // A box that ends with no clicked button counts as escaped. Otherwise a click on No, for
        // instance, comes back as 7.
        return clicked ? answerOf(box.standardButton(clicked)) : message.escapeAnswer;
    }
};

QtMessagePrompter& realPrompter()
{
    static QtMessagePrompter prompter;
    return prompter;
}

// Returned by reference so that SetMessagePrompter can assign through it; null stands for the real
// boxes.
MessagePrompter*& currentPrompter()
{
    static MessagePrompter* prompter = nullptr;
    return prompter;
}

// The Windows flag word of a plain box, for the record.
int plainFlags(PromptButtons buttons, PromptIcon icon, short defaultAnswer)
{
    // Both tables are indexed by enumerator value, so their order must follow PromptButtons and
    // PromptIcon; an enumerator added there needs an entry here.
    static const int buttonBits[] = { 0x0, 0x1, 0x4, 0x3 };
    static const int iconBits[] = { 0x0, 0x10, 0x40, 0x30, 0x20 };
    int flags = buttonBits[int(buttons)] | iconBits[int(icon)];
    // The default button is recorded by position, not by answer: YesNo with a question icon and No
    // as default gives 0x4 | 0x20 | 0x100 = 0x124. Cancel is second in OkCancel but third in
    // YesNoCancel.
    const bool second = (buttons == PromptButtons::OkCancel && defaultAnswer == PromptAnswer::Cancel)
        || ((buttons == PromptButtons::YesNo || buttons == PromptButtons::YesNoCancel)
            && defaultAnswer == PromptAnswer::No);
    const bool third = buttons == PromptButtons::YesNoCancel && defaultAnswer == PromptAnswer::Cancel;
    return flags | (second ? 0x100 : 0) | (third ? 0x200 : 0);
}

short firstAnswer(PromptButtons buttons)
{
    return (buttons == PromptButtons::YesNo || buttons == PromptButtons::YesNoCancel) ? PromptAnswer::Yes
                                                                                      : PromptAnswer::Ok;
}

// Escape takes the answer that declines: Cancel where there is one, No in a Yes/No box, and OK
// only when nothing else is offered.
short escapeAnswerOf(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::OkCancel:
    case PromptButtons::YesNoCancel:
        return PromptAnswer::Cancel;
    case PromptButtons::YesNo:
        return PromptAnswer::No;
    case PromptButtons::Ok:
        break;
    }
    return PromptAnswer::Ok;
}

} // namespace

bool MessagePrompt::offers(short answer) const
{
    switch (buttons) {
    case PromptButtons::Ok:
        return answer == PromptAnswer::Ok;
    case PromptButtons::OkCancel:
        return answer == PromptAnswer::Ok || answer == PromptAnswer::Cancel;
    case PromptButtons::YesNo:
        return answer == PromptAnswer::Yes || answer == PromptAnswer::No;
    case PromptButtons::YesNoCancel:
        return answer == PromptAnswer::Yes || answer == PromptAnswer::No || answer == PromptAnswer::Cancel;
    }
    return false;
}

MessagePrompter::~MessagePrompter() = default;

MessagePrompter* SetMessagePrompter(MessagePrompter* prompter)
{
    // The old pointer is handed back so a caller can reinstall it afterwards. An installed
    // prompter must outlive its time here, as only its address is kept.
    MessagePrompter* previous = currentPrompter();
    currentPrompter() = prompter;
    return previous;
}

short ShowPrompt(const MessagePrompt& message)
{
    if (message.beep)
        SystemBeep();
    MessagePrompter* prompter = currentPrompter();
    return prompter ? prompter->prompt(message) : realPrompter().prompt(message);
}

short MsgBox(const QString& text, PromptButtons buttons, PromptIcon icon, const QString& title, short defaultAnswer)
{
    MessagePrompt m;
    m.argument = text;
    m.text = text;
    m.title = title.isEmpty() ? ApplicationTitle() : title;
    m.icon = icon;
    m.buttons = buttons;
    // No answer has the number 0, so it can mean "not given".
    m.defaultAnswer = defaultAnswer != 0 ? defaultAnswer : firstAnswer(buttons);
    // A default the box lacks is replaced: Ok (1) asked of a YesNo box becomes Yes (6). This must
    // come before the flags, which are worked out from the final default.
    if (!m.offers(m.defaultAnswer))
        m.defaultAnswer = firstAnswer(buttons);
    m.escapeAnswer = escapeAnswerOf(buttons);
    m.flags = plainFlags(buttons, icon, m.defaultAnswer);
    return ShowPrompt(m);
}
