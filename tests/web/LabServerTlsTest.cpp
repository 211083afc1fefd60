// The lab view with TLS, as a plant sets it up for access beyond the station PC: a
// certificate and key made here with the openssl tool, the server on a free loopback port.
// A client that trusts the certificate reads the status; a client that does not, and one
// that talks plain HTTP, read nothing; unreadable files keep the view from starting at
// all, so it never serves in the clear what was meant to be encrypted.

#include "HttpClient.h"
#include "web/LabServer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace prx::web {
namespace {

// The openssl options of a new key of each kind.
struct KeyKind {
    const char* name;
    QStringList newkey;
};

class LabServerTls : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString Path(const QString& name) const { return dir_.filePath(name); }

    // A self-signed certificate for 127.0.0.1 and its key, as PEM files.
    void MakeCertificate(const KeyKind& kind, const QString& certificate, const QString& key) {
        QProcess openssl;
        QStringList args{QStringLiteral("req"), QStringLiteral("-x509")};
        args << kind.newkey;
        args << QStringLiteral("-nodes") << QStringLiteral("-days") << QStringLiteral("2")
             << QStringLiteral("-subj") << QStringLiteral("/CN=127.0.0.1")
             << QStringLiteral("-addext") << QStringLiteral("subjectAltName=IP:127.0.0.1")
             << QStringLiteral("-keyout") << Path(key) << QStringLiteral("-out")
             << Path(certificate);
        openssl.start(QStringLiteral("openssl"), args);
        ASSERT_TRUE(openssl.waitForFinished(60000));
        ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    }

    LabSettings TlsSettings(const QString& certificate, const QString& key) const {
        LabSettings settings;
        settings.port = 0;
        settings.name = QStringLiteral("Prüfstand 9");
        settings.certificate_file = certificate.isEmpty() ? QString() : Path(certificate);
        settings.private_key_file = key.isEmpty() ? QString() : Path(key);
        return settings;
    }

    QTemporaryDir dir_;
};

class TlsKeys : public LabServerTls, public testing::WithParamInterface<KeyKind> {};

TEST_P(TlsKeys, OnlyAClientThatTrustsTheCertificateReads) {
    if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS in this Qt";
    MakeCertificate(GetParam(), QStringLiteral("cert.pem"), QStringLiteral("key.pem"));
    LabServer server(TlsSettings(QStringLiteral("cert.pem"), QStringLiteral("key.pem")), {});
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    EXPECT_TRUE(server.Address().startsWith(QStringLiteral("https://")))
        << server.Address().toStdString();

    const auto certificates = QSslCertificate::fromPath(Path(QStringLiteral("cert.pem")));
    ASSERT_EQ(certificates.size(), 1);
    QSslSocket trusting;
    QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
    trust.setCaCertificates(certificates);
    trusting.setSslConfiguration(trust);
    trusting.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.Port());
    ASSERT_TRUE(trusting.waitForEncrypted(10000)) << trusting.errorString().toStdString();
    trusting.write("GET /api/status HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    const test::HttpAnswer answer = test::ReadAnswer(trusting, 10000);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(QJsonDocument::fromJson(answer.body).object().value("station").toString(),
              QStringLiteral("Prüfstand 9"));

    // Without the certificate among its trusted ones, the client refuses the server.
    QSslSocket untrusting;
    untrusting.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.Port());
    EXPECT_FALSE(untrusting.waitForEncrypted(10000));
    EXPECT_FALSE(untrusting.sslHandshakeErrors().isEmpty());

    // Plain HTTP gets no answer, and the server ends the connection.
    const test::HttpAnswer plain = test::Exchange(
        server.Port(), "GET /api/status HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
        10000);
    EXPECT_EQ(plain.status, 0);
    EXPECT_TRUE(plain.closed);
    EXPECT_FALSE(plain.body.contains("Prüfstand"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TlsKeys,
    testing::Values(KeyKind{"rsa", {QStringLiteral("-newkey"), QStringLiteral("rsa:2048")}},
                    KeyKind{"ec",
                            {QStringLiteral("-newkey"), QStringLiteral("ec"),
                             QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1")}}),
    [](const auto& info) { return std::string(info.param.name); });

// A free loopback port: taken, then let go.
quint16 FreePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    return probe.serverPort();
}

TEST_F(LabServerTls, UnreadableFilesKeepTheViewFromStarting) {
    MakeCertificate(
        KeyKind{"ec",
                {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                 QStringLiteral("ec_paramgen_curve:prime256v1")}},
        QStringLiteral("cert.pem"), QStringLiteral("key.pem"));
    QFile garbage(Path(QStringLiteral("garbage.pem")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("-----BEGIN PRIVATE KEY-----\nnot a key\n-----END PRIVATE KEY-----\n");
    garbage.close();

    struct Case {
        const char* name;
        const char* certificate;
        const char* key;
        const char* says;
    };
    for (const Case& c :
         {Case{"missing_key", "cert.pem", "absent.pem", "Zertifikat oder Schlüssel nicht lesbar"},
          Case{"bad_key", "cert.pem", "garbage.pem", "Zertifikat oder Schlüssel nicht lesbar"},
          Case{"key_for_certificate", "key.pem", "key.pem",
               "Zertifikat oder Schlüssel nicht lesbar"},
          Case{"missing_certificate", "absent.pem", "key.pem",
               "Zertifikat oder Schlüssel nicht lesbar"},
          Case{"key_without_certificate", "", "key.pem", "Zertifikat"}}) {
        SCOPED_TRACE(c.name);
        LabSettings settings =
            TlsSettings(QString::fromLatin1(c.certificate), QString::fromLatin1(c.key));
        settings.port = FreePort();
        ASSERT_NE(settings.port, 0);
        LabServer server(settings, {});
        QString error;
        EXPECT_FALSE(server.Start(&error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
        EXPECT_FALSE(server.IsRunning());
        // Nothing listens: not in the clear, not at all.
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), settings.port);
        EXPECT_FALSE(probe.waitForConnected(2000));
    }
}

} // namespace
} // namespace prx::web
