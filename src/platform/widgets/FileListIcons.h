#pragma once

class QAbstractFileIconProvider;
class QFileInfo;
class QString;

// The icons and type names of the program's file lists and file dialogs, told by a file's name alone.
// Qt's own provider reads a file's first bytes to tell its type when the name does not, and a read of
// the embedded database or its -wal or -shm file by anything but SQLite closes a descriptor of it,
// which costs SQLite its locks (see SqliteLocks.h). Shared by every list; never deleted.
QAbstractFileIconProvider* NameOnlyFileIcons();

// The type a file list gives, in Chinese: "文件夹", "驱动器", the files the program reads and writes
// by name ("MARC 文件", "文本文件" ...), and any other file by its suffix ("PDF 文件") or as "文件".
QString FileTypeName(const QFileInfo& info);

// Every file box of the program, Qt's own inside the print box among them, lists with these icons and
// type names, its columns as wide as what they show. Once per program, after the application exists.
void InstallFileBoxLook();
