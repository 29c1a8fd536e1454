#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares. A target is one function, LLVMFuzzerTestOneInput, that hands the
// bytes of one input to an entry point of the program that reads outside bytes, and checks what the
// program promises about them beyond not crashing. It is built two ways from the same source: under
// libFuzzer by scripts/fuzz, and as an ordinary test program (ReplayMain.cpp) that feeds it every file
// of its corpus, so an input that once failed fails the test run if it ever fails again.
//
// The set-up is done once per process (LLVMFuzzerInitialize), never per input: an offscreen
// application (or a core one, for a target that needs no more), a program folder of its own below the
// temporary folder, a registry folder inside it, message boxes and file boxes answered without an
// operator, and Qt's own warnings kept off the output. A target keeps what it sets up for itself
// (a window, a scratch file) in statics, made at its first input.

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

// The application object a target's entry point needs. Widgets unless the target defines
// TargetApplication itself to say it needs less: a widget application costs a worker process its
// start-up, and libFuzzer's workers start again and again.
enum class Application
{
    Core, // files and text only
    Widgets // windows, pictures, fonts
};
Application TargetApplication();

// The program folder of this process (gPaths and OSTREL_HOME point at it), without a trailing "/".
QString ProgramFolder();
// A folder below the program folder that holds nothing else: emptied (or made) on each call.
QString FreshFolder(const QString& name);
// Writes bytes to a file below the program folder, making its folder; the file's full path.
QString WriteFile(const QString& relativePath, QByteArrayView bytes);
// Writes bytes over a file whose folder exists (a target writing its input to the same file each time).
void RewriteFile(const QString& path, QByteArrayView bytes);
// Every file and folder below a folder, as paths relative to it, in name order.
QStringList TreeBelow(const QString& folder);
// The bytes of a file; empty when it cannot be read.
QByteArray ReadFile(const QString& path);

// The permission bits of a file (owner, group, others, and the set-id and sticky bits), read by the
// system's own stat, not through the program's file layer; -1 when the file is not there.
int ModeOf(const QString& path);
// Gives the file the mode of ModeOf's kind; fails the input when the system refuses.
void SetMode(const QString& path, int mode);
// One of the modes a file the program replaces may have been given by someone (shared with a group,
// read by everyone, owner-only), chosen by n.
int SomeMode(size_t n);
// Gives a file one of those modes (SomeMode(n)) and fails the input, at each check, when a write of
// the program has left it another: a file someone shared or closed keeps what they gave it.
class KeptMode
{
public:
    KeptMode(const QString& path, size_t n);
    void check(const char* after) const;

private:
    QString m_path;
    int m_mode;
};

// Bytes in hexadecimal, for the messages of failed invariants.
inline QString Hex(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex(' '));
}

// The message boxes shown since the last call (their texts), answered with their default button.
QStringList TakeMessages();
// The file the next file box answers with ("" cancels it).
void AnswerFileBoxesWith(const QString& path);

// The sentinel values of the secrets a started program must never be handed.
inline const QString kSecretDbPassword = QStringLiteral("fuzz-db-secret");
inline const QString kSecretOperatorHash = QStringLiteral("fuzz-operator-hash");

// An invariant failed: prints what and why, and aborts, so that libFuzzer keeps the input and the
// replay test fails.
[[noreturn]] void Fail(const char* condition, const char* file, int line, const QString& detail);

// A small reader of the input for targets that take some choices from it before the rest.
class Input
{
public:
    Input(const uint8_t* data, size_t size)
        : m_bytes(reinterpret_cast<const char*>(data), qsizetype(size))
    {
    }
    bool empty() const { return m_bytes.isEmpty(); }
    // The next byte (0 once the input is used up).
    quint8 byte();
    // Everything not taken yet.
    QByteArrayView rest() const { return m_bytes; }

private:
    QByteArrayView m_bytes;
};

} // namespace fuzz

#define FUZZ_CHECK(condition, detail)                                                                                  \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::fuzz::Fail(#condition, __FILE__, __LINE__, (detail));                                                    \
    } while (false)
