#pragma once

// Hands the start-up and the login the steps that later folders provide (the MARC index
// parameters, the central error reporter for the MARC engine ...). main() calls it once before
// Main(); tests call it to start the program as a person does.
void WireProgram();
