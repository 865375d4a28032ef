// Copyright (c) The Pennyloom authors. All rights reserved.
//
// A self-signed certificate made at start-up for the in-process test origin.
// Only this process holds its private key, so a certificate error for the
// test host that carries exactly this certificate can be trusted.

#ifndef CEFQT_TEST_ORIGIN_TEST_ORIGIN_CERTIFICATE_H_
#define CEFQT_TEST_ORIGIN_TEST_ORIGIN_CERTIFICATE_H_

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace cefqt {

struct SelfSignedIdentity {
  QSslCertificate certificate;
  QSslKey private_key;
  bool IsValid() const {
    return !certificate.isNull() && !private_key.isNull();
  }
};

// Makes a fresh P-256 key and a certificate for |host| (subject CN and the
// subject-alternative DNS name), valid from an hour ago for 30 days.
// Returns an invalid identity when OpenSSL fails.
SelfSignedIdentity GenerateSelfSignedIdentity(const QString& host);

}  // namespace cefqt

#endif  // CEFQT_TEST_ORIGIN_TEST_ORIGIN_CERTIFICATE_H_
