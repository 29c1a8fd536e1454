#pragma once

#include "core/MessagePrompt.h"
#include "core/ResultShape.h"

#include <QString>

// Coded messages. A message argument's first six characters are a code of msg_mst ("ECM504") and
// its first letter the kind of box: E error, I information, W warning and Q question (OK and
// Cancel, Cancel the default), S question with OK the default. What follows the code is put in
// place of the stored text's "%S", or on a line of its own after a text that has none; a stored "\N" is
// a line break. An argument whose code is not
// stored is shown as literal text without its kind letter ("E条码号重复!"), and one that starts with
// no kind letter is shown whole in an error box.

// The caches loaded at start-up: msg_mst (code, text; codes descending) and sys_comm_para (code,
// value; by code).
extern ResultShape gMessages;
extern ResultShape gSysParas;

// Loads both caches; a failed select is reported (ShowDbError) and gives -1.
short InitBaseData();

// The stored text of the argument's code with its insertion made, or the argument unchanged when
// the code is not stored.
QString GetMessageText(const QString& argument);

// The box ShowMessage shows for an argument (text, kind, buttons, title, beep).
MessagePrompt CodedPrompt(const QString& argument);

// Shows the box and returns 1 (OK, or a box with OK only) or 2 (Cancel).
short ShowMessage(const QString& argument);
