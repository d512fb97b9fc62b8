#pragma once
// Certificates made at run time for the peer's HTTPS side: an authority of
// its own and server certificates it signs (or that sign themselves), each
// with its private key, in PEM. Nothing here is for anything but tests and
// trying a client by hand on this machine.
#include <string>
#include <vector>

namespace netpeer {

class PeerCertificate {
public:
    // A new authority (self-signed, allowed to sign), valid for a month.
    static PeerCertificate MakeAuthority(const std::string& commonName);

    struct Options {
        // Subject alternative names, as "IP:127.0.0.1" or "DNS:localhost".
        std::vector<std::string> names = {"IP:127.0.0.1", "DNS:localhost"};
        // Validity, in seconds from now.
        long notBefore = -3600;
        long notAfter = 30L * 24 * 3600;
        // Signed with its own key instead of the authority's.
        bool selfSigned = false;
    };
    // A server certificate signed by this authority.
    PeerCertificate Issue(const std::string& commonName, const Options& options) const;
    PeerCertificate Issue(const std::string& commonName) const { return Issue(commonName, Options()); }

    bool IsValid() const { return !m_Certificate.empty() && !m_Key.empty(); }
    const std::string& GetCertificatePem() const { return m_Certificate; }
    const std::string& GetKeyPem() const { return m_Key; }

private:
    std::string m_Certificate;
    std::string m_Key;
};

}  // namespace netpeer
