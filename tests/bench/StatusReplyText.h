#pragma once
// Status reply texts for the tests: 54 fields with a distinct value in every field, so a
// field read from the wrong place shows.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace prx::test {

inline QStringList StatusFields() {
    QStringList f;
    f << "20231204153012" // 1
      << "1"
      << "3"
      << "77"
      << "42"
      << "1"
      << "2"
      << "17"
      << "113"
      << "205";                                                      // 2-10
    f << "0123456789+123456789F123456789?1234567890123456789012345"; // 11
    f << "10"
      << "123456"
      << "789"
      << "17"; // 12-15
    // 16-28: slots 0 to 12, /10
    f << "251"
      << "-52"
      << "243"
      << "201"
      << "305"
      << "299"
      << "6543"
      << "6012"
      << "4321"
      << "4100"
      << "1555"
      << "1444"
      << "111";
    f << "3"
      << "125"
      << "15000"
      << "1234567"
      << "2500000"
      << "85"; // 29-34
    f << "14500"
      << "2505"
      << "123"
      << "215"; // 35-38
    f << "301"
      << "285"
      << "300"
      << "65"
      << "120"; // string 1: 39-43
    f << "302"
      << "286"
      << "0"
      << "66"
      << "121"; // string 2: 44-48
    f << "303"
      << "287"
      << "65535"
      << "0"
      << "122"; // string 3: 49-53
    f << "3";   // 54
    return f;
}

inline QString StatusPayload(const QStringList& fields) {
    return fields.join(QLatin1Char(','));
}

// The whole reply as it comes over the wire: letter, payload, "#".
inline QByteArray StatusReplyBytes(const QStringList& fields) {
    return "Z" + StatusPayload(fields).toLatin1() + "#";
}

inline QStringList StatusFieldsWith(int n, const QString& value) {
    QStringList f = StatusFields();
    f[n - 1] = value;
    return f;
}

} // namespace prx::test
