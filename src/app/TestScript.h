#pragma once

// The program driven by a script instead of a person, for the tests that run the real executable as a
// process of its own (offscreen): the environment variable OSTREL_TEST_SCRIPT names a text file of steps,
// one a line, run in order from the event loop. Without the variable nothing here runs. Each step waits
// (up to a minute) for what it needs, then acts through the real widgets:
//   focus NAME      the keyboard focus is in the widget named NAME (or inside it)
//   window NAME     a visible widget named NAME exists
//   type TEXT       types the rest of the line into the focused widget
//   key KEYS        presses a key sequence ("Return", "F1", "Ctrl+A") in the focused widget
//   click NAME      clicks the visible, enabled widget named NAME (a button, a link label)
//   command NAME    triggers the enabled action named NAME: a menu or toolbar command by its key
//   answer BUTTON   a message box is shown: writes "message: <its text>" to the standard output and
//                   clicks its button BUTTON (Ok, Cancel, Yes, No)
// Blank lines and lines that begin with "#" are passed over. Each step done is written to the standard
// output as "step <n>: <line>". A step that waits in vain writes "script: step <n> timed out: <line>"
// to the standard error and ends the program through ExitSystem with code 97.
void StartTestScriptFromEnvironment();
