#pragma once

#include <QString>

namespace tally::testsupport {

// A certificate authority and a server certificate for localhost / 127.0.0.1, made at test time
// in a temporary folder. Nothing is shipped: each test process makes its own.
struct TestPki {
    QString dir;
    QString caCertFile;     // PEM of the CA to trust
    QString serverCertFile; // PEM chain of the server certificate (leaf, then CA)
    QString serverKeyFile;  // PEM of the server's private key

    // One PKI for the whole test process, made on first use.
    static const TestPki& shared();
    // A second PKI whose CA nothing trusts (to see a certificate refused).
    static const TestPki& untrusted();
    // Makes a fresh PKI in the given folder; empty fields on failure.
    static TestPki make(const QString& dir, const QString& commonName);
};

} // namespace tally::testsupport
