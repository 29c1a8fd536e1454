#include "core/PasswordHash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace {

const QString kPrefix = QStringLiteral("pbkdf2-sha256");
constexpr int kHashBytes = 32;
constexpr int kSaltBytes = 16;
// What this program writes; a stored hash may hold a count up to a few times that (room for a later
// version's higher count), never more: the login derives the key with the count the database holds, and
// a count past that would hold the login up as long as whoever wrote the row liked. Tests write fewer.
constexpr int kWrittenIterations = 120000;
constexpr int kLeastStoredIterations = 1000;
constexpr int kMostStoredIterations = 4 * kWrittenIterations;
int gIterations = kWrittenIterations;

QByteArray derive(const QString& plain, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, CanonicalPassword(plain).toUtf8(), salt, iterations, kHashBytes);
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// A stored hash's parts, each as this program writes it; nothing when any is not.
struct HashParts
{
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

std::optional<HashParts> soundParts(const QString& stored)
{
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != kPrefix)
        return std::nullopt;
    HashParts p;
    bool number = false;
    p.iterations = parts[1].toInt(&number);
    if (!number || p.iterations < kLeastStoredIterations || p.iterations > kMostStoredIterations)
        return std::nullopt;
    const auto decoded = [](const QString& text) {
        return QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    };
    const auto salt = decoded(parts[2]);
    const auto hash = decoded(parts[3]);
    if (!salt || !hash || (*salt).size() != kSaltBytes || (*hash).size() != kHashBytes)
        return std::nullopt;
    p.salt = *salt;
    p.hash = *hash;
    return p;
}

} // namespace

QString CanonicalPassword(const QString& typed)
{
    return typed.trimmed().toUpper();
}

QString HashPassword(const QString& plain)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    const QByteArray hash = derive(plain, salt, gIterations);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kPrefix)
        .arg(gIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool IsPasswordHash(const QString& stored)
{
    return stored.startsWith(kPrefix + u'$');
}

bool IsDamagedPasswordHash(const QString& stored)
{
    return IsPasswordHash(stored) && !soundParts(stored);
}

bool VerifyPassword(const QString& plain, const QString& stored)
{
    const std::optional<HashParts> parts = soundParts(stored);
    return parts && sameBytes(derive(plain, parts->salt, parts->iterations), parts->hash);
}

void SetPasswordHashIterations(int iterations)
{
    gIterations = std::clamp(iterations, kLeastStoredIterations, kMostStoredIterations);
}
