// The parameters of a remote web service and their simple (array) and advanced (object) forms.
#include "Serialization/WebServiceParameters.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"
#include "Serialization/SerializationToolbox.h"
#include "Toolbox/SystemToolbox.h"
#include "Toolbox/Toolbox.h"

#include <exception>

namespace Velkora
{
  namespace
  {
    // The development server's own address: what a configuration without URL points at.
    const char* const DEFAULT_URL = "http://127.0.0.1:8042/";

    const char* const KEY_CERTIFICATE_FILE = "CertificateFile";
    const char* const KEY_CERTIFICATE_KEY_FILE = "CertificateKeyFile";
    const char* const KEY_CERTIFICATE_KEY_PASSWORD = "CertificateKeyPassword";
    const char* const KEY_HTTP_HEADERS = "HttpHeaders";
    const char* const KEY_PASSWORD = "Password";
    const char* const KEY_PKCS11 = "Pkcs11";
    const char* const KEY_URL = "Url";
    const char* const KEY_URL_2 = "URL";
    const char* const KEY_USERNAME = "Username";
    const char* const KEY_TIMEOUT = "Timeout";

    bool IsReservedKey(const std::string& key)
    {
      for (const char* reserved : {KEY_CERTIFICATE_FILE, KEY_CERTIFICATE_KEY_FILE,
                                   KEY_CERTIFICATE_KEY_PASSWORD, KEY_HTTP_HEADERS, KEY_PASSWORD,
                                   KEY_PKCS11, KEY_URL, KEY_URL_2, KEY_USERNAME, KEY_TIMEOUT})
      {
        if (key == reserved)
        {
          return true;
        }
      }
      return false;
    }

    // A string member, else ErrorCode_BadFileFormat; `defaultValue` when absent.
    std::string ReadOptionalString(const Json::Value& object, const char* key,
                                   const std::string& defaultValue = "")
    {
      return SerializationToolbox::ReadString(object, key, defaultValue);
    }
  } // namespace

  WebServiceParameters::WebServiceParameters()
      : url_(DEFAULT_URL), pkcs11Enabled_(false), timeout_(0)
  {
  }

  WebServiceParameters::WebServiceParameters(const Json::Value& serialized) : WebServiceParameters()
  {
    Unserialize(serialized);
  }

  void WebServiceParameters::SetUrl(const std::string& url)
  {
    if (url.empty())
    {
      throw VelkoraException(ErrorCode_BadFileFormat, "Empty URL", false);
    }
    if (url.find("://") != std::string::npos && !Toolbox::StartsWith(url, "http://") &&
        !Toolbox::StartsWith(url, "https://"))
    {
      throw VelkoraException(ErrorCode_BadFileFormat, "Bad URL: " + url, false);
    }
    url_ = (url.back() == '/') ? url : url + "/";
  }

  void WebServiceParameters::ClearCredentials()
  {
    username_.clear();
    password_.clear();
  }

  void WebServiceParameters::SetCredentials(const std::string& username,
                                            const std::string& password)
  {
    if (username.empty() && !password.empty())
    {
      throw VelkoraException(ErrorCode_BadFileFormat);
    }
    username_ = username;
    password_ = password;
  }

  void WebServiceParameters::ClearClientCertificate()
  {
    certificateFile_.clear();
    certificateKeyFile_.clear();
    certificateKeyPassword_.clear();
  }

  void WebServiceParameters::SetClientCertificate(const std::string& certificateFile,
                                                  const std::string& certificateKeyFile,
                                                  const std::string& certificateKeyPassword)
  {
    if (certificateFile.empty())
    {
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }
    if (certificateKeyPassword.empty())
    {
      LOG(WARNING) << "No password specified for certificate key file: " << certificateKeyFile;
    }
    certificateFile_ = certificateFile;
    certificateKeyFile_ = certificateKeyFile;
    certificateKeyPassword_ = certificateKeyPassword;
  }

  void WebServiceParameters::CheckClientCertificate() const
  {
    if (!certificateFile_.empty() && !SystemToolbox::IsRegularFile(certificateFile_))
    {
      throw VelkoraException(ErrorCode_InexistentFile,
                             "Cannot open certificate file: " + certificateFile_, true);
    }
    if (!certificateKeyFile_.empty() && !SystemToolbox::IsRegularFile(certificateKeyFile_))
    {
      throw VelkoraException(ErrorCode_InexistentFile,
                             "Cannot open key file: " + certificateKeyFile_, true);
    }
  }

