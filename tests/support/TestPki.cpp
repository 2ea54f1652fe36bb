/*
 * Builds a throwaway PKI with OpenSSL: a self-signed CA certificate and a server certificate for
 * localhost signed by it, each on a new P-256 key, written as PEM files into a folder. makeIn does
 * the work and fills the returned TestPki only once all three files are written, so any failure
 * leaves every field empty. make creates the folder first; shared and untrusted each build one PKI
 * per process in their own subfolder of a single temporary root.
 */
#include "tests/support/TestPki.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace tally::testsupport {
namespace {

// One deleter type serves three OpenSSL handle kinds; overloading picks the matching free function
// for each unique_ptr alias below.
struct Deleters {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleters>;
using CertPtr = std::unique_ptr<X509, Deleters>;
using BioPtr = std::unique_ptr<BIO, Deleters>;

KeyPtr makeKey() {
    return KeyPtr(EVP_EC_gen("P-256"));
}

// The context names the issuer so that values such as "keyid:always" can take the issuer's key
// identifier. Returns false when OpenSSL rejects the value or cannot add it; the local extension
// is freed either way.
bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) {
        return false;
    }
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// A null issuer makes the certificate self-signed: its issuer name and the extension context come
// from the certificate itself, while issuerKey signs it.
CertPtr makeCert(EVP_PKEY* key, const QString& commonName, long serial, X509* issuer, EVP_PKEY* issuerKey,
                 bool isCa) {
    CertPtr cert(X509_new());
    // Version value 2 means X.509 v3, which the extensions below need.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from one hour back until 30 days ahead (60·60·24·30 = 2,592,000 seconds).
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 30);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    X509* issuerCert = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(issuerCert));
    bool ok = true;
    if (isCa) {
        ok &= addExtension(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        ok &= addExtension(cert.get(), issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
        ok &= addExtension(cert.get(), issuerCert, NID_subject_key_identifier, "hash");
    } else {
        ok &= addExtension(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:FALSE");
        ok &=
            addExtension(cert.get(), issuerCert, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        ok &= addExtension(cert.get(), issuerCert, NID_ext_key_usage, "serverAuth");
        // The server certificate names only localhost and 127.0.0.1.
        ok &= addExtension(cert.get(), issuerCert, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
        ok &= addExtension(cert.get(), issuerCert, NID_subject_key_identifier, "hash");
        ok &= addExtension(cert.get(), issuerCert, NID_authority_key_identifier, "keyid:always");
    }
    // Because of the &= chain, one failed extension discards the whole certificate; X509_sign
    // returns 0 on failure.
    if (!ok || X509_sign(cert.get(), issuerKey, EVP_sha256()) == 0) {
        return nullptr;
    }
    return cert;
}

// True only when the file opens and the writer returns 1; the BIO is freed when it leaves scope.
bool writePem(const QString& path, const std::function<int(BIO*)>& write) {
    BioPtr bio(BIO_new_file(QFile::encodeName(path).constData(), "w"));
    return bio && write(bio.get()) == 1;
}

TestPki makeIn(const QString& dir, const QString& commonName) {
    TestPki pki;
    KeyPtr caKey = makeKey();
    KeyPtr serverKey = makeKey();
    if (!caKey || !serverKey) {
        return pki;
    }
    CertPtr ca = makeCert(caKey.get(), commonName + QStringLiteral(" CA"), 1, nullptr, caKey.get(), true);
    if (!ca) {
        return pki;
    }
    CertPtr server = makeCert(serverKey.get(), QStringLiteral("localhost"), 2, ca.get(), caKey.get(), false);
    if (!server) {
        return pki;
    }
    const QString caFile = dir + QStringLiteral("/ca.pem");
    const QString certFile = dir + QStringLiteral("/server.pem");
    const QString keyFile = dir + QStringLiteral("/server.key");
    // The server file carries the leaf, then the CA, so it holds the whole chain; the key is
    // written without encryption. Writing stops at the first failure, which can leave earlier
    // files behind.
    const bool ok =
        writePem(caFile, [&](BIO* b) { return PEM_write_bio_X509(b, ca.get()); }) &&
        writePem(certFile,
                 [&](BIO* b) {
                     return PEM_write_bio_X509(b, server.get()) == 1 && PEM_write_bio_X509(b, ca.get()) == 1
                                ? 1
                                : 0;
                 }) &&
        writePem(keyFile, [&](BIO* b) {
            return PEM_write_bio_PrivateKey(b, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
        });
    if (!ok) {
        return pki;
    }
    pki.dir = dir;
    pki.caCertFile = caFile;
    pki.serverCertFile = certFile;
    pki.serverKeyFile = keyFile;
    return pki;
}

// Each name gets its own subfolder and CA common name ("trusted CA", "untrusted CA"). The TestPki
// is allocated on the heap and never freed, so the returned reference stays valid until the
// process ends.
const TestPki& sharedIn(const char* name) {
    // The folder lives as long as the test process.
    static QTemporaryDir* root = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/tally-pki-XXXXXX"));
    const QString dir = root->path() + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(dir);
    return *new TestPki(makeIn(dir, QLatin1String(name)));
}

} // namespace

TestPki TestPki::make(const QString& dir, const QString& commonName) {
    QDir().mkpath(dir);
    return makeIn(dir, commonName);
}

// The local static is set on the first call only, so every caller gets the same files.
const TestPki& TestPki::shared() {
    static const TestPki& pki = sharedIn("trusted");
    return pki;
}

const TestPki& TestPki::untrusted() {
    static const TestPki& pki = sharedIn("untrusted");
    return pki;
}

} // namespace tally::testsupport
