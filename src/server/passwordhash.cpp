/*
 * Makes random salts and derives PBKDF2-HMAC-SHA256 keys of HashBytes bytes from the UTF-8
 * password. A password is checked by deriving again with the stored salt and iteration count.
 */
#include "server/passwordhash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

QByteArray PasswordHash::newSalt()
{
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    // Fills the 16 bytes as four 32-bit words.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(salt.data()),
                                         reinterpret_cast<quint32 *>(salt.data() + SaltBytes));
    return salt;
}

QByteArray PasswordHash::derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              HashBytes);
}

bool PasswordHash::matches(const QString &password, const QByteArray &salt, int iterations, const QByteArray &hash)
{
    const QByteArray derived = derive(password, salt, iterations);
    // An empty stored hash never matches. Otherwise every byte is compared, ORing the differences,
    // without stopping early.
    if (derived.size() != hash.size() || hash.isEmpty())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < hash.size(); ++i)
        difference |= static_cast<unsigned char>(derived.at(i) ^ hash.at(i));
    return difference == 0;
}
