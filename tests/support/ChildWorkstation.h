#pragma once

#include "support/ScriptedMessages.h"

#include <QStringList>

#include <functional>

// A child program (ChildJobs.h) as another workstation of the test's library: its program folder's
// ostrel.ini names the test's database (on the shared server as the workstations' role), and it keeps
// its logs in a TMP folder of its own, as a second computer does.
//
//   OSTREL_CHILD_JOB(ImportThere)
//   {
//       if (!ConnectChildWorkstation(arguments)) // program folder, TMP folder, then the job's own
//           return 1;
//       ScriptedMessages messages;
//       AnswerEveryQuestion(messages, PromptAnswer::Yes);
//       ...
//   }
//
// Connects as the program starts (the environment, the connection, the messages and code tables, then
// whatever more loads, such as the MARC index parameters) with the program folder given first and the
// TMP folder given second, and logs in as ADM. False, the reason on its standard error, when a step failed.
bool ConnectChildWorkstation(const QStringList& arguments, const std::function<short()>& loadMore = {});

// Starts the program in a child as it starts (the environment, the connection, the messages and code
// tables), on the program folder OSTREL_HOME names. False, the reason on its standard error, when a step
// failed.
bool StartChildProgram();

// The child's operator: every question gets the answer where the box offers it, OK otherwise.
void AnswerEveryQuestion(ScriptedMessages& messages, short answer);
