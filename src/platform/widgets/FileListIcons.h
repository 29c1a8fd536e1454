#pragma once

class QAbstractFileIconProvider;

// The icons and type names of the program's file lists and file dialogs, told by a file's name alone.
// Qt's own provider reads a file's first bytes to tell its type when the name does not, and a read of
// the embedded database or its -wal or -shm file by anything but SQLite closes a descriptor of it,
// which costs SQLite its locks (see SqliteLocks.h). Shared by every list; never deleted.
QAbstractFileIconProvider* NameOnlyFileIcons();
