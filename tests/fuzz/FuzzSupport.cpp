#include "FuzzSupport.h"

#include "core/FileDialogs.h"
#include "core/LibDb.h"
#include "core/MessagePrompt.h"
#include "core/OperatorSession.h"
#include "core/SysEnvironment.h"
#include "platform/registry/cRegistry.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#if defined(__SANITIZE_ADDRESS__)
#define OSTREL_FUZZ_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSTREL_FUZZ_SANITIZED 1
#endif
#endif
#ifdef OSTREL_FUZZ_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace {

QStringList& shownMessages()
{
    static QStringList messages;
    return messages;
}

QString& fileBoxAnswer()
{
    static QString answer;
    return answer;
}

// Every box gets its default button; what it said is kept for the target to look at.
class QuietMessages : public MessagePrompter
{
public:
    short prompt(const MessagePrompt& message) override
    {
        shownMessages().append(message.text);
        return message.defaultAnswer;
    }
};

class QuietFileBoxes : public FileDialogPrompter
{
public:
    FileDialogAnswer saveFileName(QWidget*, const FileDialogRequest&) override { return { fileBoxAnswer(), 1 }; }
    FileDialogAnswer openFileName(QWidget*, const FileDialogRequest&) override { return { fileBoxAnswer(), 1 }; }
};

// Qt's warnings about the inputs (a broken picture, a bad font size) would flood the fuzzer's output.
void dropQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "Qt fatal: %s\n", qPrintable(message));
        std::abort();
    }
}

QTemporaryDir* programFolder = nullptr;

void removeProgramFolder()
{
    if (programFolder)
        programFolder->remove();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static int argc = 1;
    static char name[] = "ostrel-fuzz";
    static char* argv[] = { name, nullptr };
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropQtMessages);
    // Never destroyed: the windows the targets keep for the whole run would outlive it at exit.
    if (fuzz::TargetApplication() == fuzz::Application::Widgets)
        new QApplication(argc, argv);
    else
        new QCoreApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ostrel-fuzz"));

    // In memory where the system keeps such a folder: the program puts most files in place by a save
    // that waits for the disk, which would otherwise take most of an input's time.
    const QString memory = QStringLiteral("/dev/shm");
    const QFileInfo memoryInfo(memory);
    const QString base = memoryInfo.isDir() && memoryInfo.isWritable() ? memory : QDir::tempPath();
    programFolder = new QTemporaryDir(base + QStringLiteral("/ostrel-fuzz-XXXXXX"));
    if (!programFolder->isValid()) {
        std::fprintf(stderr, "no temporary program folder\n");
        std::abort();
    }
    // Taken away when the process ends, the windows a target keeps living on until then; and when a
    // finding ends it (a failed invariant, a sanitizer's report), or the memory folder would fill up
    // with one folder per finding of a long run.
    std::atexit(removeProgramFolder);
#ifdef OSTREL_FUZZ_SANITIZED
    __sanitizer_set_death_callback(removeProgramFolder);
#endif
    // The settings and the registry stay inside the folder, out of the user's own.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, programFolder->filePath(QStringLiteral("settings")));
    SetRegistryFolder(programFolder->filePath(QStringLiteral("registry")));
    qputenv("OSTREL_HOME", programFolder->path().toUtf8());
    gPaths = BuildProgramPaths(programFolder->path());
    for (const QString& path : std::as_const(gPaths))
        QDir().mkpath(path);
    gDbPassword = fuzz::kSecretDbPassword;
    gOperator = QStringLiteral("FUZZ");
    gOperatorPwd = fuzz::kSecretOperatorHash;

    static QuietMessages messages;
    SetMessagePrompter(&messages);
    static QuietFileBoxes fileBoxes;
    SetFileDialogPrompter(&fileBoxes);
    return 0;
}

namespace fuzz {

__attribute__((weak)) Application TargetApplication()
{
    return Application::Widgets;
}

QString ProgramFolder()
{
    return programFolder->path();
}

QString FreshFolder(const QString& name)
{
    const QString path = ProgramFolder() + u'/' + name;
    QDir folder(path);
    if (folder.exists())
        folder.removeRecursively();
    QDir().mkpath(path);
    return path;
}

QString WriteFile(const QString& relativePath, QByteArrayView bytes)
{
    const QString path = ProgramFolder() + u'/' + relativePath;
    QDir().mkpath(QFileInfo(path).path());
    RewriteFile(path, bytes);
    return path;
}

void RewriteFile(const QString& path, QByteArrayView bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes.data(), bytes.size()) != bytes.size())
        Fail("file written", __FILE__, __LINE__, path);
}

QStringList TreeBelow(const QString& folder)
{
    QStringList paths;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(QDir(folder).relativeFilePath(it.next()));
    paths.sort();
    return paths;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int ModeOf(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

void SetMode(const QString& path, int mode)
{
    if (::chmod(QFile::encodeName(path).constData(), mode_t(mode)) != 0)
        Fail("mode set", __FILE__, __LINE__, path);
}

int SomeMode(size_t n)
{
    static constexpr int kModes[] = { 0600, 0640, 0644, 0660, 0664, 0604, 0620, 0700 };
    return kModes[n % (sizeof kModes / sizeof kModes[0])];
}

KeptMode::KeptMode(const QString& path, size_t n)
    : m_path(path)
    , m_mode(SomeMode(n))
{
    SetMode(m_path, m_mode);
}

void KeptMode::check(const char* after) const
{
    const int now = ModeOf(m_path);
    FUZZ_CHECK(now == m_mode,
        QStringLiteral("%1 had mode %2, %3 it has %4")
            .arg(m_path, QString::number(m_mode, 8), QLatin1String(after), QString::number(now, 8)));
}

QStringList TakeMessages()
{
    QStringList messages;
    messages.swap(shownMessages());
    return messages;
}

void AnswerFileBoxesWith(const QString& path)
{
    fileBoxAnswer() = path;
}

void Fail(const char* condition, const char* file, int line, const QString& detail)
{
    std::fprintf(stderr, "\n%s:%d: invariant failed: %s\n  %s\n", file, line, condition, qPrintable(detail));
    std::fflush(stderr);
    removeProgramFolder();
    std::abort();
}

quint8 Input::byte()
{
    if (m_bytes.isEmpty())
        return 0;
    const quint8 b = quint8(m_bytes.front());
    m_bytes = m_bytes.sliced(1);
    return b;
}

} // namespace fuzz
