#pragma once

#include <QString>

// One settings file in the INI form, read and written value by value. Nothing here raises an error
// to the caller: a failed write answers 0, a missing value its default. A write reads, changes and
// writes the file under its lock (WritePrivateProfileText), as the manager of another workstation
// working in the same program folder writes it too.
class cProfile
{
public:
    // Writes the value (the file, its section and the key are created as needed); non-zero on success.
    // Create is accepted for the callers that pass it and has no effect.
    short SetValue(const QString& KeyName, const QString& ValueName, const QString& Value, bool Create = false);
    // Takes the path as the file and tells whether it exists.
    bool ReadFile(const QString& path);
    bool Read() const;
    // The value, cut to 254 characters; an empty or absent value gives DefaultValue.
    QString GetValueS(const QString& KeyName, const QString& ValueName, const QString& DefaultValue) const;
    // The value as a 16-bit number: DefaultValue when it is empty or absent, 0 when it is no number
    // or does not fit.
    short GetValueI(const QString& KeyName, const QString& ValueName, short DefaultValue) const;

    const QString& File() const { return m_file; }
    void setFile(const QString& path) { m_file = path; }
    // Why the last SetValue wrote nothing (another program holding the file past the wait, a file that
    // cannot be read or written); "" after one that wrote.
    const QString& LastError() const { return m_lastError; }

private:
    QString m_file;
    QString m_lastError;
};
