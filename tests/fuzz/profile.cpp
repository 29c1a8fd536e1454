// INI files as the program reads them (PrivateProfile: ostrel.ini, the settings of the information
// centre, the tools' files under CFG) and the route file of the MARC export wizard. A file read and
// written back reads again with the same values; a value set reads back as set and leaves every other
// value as it was.
#include "FuzzSupport.h"

#include "marcexchange/ExportRules.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/text/Gbk.h"

namespace {

struct Entry
{
    QString section;
    QString key;
    QString value;
    bool operator==(const Entry&) const = default;
};

// Every value the file gives, as a reader asks for it: by each section and key the file lists.
QList<Entry> valuesOf(const PrivateProfile& profile)
{
    QList<Entry> entries;
    for (const QString& section : profile.sections())
        for (const QString& key : profile.keys(section))
            entries.append({ section, key, profile.value(section, key) });
    return entries;
}

QString describe(const QList<Entry>& entries)
{
    QStringList lines;
    for (const Entry& e : entries)
        lines.append(QStringLiteral("[%1] %2=%3").arg(e.section, e.key, e.value));
    return lines.join(QStringLiteral("\n  "));
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void checkRoutes(const QString& path)
{
    constexpr int kMaxRoutes = 20;
    const QVector<ExportRoute> routes = ReadExportRoutes(path, kMaxRoutes);
    FUZZ_CHECK(routes.size() <= kMaxRoutes, QString::number(routes.size()));
    for (const ExportRoute& route : routes) {
        FUZZ_CHECK(!route.name.contains(u':'), route.name);
        FUZZ_CHECK(gbk::byteLength(route.name + u':' + route.code) <= 255, route.name + u':' + route.code);
    }
}

} // namespace

// No window is ever made here.
fuzz::Application fuzz::TargetApplication()
{
    return fuzz::Application::Core;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::WriteFile(QStringLiteral("CFG/fuzz.ini"), QByteArrayView(data, qsizetype(size)));
    checkRoutes(path);

    PrivateProfile profile(path);
    const QList<Entry> before = valuesOf(profile);
    QString error;
    FUZZ_CHECK(profile.save(&error), QStringLiteral("a file read cannot be written back: ") + error);
    FUZZ_CHECK(profile.reload(), QStringLiteral("reload"));
    const QList<Entry> after = valuesOf(profile);
    FUZZ_CHECK(after == before,
        QStringLiteral("written back, the file reads\n  %1\nwhere it read\n  %2")
            .arg(describe(after), describe(before)));

    // One value of the file set anew, one key added in a new section.
    const QString newValue = QStringLiteral("新值%1").arg(size);
    QList<Entry> expected = before;
    if (!before.isEmpty()) {
        const Entry& chosen = before[qsizetype(size % size_t(before.size()))];
        profile.setValue(chosen.section, chosen.key, newValue);
        for (Entry& e : expected)
            if (sameName(e.section, chosen.section) && sameName(e.key, chosen.key))
                e.value = newValue;
    }
    const QString section = QStringLiteral("模糊测试");
    const bool sectionExisted = profile.hasSection(section);
    profile.setValue(section, QStringLiteral("Added"), newValue);
    FUZZ_CHECK(profile.save(&error), QStringLiteral("a set value cannot be written: ") + error);
    PrivateProfile again(path);
    FUZZ_CHECK(
        again.value(section, QStringLiteral("Added")) == newValue, again.value(section, QStringLiteral("Added")));
    QList<Entry> reread = valuesOf(again);
    reread.removeIf(
        [&](const Entry& e) { return sameName(e.section, section) && sameName(e.key, QStringLiteral("Added")); });
    if (!sectionExisted)
        expected.removeIf([&](const Entry& e) { return sameName(e.section, section); });
    else
        expected.removeIf(
            [&](const Entry& e) { return sameName(e.section, section) && sameName(e.key, QStringLiteral("Added")); });
    if (!sectionExisted)
        reread.removeIf([&](const Entry& e) { return sameName(e.section, section); });
    FUZZ_CHECK(reread == expected,
        QStringLiteral("after setting values the file reads\n  %1\nwhere it should read\n  %2")
            .arg(describe(reread), describe(expected)));
    return 0;
}