  void WebServiceParameters::AddHttpHeader(const std::string& key, const std::string& value)
  {
    headers_[key] = value;
  }

  void WebServiceParameters::ListHttpHeaders(std::set<std::string>& target) const
  {
    target.clear();
    for (const auto& header : headers_)
    {
      target.insert(header.first);
    }
  }

  bool WebServiceParameters::LookupHttpHeader(std::string& value, const std::string& key) const
  {
    std::map<std::string, std::string>::const_iterator found = headers_.find(key);
    if (found == headers_.end())
    {
      return false;
    }
    value = found->second;
    return true;
  }

  void WebServiceParameters::AddUserProperty(const std::string& key, const std::string& value)
  {
    if (IsReservedKey(key))
    {
      throw VelkoraException(ErrorCode_ParameterOutOfRange,
                             "Cannot use this reserved key to name an user property: " + key,
                             false);
    }
    userProperties_[key] = value;
  }

  void WebServiceParameters::ListUserProperties(std::set<std::string>& target) const
  {
    target.clear();
    for (const auto& property : userProperties_)
    {
      target.insert(property.first);
    }
  }

  bool WebServiceParameters::LookupUserProperty(std::string& value, const std::string& key) const
  {
    std::map<std::string, std::string>::const_iterator found = userProperties_.find(key);
    if (found == userProperties_.end())
    {
      return false;
    }
    value = found->second;
    return true;
  }

  bool WebServiceParameters::GetBooleanUserProperty(const std::string& key, bool defaultValue) const
  {
    std::string value;
    if (!LookupUserProperty(value, key))
    {
      return defaultValue;
    }
    bool result = false;
    if (!SerializationToolbox::ParseBoolean(result, value))
    {
      throw VelkoraException(ErrorCode_BadFileFormat,
                             "Bad value for a Boolean user property in the parameters of a Web "
                             "service: Property \"" +
                                 key + "\" equals: " + value,
                             false);
    }
    return result;
  }

  bool WebServiceParameters::IsAdvancedFormatNeeded() const
  {
    return !certificateFile_.empty() || !certificateKeyFile_.empty() ||
           !certificateKeyPassword_.empty() || pkcs11Enabled_ || !headers_.empty() ||
           !userProperties_.empty() || timeout_ != 0;
  }

  void WebServiceParameters::Serialize(Json::Value& target, bool forceAdvancedFormat,
                                       bool includePasswords) const
  {
    const bool hasCredentials = !username_.empty() || !password_.empty();
    if (forceAdvancedFormat || IsAdvancedFormatNeeded())
    {
      target = Json::objectValue;
      target[KEY_URL] = url_;
      if (hasCredentials)
      {
        target[KEY_USERNAME] = username_;
        if (includePasswords)
        {
          target[KEY_PASSWORD] = password_;
        }
      }
      if (!certificateFile_.empty())
      {
        target[KEY_CERTIFICATE_FILE] = certificateFile_;
      }
      if (!certificateKeyFile_.empty())
      {
        target[KEY_CERTIFICATE_KEY_FILE] = certificateKeyFile_;
      }
      if (!certificateKeyPassword_.empty() && includePasswords)
      {
        target[KEY_CERTIFICATE_KEY_PASSWORD] = certificateKeyPassword_;
      }
      target[KEY_PKCS11] = pkcs11Enabled_;
      target[KEY_TIMEOUT] = timeout_;
      target[KEY_HTTP_HEADERS] = Json::objectValue;
      for (const auto& header : headers_)
      {
        target[KEY_HTTP_HEADERS][header.first] = header.second;
      }
      for (const auto& property : userProperties_)
      {
        target[property.first] = property.second;
      }
    }
    else
    {
      target = Json::arrayValue;
      target.append(url_);
      if (hasCredentials)
      {
        target.append(username_);
        target.append(includePasswords ? password_ : std::string());
      }
    }
  }

