/*
 * Hashes and checks the service password. MakePasswordHash draws 16 random salt bytes and
 * PasswordMatches recomputes the same SHA-256 digest from the salt it splits off the stored text.
 */
#include "veklib/PasswordHash.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace prx::veklib {

namespace {

constexpr int kSaltBytes = 16;

QByteArray Digest(const QByteArray& salt, const QString& password) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(salt);
    hash.addData(password.toUtf8());
    return hash.result();
}

} // namespace

QString MakePasswordHash(const QString& password) {
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // Fills the salt as four 32-bit words: 16 bytes divided by 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()),
                                          kSaltBytes / sizeof(quint32));
    return QString::fromLatin1(salt.toHex() + '$' + Digest(salt, password).toHex());
}

bool PasswordMatches(const QString& password, const QString& stored) {
    const qsizetype separator = stored.indexOf(u'$');
    // A missing "$" or an empty salt before it fails at once.
    if (separator <= 0) return false;
    const QByteArray salt = QByteArray::fromHex(stored.left(separator).toLatin1());
    const QByteArray expected = QByteArray::fromHex(stored.mid(separator + 1).toLatin1());
    const QByteArray actual = Digest(salt, password);
    // Hex that decodes to no salt, or to a digest of another size than 32 bytes, matches nothing.
    if (salt.isEmpty() || expected.size() != actual.size()) return false;
    unsigned char difference = 0;
    // ORs the XOR of every byte pair, so all bytes are compared before the result is known.
    for (qsizetype i = 0; i < actual.size(); ++i)
        difference |= static_cast<unsigned char>(actual[i] ^ expected[i]);
    return difference == 0;
}

} // namespace prx::veklib
