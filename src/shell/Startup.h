#pragma once

// The program's start: shows the login window's splash, reads the configuration, connects to the
// database, loads the message, parameter, code-table and MARC index caches, announcing each step in
// the status line, and ends the program at the first step that fails. After the last step the
// login window shows its login layout and the event loop takes over.
void Main();
