#pragma once
// A failure reported by the Firebird client or engine, with its formatted text (the lines
// of the status vector joined by " / ") and its first error code.

#include <QString>
#include <stdexcept>

namespace prx::db {

class FbError : public std::runtime_error {
public:
    FbError(const QString& text, long code) : std::runtime_error(text.toStdString()), code_(code) {}

    QString Text() const { return QString::fromStdString(what()); }
    long Code() const { return code_; }

private:
    long code_ = 0;
};

} // namespace prx::db