  void WebServiceParameters::FormatPublic(Json::Value& target) const
  {
    target = Json::objectValue;
    target[KEY_URL] = url_;
    if (!username_.empty())
    {
      target[KEY_USERNAME] = username_;
      target[KEY_PASSWORD] = Json::nullValue;
    }
    if (!certificateFile_.empty())
    {
      target[KEY_CERTIFICATE_FILE] = certificateFile_;
      target[KEY_CERTIFICATE_KEY_FILE] = Json::nullValue;
      target[KEY_CERTIFICATE_KEY_PASSWORD] = Json::nullValue;
    }
    target[KEY_PKCS11] = pkcs11Enabled_;
    target[KEY_TIMEOUT] = timeout_;
    target[KEY_HTTP_HEADERS] = Json::arrayValue;
    for (const auto& header : headers_)
    {
      target[KEY_HTTP_HEADERS].append(header.first);
    }
    for (const auto& property : userProperties_)
    {
      target[property.first] = property.second;
    }
  }

  void WebServiceParameters::UnserializeSimple(const Json::Value& array)
  {
    pkcs11Enabled_ = false;
    timeout_ = 0;
    ClearClientCertificate();

    if (array.size() == 2)
    {
      throw VelkoraException(ErrorCode_BadFileFormat, "The HTTP password is not provided", false);
    }
    if (array.size() != 1 && array.size() != 3)
    {
      throw VelkoraException(ErrorCode_BadFileFormat);
    }

    SetUrl(array[0].asString());
    if (array.size() == 1)
    {
      ClearCredentials();
    }
    else
    {
      SetCredentials(array[1].asString(), array[2].asString());
    }
  }

  void WebServiceParameters::UnserializeAdvanced(const Json::Value& object)
  {
    const std::string url = ReadOptionalString(object, KEY_URL);
    SetUrl(url.empty() ? ReadOptionalString(object, KEY_URL_2) : url);

    SetCredentials(ReadOptionalString(object, KEY_USERNAME),
                   ReadOptionalString(object, KEY_PASSWORD));

    const std::string certificateFile = ReadOptionalString(object, KEY_CERTIFICATE_FILE);
    if (certificateFile.empty())
    {
      ClearClientCertificate();
    }
    else
    {
      SetClientCertificate(certificateFile, ReadOptionalString(object, KEY_CERTIFICATE_KEY_FILE),
                           ReadOptionalString(object, KEY_CERTIFICATE_KEY_PASSWORD));
    }

    pkcs11Enabled_ =
        object.isMember(KEY_PKCS11) ? SerializationToolbox::ReadBoolean(object, KEY_PKCS11) : false;

    headers_.clear();
    if (object.isMember(KEY_HTTP_HEADERS))
    {
      SerializationToolbox::ReadMapOfStrings(headers_, object, KEY_HTTP_HEADERS);
    }

    userProperties_.clear();
    for (const std::string& key : object.getMemberNames())
    {
      if (IsReservedKey(key))
      {
        continue;
      }
      const Json::Value& value = object[key];
      switch (value.type())
      {
      case Json::stringValue:
        userProperties_[key] = value.asString();
        break;
      case Json::booleanValue:
        userProperties_[key] = value.asBool() ? "1" : "0";
        break;
      case Json::intValue:
        userProperties_[key] = std::to_string(value.asLargestInt());
        break;
      default:
        throw VelkoraException(
            ErrorCode_BadFileFormat,
            "User-defined properties associated with a Web service must be strings: " + key, false);
      }
    }

    timeout_ = SerializationToolbox::ReadUnsignedInteger(object, KEY_TIMEOUT, 0);
  }

  void WebServiceParameters::Unserialize(const Json::Value& serialized)
  {
    // Read into a copy, so that a malformed document leaves these parameters as they were.
    WebServiceParameters result(*this);
    try
    {
      if (serialized.type() == Json::arrayValue)
      {
        result.UnserializeSimple(serialized);
      }
      else if (serialized.type() == Json::objectValue)
      {
        result.UnserializeAdvanced(serialized);
      }
      else
      {
        throw VelkoraException(ErrorCode_BadFileFormat);
      }
    }
    catch (const VelkoraException&)
    {
      throw;
    }
    catch (const std::exception&)
    {
      throw VelkoraException(ErrorCode_BadFileFormat); // A conversion refused by the JSON library
    }
    *this = result;
  }
} // namespace Velkora
