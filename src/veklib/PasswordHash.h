#pragma once
// The service password that guards destructive actions is kept only as a salted hash
// ("salt$hash", both hex; SHA-256 over the salt bytes followed by the UTF-8 password), so
// the settings file never shows it.

#include <QString>

namespace prx::veklib {

// Hash of the built-in service password, the default of its setting.
inline constexpr const char* kDefaultServicePasswordHash =
    "5f0c2a9e7d41b3866e19d2a4c07b58f1$"
    "c741061460b01e1ef1f51e77fab494c4de5d62df10d1ac4b29cae9f925c03091";

// A new hash of `password` with a fresh random salt.
QString MakePasswordHash(const QString& password);

// True when `password` matches `stored` ("salt$hash"). The comparison takes the same time
// wherever the first difference lies. A malformed `stored` matches nothing.
bool PasswordMatches(const QString& password, const QString& stored);

} // namespace prx::veklib
