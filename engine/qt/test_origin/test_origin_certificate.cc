// Copyright (c) The Pennyloom authors. All rights reserved.

#include "test_origin/test_origin_certificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace cefqt {

namespace {

// Builds a throwaway self-signed TLS identity with OpenSSL and hands it over as Qt objects.
// GenerateSelfSignedIdentity() makes the key, has MakeCertificate() fill in and sign the
// certificate, then passes both through in-memory PEM text into QSslCertificate and QSslKey. The
// scoped pointers built on these deleters free the OpenSSL objects on each return path, so a
// failing step can simply return early.
struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using ScopedPkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using ScopedX509 = std::unique_ptr<X509, X509Free>;
using ScopedBio = std::unique_ptr<BIO, BioFree>;

// The pointer from BIO_get_mem_data() refers to memory the BIO owns, so the bytes are copied out
// before the BIO is freed.
QByteArray BioContents(BIO* bio) {
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  return size > 0 ? QByteArray(data, static_cast<qsizetype>(size))
                  : QByteArray();
}

bool AddExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension =
      X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!extension)
    return false;
  // X509_add_ext() stores a copy, so the extension is freed here whether or not adding it worked.
  const bool added = X509_add_ext(cert, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

bool SetRandomSerial(X509* cert) {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof(bytes)) != 1)
    return false;
  bytes[0] &= 0x7F;  // Keep the serial positive.
  BIGNUM* number = BN_bin2bn(bytes, sizeof(bytes), nullptr);
  if (!number)
    return false;
  // Writes into the serial that the certificate already owns, so only the BIGNUM needs freeing.
  const bool set =
      BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert)) != nullptr;
  BN_free(number);
  return set;
}

ScopedX509 MakeCertificate(EVP_PKEY* key, const QByteArray& host) {
  ScopedX509 cert(X509_new());
  // Version numbers count from zero: 2 means X.509 v3, which the extensions below require.
  if (!cert || X509_set_version(cert.get(), 2) != 1 ||
      !SetRandomSerial(cert.get())) {
    return nullptr;
  }
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
  if (X509_set_pubkey(cert.get(), key) != 1)
    return nullptr;

  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(
      name, "CN", MBSTRING_UTF8,
      reinterpret_cast<const unsigned char*>(host.constData()), -1, -1, 0);
  // Subject and issuer are the same name, as a self-signed certificate needs, so this must follow
  // the CN entry.
  X509_set_issuer_name(cert.get(), name);

  const QByteArray alt_name = "DNS:" + host;
  if (!AddExtension(cert.get(), NID_subject_alt_name, alt_name.constData()) ||
      !AddExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE") ||
      !AddExtension(cert.get(), NID_ext_key_usage, "serverAuth")) {
    return nullptr;
  }
  // The signature covers all the fields above, so signing comes last.
  if (X509_sign(cert.get(), key, EVP_sha256()) == 0)
    return nullptr;
  return cert;
}

}  // namespace

SelfSignedIdentity GenerateSelfSignedIdentity(const QString& host) {
  SelfSignedIdentity identity;
  ScopedPkey key(EVP_EC_gen("P-256"));
  if (!key)
    return identity;
  ScopedX509 cert = MakeCertificate(key.get(), host.toUtf8());
  if (!cert)
    return identity;

  ScopedBio cert_bio(BIO_new(BIO_s_mem()));
  ScopedBio key_bio(BIO_new(BIO_s_mem()));
  if (!cert_bio || !key_bio ||
      PEM_write_bio_X509(cert_bio.get(), cert.get()) != 1 ||
      PEM_write_bio_PrivateKey(key_bio.get(), key.get(), nullptr, nullptr, 0,
                               nullptr, nullptr) != 1) {
    // Both members are still null here, so IsValid() is false.
    return identity;
  }
  identity.certificate =
      QSslCertificate(BioContents(cert_bio.get()), QSsl::Pem);
  identity.private_key =
      QSslKey(BioContents(key_bio.get()), QSsl::Ec, QSsl::Pem);
  return identity;
}

}  // namespace cefqt
