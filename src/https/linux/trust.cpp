#include "https/posix/trust.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>

#ifndef VMX_TEST_CA_FILE
#define VMX_TEST_CA_FILE ""
#endif

namespace https {
namespace {

constexpr const char* kExtraCaFile = VMX_TEST_CA_FILE;

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};
struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};

// Runs when the TLS context is set up, after the client has loaded the
// system store: the extra anchor is added beside it, verification stays on.
CURLcode addAnchor(CURL*, void* sslctx, void*) {
  std::unique_ptr<FILE, FileCloser> f(fopen(kExtraCaFile, "r"));
  if (!f) return CURLE_SSL_CACERT_BADFILE;
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslctx));
  int added = 0;
  while (X509* raw = PEM_read_X509(f.get(), nullptr, nullptr, nullptr)) {
    std::unique_ptr<X509, X509Free> cert(raw);
    // An anchor already in the store is not an error.
    X509_STORE_add_cert(store, cert.get());
    ++added;
  }
  // The reader ends on a "no more certificates" error; it must not reach
  // the client's own error checks.
  ERR_clear_error();
  return added > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

}  // namespace

bool addExtraTrust(CURL* curl) {
  if (kExtraCaFile[0] == '\0') return true;
  // A store shared between transfers would not carry the anchor reliably.
  return curl_easy_setopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L) == CURLE_OK &&
         curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, addAnchor) == CURLE_OK;
}

}  // namespace https
