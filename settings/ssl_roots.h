#pragma once
// The trusted root certificates for every TLS client of the process: SSL_CERT_FILE names them.
namespace vantorix_main {

// Sets SSL_CERT_FILE, when it is unset or empty, to the certificate bundle that ships beside the
// program ("cacert.pem"), else to the system's bundle; only to a file that exists. Swallows
// every failure. Runs first at start and again when the settings are first loaded.
void _ssl_roots();

}  // namespace vantorix_main
