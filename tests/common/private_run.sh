# Sourced by a runner once it is inside its private network and mount
# namespaces: loopback up, a work folder "$work" that goes on every way out,
# and trust_test_ca to add the test CA to the host's CA bundle (what Wine's
# WinHTTP trusts) for this namespace only. A runner that starts servers
# defines end_run after sourcing this, to end them first.
ip link set lo up
work=$(mktemp -d "/tmp/vmx_${run_name:-run}_XXXXXX")
end_run() { :; }
finish_run() {
  end_run
  rm -rf "$work"
}
trap finish_run EXIT
# A signal ends the runner; its exit cleans up once.
trap 'exit 130' INT
trap 'exit 143' TERM

trust_test_ca() { # CERT_DIR
  cat /etc/ssl/certs/ca-certificates.crt "$1/ca.pem" >"$work/bundle.crt"
  mount --bind "$work/bundle.crt" /etc/ssl/certs/ca-certificates.crt
}
