#pragma once

#include <QByteArray>
#include <QString>

// Salted PBKDF2 password hashes, so the server's database never holds a
// password, and a comparison that takes the same time wherever the first
// difference lies.
class PasswordHash
{
public:
    static constexpr int Iterations = 100000;
    static constexpr int SaltBytes = 16;
    static constexpr int HashBytes = 32;

    static QByteArray newSalt();
    static QByteArray derive(const QString &password, const QByteArray &salt, int iterations);
    static bool matches(const QString &password, const QByteArray &salt, int iterations, const QByteArray &hash);
};
