#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// INI files with the semantics other Windows programs give them: sections and keys compared
// without regard to case, blanks around names and values dropped, a value wrapped in a pair of
// matching quotes unwrapped, lines starting with ';' ignored, the file in GBK. A missing file,
// section or key reads as the default. Writing keeps every other line of the file as it stands.
class PrivateProfile
{
public:
    explicit PrivateProfile(QString fileName);

    // Reads the file again; false when it exists but cannot be read.
    bool reload();
    // Writes the file; false, the file as it was and *error saying why, when it cannot be written or
    // holds a character GBK lacks.
    // A file the save makes is readable by its owner only when ownerOnly; one it replaces keeps its
    // permissions.
    bool save(QString* error = nullptr, bool ownerOnly = false) const;

    bool exists() const { return m_exists; }
    const QString& fileName() const { return m_fileName; }

    QString value(const QString& section, const QString& key, const QString& defaultValue = QString(),
                  int maxChars = -1) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    bool hasSection(const QString& section) const;

    // Sets (or adds) a key; the section is created at the end of the file when missing. A key the
    // section holds keeps the spelling it is stored with ("dsn" stays "dsn" when "DSN" is set): its
    // line becomes the stored name, "=" and the value.
    void setValue(const QString& section, const QString& key, const QString& value);
    void removeKey(const QString& section, const QString& key);
    void removeSection(const QString& section);

private:
    int findSection(const QString& section) const;     // index of the header line, or -1
    int sectionEnd(int headerLine) const;              // index after the section's last line
    int findKey(int headerLine, const QString& key) const;

    QString m_fileName;
    QStringList m_lines;
    QString m_eol = QStringLiteral("\n");
    bool m_exists = false;
};

// Reads the file afresh, lets change alter it and writes it back, all under the file's lock
// (SharedFileLock.h): another program that changes the same file at the same time keeps its change, and
// this one is made to the file as that program left it. change returns false (with *error saying why) to
// write nothing. False, the file as it was and *error saying why, when the lock was not had within its
// wait, the file could not be read, or it could not be written.
bool ChangePrivateProfile(const QString& fileName, const std::function<bool(PrivateProfile&, QString* error)>& change,
                          QString* error = nullptr);

// The two calls most code needs, reading and writing one value straight from and to a file; the write is
// a ChangePrivateProfile.
QString GetPrivateProfileText(const QString& section, const QString& key, const QString& defaultValue,
                              const QString& fileName, int maxChars = 255);
bool WritePrivateProfileText(const QString& section, const QString& key, const QString& value,
                             const QString& fileName, QString* error = nullptr);
