#pragma once

#include <QString>

// Operator passwords are stored as salted PBKDF2-SHA256 hashes:
// "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>". The plain password is trimmed and
// upper-cased before hashing, as operators type it without regard to case.
QString HashPassword(const QString& plain);
bool VerifyPassword(const QString& plain, const QString& stored);
// True when the stored value is in the hash's form (a value written by an older tool is plain text).
bool IsPasswordHash(const QString& stored);
// True for a value in the hash's form that this program would not have written: an iteration count
// outside the counts it writes (with room above), a salt or digest of another size, text that is not
// base64. No password matches it, and it is never taken for a plain password.
bool IsDamagedPasswordHash(const QString& stored);
// The form in which a typed password is hashed and compared.
QString CanonicalPassword(const QString& typed);

// Iterations for new hashes, within the counts a stored hash may hold; tests lower it, since the count
// is kept in each hash.
void SetPasswordHashIterations(int iterations);
