#pragma once

// Hands the start-up, the login and the main window the steps that later folders provide (the
// MARC index parameters, the central error reporter for the MARC engine, the command bars, the
// main window itself ...). main() calls it once before
// Main(); tests call it to start the program as a person does.
void WireProgram();
