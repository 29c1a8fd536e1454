#pragma once

#include <QChar>
#include <QString>

// The one road by which the program puts a message box in front of the operator. ShowMessage
// (coded messages) and MsgBox (plain boxes with their own icon, buttons and title) describe the
// box as a MessagePrompt and hand it to the current prompter: the real Qt message boxes, or a
// scripted answerer that a test installs in their place.

enum class PromptIcon
{
    None,
    Error,
    Information,
    Warning,
    Question
};
enum class PromptButtons
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel
};

// The answers, with the numbers the message-box results have always had.
namespace PromptAnswer {
constexpr short Ok = 1;
constexpr short Cancel = 2;
constexpr short Yes = 6;
constexpr short No = 7;
} // namespace PromptAnswer

struct MessagePrompt
{
    QString argument; // what ShowMessage was given ("ECM504", "E条码号重复!"); the text of a plain box
    QString code; // the code of the stored message shown, empty when the text is a literal
    QChar kind; // the argument's first character; null for a plain box
    QString text; // the text shown; a line break is "\r", as stored messages carry it
    QString title;
    PromptIcon icon = PromptIcon::None;
    PromptButtons buttons = PromptButtons::Ok;
    short defaultAnswer = PromptAnswer::Ok; // the default button (Enter)
    short escapeAnswer = PromptAnswer::Ok; // what Escape or the close button answers
    bool beep = false; // the system beep sounds before the box
    int flags = 0; // the box's flag word (0x1010 an error box ...)

    // True when the box offers this answer.
    bool offers(short answer) const;
};

class MessagePrompter
{
public:
    virtual ~MessagePrompter();
    // Shows the box (or plays the operator) and returns the answer.
    virtual short prompt(const MessagePrompt& message) = 0;
};

// Installs a prompter in place of the real boxes; nullptr brings the real boxes back. The
// caller keeps ownership. Returns the prompter that was current before.
MessagePrompter* SetMessagePrompter(MessagePrompter* prompter);

// Sounds the beep when the box asks for it, then asks the current prompter.
short ShowPrompt(const MessagePrompt& message);

// A plain message box. An empty title gives the application title; defaultAnswer 0 makes the
// first button the default.
short MsgBox(const QString& text, PromptButtons buttons = PromptButtons::Ok, PromptIcon icon = PromptIcon::None,
    const QString& title = QString(), short defaultAnswer = 0);
