/*
 * Tests salted password hashes: MakePasswordHash turns a password into a stored text, and
 * PasswordMatches checks a typed password against such a text.
 */
#include "veklib/PasswordHash.h"

#include <gtest/gtest.h>

namespace prx::veklib {
namespace {

TEST(PasswordHash, MatchesOnlyItsOwnPassword) {
    const QString stored = MakePasswordHash(QStringLiteral("Prüfstand-7"));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("Prüfstand-7"), stored));
    // Case, a trailing blank, a missing character, a plain u for ü and the empty text all fail.
    for (const char* other : {"", "prüfstand-7", "Prüfstand-7 ", "Prüfstand-", "Prufstand-7"})
        EXPECT_FALSE(PasswordMatches(QString::fromUtf8(other), stored)) << other;
}

TEST(PasswordHash, EverySaveHasItsOwnSaltAndNoPlainText) {
    const QString a = MakePasswordHash(QStringLiteral("quillbend"));
    const QString b = MakePasswordHash(QStringLiteral("quillbend"));
    // Two hashes of one password differ, so each save carries its own salt, yet both still match.
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains(QStringLiteral("quillbend")));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("quillbend"), a));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("quillbend"), b));
}

TEST(PasswordHash, DefaultIsTheBuiltInServicePassword) {
    const QString stored = QString::fromLatin1(kDefaultServicePasswordHash);
    EXPECT_TRUE(PasswordMatches(QStringLiteral("quillbend"), stored));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("Quillbend"), stored));
}

// The stored text has a part, a '$', then the hash; only the hash, only the part up to '$', a hash
// cut by two characters or other text matches nothing.
TEST(PasswordHash, MalformedStoredValuesMatchNothing) {
    const QString good = MakePasswordHash(QStringLiteral("x"));
    const QString hash_only = good.mid(good.indexOf(u'$'));
    for (const QString& stored :
         {QString(), QStringLiteral("x"), QStringLiteral("$"), hash_only,
          good.left(good.size() - 2), good.left(good.indexOf(u'$') + 1), QStringLiteral("zz$zz")})
        EXPECT_FALSE(PasswordMatches(QStringLiteral("x"), stored)) << stored.toStdString();
}

} // namespace
} // namespace prx::veklib
