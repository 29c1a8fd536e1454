/*
 * Reads and writes single values of the INI file whose path sits in m_file. ReadFile or setFile
 * has to name that file first: with an empty path a write answers 0 and a read hands back its
 * default.
 */
#include "infocentre/cProfile.h"

#include "platform/profile/PrivateProfile.h"

#include <QFileInfo>

namespace {

// The longest value a reader hands back: its buffer holds 255 characters with the closing NUL.
constexpr int kMaxValueChars = 254;

} // namespace

short cProfile::SetValue(const QString& KeyName, const QString& ValueName, const QString& Value, bool)
{
    m_lastError.clear();
    if (m_file.isEmpty())
        return 0;
    return WritePrivateProfileText(KeyName, ValueName, Value, m_file, &m_lastError) ? 1 : 0;
}

bool cProfile::ReadFile(const QString& path)
{
    m_file = path;
    return Read();
}

bool cProfile::Read() const
{
    return !m_file.isEmpty() && QFileInfo(m_file).isFile();
}

QString cProfile::GetValueS(const QString& KeyName, const QString& ValueName, const QString& DefaultValue) const
{
    if (m_file.isEmpty())
        return DefaultValue;
    // With an empty default here, an absent key and a key without a value look alike.
    const QString value = GetPrivateProfileText(KeyName, ValueName, QString(), m_file, kMaxValueChars);
    return value.isEmpty() ? DefaultValue : value;
}

short cProfile::GetValueI(const QString& KeyName, const QString& ValueName, short DefaultValue) const
{
    if (m_file.isEmpty())
        return DefaultValue;
    const QString value = GetPrivateProfileText(KeyName, ValueName, QString(), m_file, kMaxValueChars);
    if (value.isEmpty())
        return DefaultValue;
    bool ok = false;
    // Text such as "70000" lies above 32767, so toShort fails and the answer is 0, not
    // DefaultValue.
    const short number = value.trimmed().toShort(&ok);
    return ok ? number : 0;
}
