#pragma once

#include "core/MessagePrompt.h"
#include "support/QtPrinters.h"

#include <QStringList>
#include <QVector>

#include <deque>
#include <functional>

// Plays the operator at the message boxes for the lifetime of the object: every box that
// ShowMessage or MsgBox would show is recorded and answered from a script, and the previous
// prompter comes back when the object goes.
//
//   ScriptedMessages messages;                 // unscripted boxes get their default button
//   messages.answer(PromptAnswer::Cancel);     // the next box that offers a choice answers Cancel
//   window.subOperate("Delete");
//   EXPECT_EQ(messages.arguments(), QStringList{"QCM003"});
//
// A box with an OK button only is answered OK and uses up no scripted answer, so a script lists
// only the answers to questions. A scripted answer that the box does not offer, or answers left
// unused when the object goes, fail the test.
class ScriptedMessages : public MessagePrompter
{
public:
    using Responder = std::function<short(const MessagePrompt&)>;

    ScriptedMessages();
    // Unscripted questions get this answer when the box offers it, else their default button.
    explicit ScriptedMessages(short defaultAnswer);
    ~ScriptedMessages() override;
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    // Queues the answers to the next questions, in order.
    ScriptedMessages& answer(short answer);
    ScriptedMessages& answer(std::initializer_list<short> answers);
    // Queues a function that answers the next question and may act meanwhile (repair a database,
    // check what the program holds while the box is up).
    ScriptedMessages& answerWith(Responder responder);
    void setDefaultAnswer(short answer);
    // Unscripted questions are answered by this function instead (a round of every command of the
    // program answers each question as it comes: discard edits, decline everything else).
    void answerUnscriptedWith(Responder responder) { m_unscriptedResponder = std::move(responder); }
    // Runs the function while each box is up, before it is answered, boxes with an OK button only
    // included: what the program holds while a box waits (an open transaction, a lock) shows there.
    void whileShown(std::function<void(const MessagePrompt&)> observer) { m_whileShown = std::move(observer); }

    // Every box shown so far, in order.
    const QVector<MessagePrompt>& shown() const { return m_shown; }
    int count() const { return int(m_shown.size()); }
    const MessagePrompt& last() const;
    // What each box was given: the argument of ShowMessage ("ECM504", "E条码号重复!"), the text of
    // a plain box.
    QStringList arguments() const;
    // The stored code of each box, "" where the text was a literal.
    QStringList codes() const;
    // Each argument with what a coded message takes behind its code left out ("ECM012" for
    // "ECM012ORA-00942: ..."): the message chosen, whether or not the message table is loaded.
    QStringList argumentCodes() const;
    // The text each box showed.
    QStringList texts() const;
    // Forgets the boxes shown so far (the script stays).
    void clearShown() { m_shown.clear(); }
    int pendingAnswers() const { return int(m_script.size()); }

    short prompt(const MessagePrompt& message) override;

private:
    short unscripted(const MessagePrompt& message);

    QVector<MessagePrompt> m_shown;
    std::deque<Responder> m_script;
    short m_defaultAnswer = 0;
    Responder m_unscriptedResponder;
    std::function<void(const MessagePrompt&)> m_whileShown;
    int m_unscriptedInARow = 0;
    MessagePrompter* m_previous = nullptr;
};

// Installed by the test main beneath every ScriptedMessages: a box shown while no script is
// installed fails the test and is answered by its Escape button, so no test waits on a real box.
void InstallUnscriptedMessageGuard();

// Shows the real Qt boxes for the lifetime of the object (for tests of the boxes themselves).
class RealMessageBoxes
{
public:
    RealMessageBoxes();
    ~RealMessageBoxes();
    RealMessageBoxes(const RealMessageBoxes&) = delete;
    RealMessageBoxes& operator=(const RealMessageBoxes&) = delete;

private:
    MessagePrompter* m_previous;
};
