/*
 * Answers the program's message boxes from a queue of functions while installed as the prompter.
 * Each box is recorded, shown to the observer and then answered: OK boxes at once, questions from
 * the queue, and the rest by the unscripted rules. An answer is checked against the buttons of the
 * box before the program gets it.
 */
#include "support/ScriptedMessages.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A loop that keeps asking (a reconnect that never succeeds) ends after this many unscripted
// questions in a row: the test fails instead of hanging.
constexpr int kMaxUnscriptedInARow = 50;

// The argument names the message chosen; a box without one is described by its text.
std::string describe(const MessagePrompt& m)
{
    return (m.argument.isEmpty() ? m.text : m.argument).toStdString();
}

class UnscriptedMessageGuard : public MessagePrompter
{
public:
    short prompt(const MessagePrompt& message) override
    {
        ADD_FAILURE() << "a message box was shown without ScriptedMessages: \"" << describe(message) << "\"";
        return message.escapeAnswer;
    }
};

} // namespace

void InstallUnscriptedMessageGuard()
{
    static UnscriptedMessageGuard guard;
    SetMessagePrompter(&guard);
}

RealMessageBoxes::RealMessageBoxes()
    : m_previous(SetMessagePrompter(nullptr))
{
}

RealMessageBoxes::~RealMessageBoxes()
{
    SetMessagePrompter(m_previous);
}

ScriptedMessages::ScriptedMessages()
    : m_previous(SetMessagePrompter(this))
{
}

ScriptedMessages::ScriptedMessages(short defaultAnswer)
    : ScriptedMessages()
{
    m_defaultAnswer = defaultAnswer;
}

ScriptedMessages::~ScriptedMessages()
{
    SetMessagePrompter(m_previous);
    EXPECT_TRUE(m_script.empty()) << m_script.size() << " scripted answer(s) were never asked for";
}

ScriptedMessages& ScriptedMessages::answer(short answer)
{
    // A fixed answer is queued as a function too, so the queue holds one kind of entry.
    return answerWith([answer](const MessagePrompt&) { return answer; });
}

ScriptedMessages& ScriptedMessages::answer(std::initializer_list<short> answers)
{
    for (short a : answers)
        answer(a);
    return *this;
}

ScriptedMessages& ScriptedMessages::answerWith(Responder responder)
{
    m_script.push_back(std::move(responder));
    return *this;
}

void ScriptedMessages::setDefaultAnswer(short answer)
{
    m_defaultAnswer = answer;
}

const MessagePrompt& ScriptedMessages::last() const
{
    // Static, so that the reference returned for an empty list stays valid.
    static const MessagePrompt none;
    EXPECT_FALSE(m_shown.isEmpty()) << "no message box was shown";
    return m_shown.isEmpty() ? none : m_shown.back();
}

QStringList ScriptedMessages::arguments() const
{
    QStringList out;
    for (const MessagePrompt& m : m_shown)
        out << m.argument;
    return out;
}

QStringList ScriptedMessages::codes() const
{
    QStringList out;
    for (const MessagePrompt& m : m_shown)
        out << m.code;
    return out;
}

QStringList ScriptedMessages::argumentCodes() const
{
    // One letter of the set, two capitals and three digits at the start: "ECM012ORA-00942" gives
    // "ECM012", while a plain text without such a head is kept whole.
    static const QRegularExpression code(QStringLiteral("^[EIWQS][A-Z]{2}[0-9]{3}"));
    QStringList out;
    for (const MessagePrompt& m : m_shown) {
        const QRegularExpressionMatch head = code.match(m.argument);
        out << (head.hasMatch() ? head.captured() : m.argument);
    }
    return out;
}

QStringList ScriptedMessages::texts() const
{
    QStringList out;
    for (const MessagePrompt& m : m_shown)
        out << m.text;
    return out;
}

short ScriptedMessages::prompt(const MessagePrompt& message)
{
    m_shown.push_back(message);
    if (m_whileShown)
        m_whileShown(message);
    // Returns before the queue and the counter are touched, so OK boxes between two questions do
    // not break a row of unscripted ones.
    if (message.buttons == PromptButtons::Ok)
        return PromptAnswer::Ok;
    if (m_script.empty())
        return unscripted(message);
    m_unscriptedInARow = 0;
    // Taken off the queue before it runs: the responder may itself bring up another box or queue
    // more answers, and the next question must not meet this entry again.
    const Responder responder = std::move(m_script.front());
    m_script.pop_front();
    const short answer = responder(message);
    if (!message.offers(answer)) {
        ADD_FAILURE() << "the scripted answer " << answer << " is not a button of the box \"" << describe(message)
                      << "\"";
        return message.escapeAnswer;
    }
    return answer;
}

short ScriptedMessages::unscripted(const MessagePrompt& message)
{
    // The first 50 questions in a row are answered as usual, the 51st fails the test, and later
    // ones get Escape without repeating the failure. A scripted answer starts the count again.
    if (++m_unscriptedInARow > kMaxUnscriptedInARow) {
        if (m_unscriptedInARow == kMaxUnscriptedInARow + 1)
            ADD_FAILURE() << "the box \"" << describe(message) << "\" keeps being asked; answering it with Escape";
        return message.escapeAnswer;
    }
    if (m_unscriptedResponder) {
        const short answer = m_unscriptedResponder(message);
        // Unlike a scripted answer, one that the box does not offer is replaced by Escape without
        // failing the test.
        return message.offers(answer) ? answer : message.escapeAnswer;
    }
    return message.offers(m_defaultAnswer) ? m_defaultAnswer : message.defaultAnswer;
}
