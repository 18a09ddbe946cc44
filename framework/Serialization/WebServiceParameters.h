// How to reach a remote HTTP(S) service: URL, credentials, client certificate, headers, time-out
// and free user properties, with their two JSON forms.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace Velkora
{
  class WebServiceParameters
  {
  private:
    std::string url_;
    std::string username_;
    std::string password_;
    std::string certificateFile_;
    std::string certificateKeyFile_;
    std::string certificateKeyPassword_;
    bool pkcs11Enabled_;
    std::map<std::string, std::string> headers_;
    std::map<std::string, std::string> userProperties_;
    uint32_t timeout_;

    void UnserializeSimple(const Json::Value& array);

    void UnserializeAdvanced(const Json::Value& object);

  public:
    // The local server's own HTTP endpoint, without credentials or any advanced setting.
    WebServiceParameters();

    // As Unserialize.
    explicit WebServiceParameters(const Json::Value& serialized);

    const std::string& GetUrl() const { return url_; }

    // "http://..." or "https://..." when a scheme is given, or a scheme-less address; a "/" is
    // appended if missing. ErrorCode_BadFileFormat ("Empty URL", "Bad URL: <url>") otherwise.
    void SetUrl(const std::string& url);

    void ClearCredentials();

    // ErrorCode_BadFileFormat for a password without username.
    void SetCredentials(const std::string& username, const std::string& password);

    const std::string& GetUsername() const { return username_; }

    const std::string& GetPassword() const { return password_; }

    void ClearClientCertificate();

    // ErrorCode_ParameterOutOfRange for an empty certificate file; an empty key password is
    // allowed with a warning.
    void SetClientCertificate(const std::string& certificateFile,
                              const std::string& certificateKeyFile,
                              const std::string& certificateKeyPassword);

    // ErrorCode_InexistentFile if a file that is set is not a regular file.
    void CheckClientCertificate() const;

    const std::string& GetCertificateFile() const { return certificateFile_; }

    const std::string& GetCertificateKeyFile() const { return certificateKeyFile_; }

    const std::string& GetCertificateKeyPassword() const { return certificateKeyPassword_; }

    void SetPkcs11Enabled(bool enabled) { pkcs11Enabled_ = enabled; }

    bool IsPkcs11Enabled() const { return pkcs11Enabled_; }

    // In seconds; 0 for none.
    void SetTimeout(uint32_t seconds) { timeout_ = seconds; }

    uint32_t GetTimeout() const { return timeout_; }

    bool HasTimeout() const { return timeout_ != 0; }

    // Sets or replaces the header.
    void AddHttpHeader(const std::string& key, const std::string& value);

    void ClearHttpHeaders() { headers_.clear(); }

    const std::map<std::string, std::string>& GetHttpHeaders() const { return headers_; }

    void ListHttpHeaders(std::set<std::string>& target) const;

    bool LookupHttpHeader(std::string& value, const std::string& key) const;

    // Sets or replaces the property; ErrorCode_ParameterOutOfRange for a key of the JSON form
    // ("Url", "Timeout"...).
    void AddUserProperty(const std::string& key, const std::string& value);

    void ClearUserProperties() { userProperties_.clear(); }

    const std::map<std::string, std::string>& GetUserProperties() const { return userProperties_; }

    void ListUserProperties(std::set<std::string>& target) const;

    bool LookupUserProperty(std::string& value, const std::string& key) const;

    // `defaultValue` when absent; ErrorCode_BadFileFormat for a value other than "1", "true",
    // "0" or "false".
    bool GetBooleanUserProperty(const std::string& key, bool defaultValue) const;

    // Whether anything beyond the URL and the credentials is set.
    bool IsAdvancedFormatNeeded() const;

    // The array [url] or [url, username, password] unless the object form is forced or needed;
    // without `includePasswords`, passwords are left out (an empty string in the array).
    void Serialize(Json::Value& target, bool forceAdvancedFormat, bool includePasswords) const;

    // For display: no password, no key file, no header value.
    void FormatPublic(Json::Value& target) const;

    // An array (the simple form) or an object (the advanced form); anything else, or any
    // malformed content, raises ErrorCode_BadFileFormat and leaves the parameters unchanged.
    void Unserialize(const Json::Value& serialized);
  };
} // namespace Velkora
