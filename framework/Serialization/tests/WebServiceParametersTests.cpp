// Tests of the parameters of a web service: URL rules, both JSON forms, secrets kept out of the
// public form, and malformed documents that leave the parameters unchanged.
#include "Serialization/WebServiceParameters.h"

#include "Core/VelkoraException.h"
#include "Toolbox/SystemToolbox.h"
#include "Toolbox/Toolbox.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <json/json.h>

#include <boost/filesystem.hpp>

#include <functional>

using namespace Velkora;

namespace
{
  Json::Value Parse(const std::string& text)
  {
    Json::Value value;
    EXPECT_TRUE(Toolbox::ReadJson(value, text)) << text;
    return value;
  }

  std::string Write(const Json::Value& value)
  {
    std::string text;
    Toolbox::WriteFastJson(text, value);
    while (!text.empty() && text.back() == '\n')
    {
      text.pop_back();
    }
    return text;
  }

  // "code: details" of what `action` raised, or "none".
  std::string Raised(const std::function<void()>& action)
  {
    try
    {
      action();
      return "none";
    }
    catch (const VelkoraException& e)
    {
      return std::to_string(e.GetErrorCode()) + ": " + e.GetDetails();
    }
  }

  class WebServiceParametersTest : public TestSupport::LogCaptureTest
  {
  };
} // namespace

TEST_F(WebServiceParametersTest, UrlRules)
{
  WebServiceParameters p;
  EXPECT_EQ("http://127.0.0.1:8042/", p.GetUrl());
  struct Case
  {
    const char* url;
    const char* stored;
    const char* raised;
  };
  const Case cases[] = {
      {"http://host/path", "http://host/path/", "none"},
      {"https://host/", "https://host/", "none"},
      {"host:8042", "host:8042/", "none"},
      {"ftp://host/", "", "15: Bad URL: ftp://host/"},
      {"", "", "15: Empty URL"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.url);
    WebServiceParameters q;
    EXPECT_EQ(c.raised, Raised([&] { q.SetUrl(c.url); }));
    if (c.stored[0] != '\0')
    {
      EXPECT_EQ(c.stored, q.GetUrl());
    }
  }
}

TEST_F(WebServiceParametersTest, SettersCheckTheirArguments)
{
  WebServiceParameters p;
  EXPECT_EQ("15: ", Raised([&] { p.SetCredentials("", "secret"); }));
  p.SetCredentials("alice", "");
  EXPECT_EQ("alice", p.GetUsername());

  EXPECT_EQ("3: ", Raised([&] { p.SetClientCertificate("", "key.pem", "pw"); }));
  p.SetClientCertificate("cert.pem", "key.pem", "");
  EXPECT_NE(std::string::npos,
            warning_.str().find("No password specified for certificate key file: key.pem"));

  EXPECT_EQ("3: Cannot use this reserved key to name an user property: Timeout",
            Raised([&] { p.AddUserProperty("Timeout", "1"); }));
  p.AddUserProperty("Flag", "true");
  p.AddUserProperty("Bad", "yes");
  EXPECT_TRUE(p.GetBooleanUserProperty("Flag", false));
  EXPECT_TRUE(p.GetBooleanUserProperty("Missing", true));
  EXPECT_EQ("15: Bad value for a Boolean user property in the parameters of a Web service: "
            "Property \"Bad\" equals: yes",
            Raised([&] { p.GetBooleanUserProperty("Bad", false); }));

  p.AddHttpHeader("X-A", "1");
  p.AddHttpHeader("X-A", "2");
  std::string value;
  EXPECT_TRUE(p.LookupHttpHeader(value, "X-A"));
  EXPECT_EQ("2", value);
  std::set<std::string> keys = {"stale"};
  p.ListHttpHeaders(keys);
  EXPECT_EQ(std::set<std::string>{"X-A"}, keys);
}

TEST_F(WebServiceParametersTest, ChecksThatCertificateFilesExist)
{
  const boost::filesystem::path folder =
      boost::filesystem::temp_directory_path() / boost::filesystem::unique_path();
  boost::filesystem::create_directories(folder);
  const std::string cert = (folder / "cert.pem").string();
  SystemToolbox::WriteFile("x", cert);

  WebServiceParameters p;
  p.CheckClientCertificate(); // Nothing set, nothing to check
  p.SetClientCertificate(cert, (folder / "missing.pem").string(), "pw");
  EXPECT_EQ("13: Cannot open key file: " + (folder / "missing.pem").string(),
            Raised([&] { p.CheckClientCertificate(); }));
  p.SetClientCertificate((folder / "none.pem").string(), cert, "pw");
  EXPECT_EQ("13: Cannot open certificate file: " + (folder / "none.pem").string(),
            Raised([&] { p.CheckClientCertificate(); }));
  boost::filesystem::remove_all(folder);
}

TEST_F(WebServiceParametersTest, SimpleFormRoundTrip)
{
  struct Case
  {
    const char* json;
    const char* raised;
    const char* withPasswords;
    const char* withoutPasswords;
  };
  const Case cases[] = {
      {R"(["http://a/"])", "none", R"(["http://a/"])", R"(["http://a/"])"},
      {R"(["http://a", "u", "p"])", "none", R"(["http://a/","u","p"])", R"(["http://a/","u",""])"},
      {R"(["http://a", "u"])", "15: The HTTP password is not provided", "", ""},
      {R"([])", "15: ", "", ""},
      {R"(["http://a", "u", "p", "x"])", "15: ", "", ""},
      {R"(["http://a", ["u"], "p"])", "15: ", "", ""},
      {R"(["ftp://a"])", "15: Bad URL: ftp://a", "", ""},
      {R"("http://a")", "15: ", "", ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.json);
    WebServiceParameters p;
    p.AddHttpHeader("Kept", "1"); // The simple form leaves headers alone
    EXPECT_EQ(c.raised, Raised([&] { p.Unserialize(Parse(c.json)); }));
    if (std::string(c.raised) == "none")
    {
      Json::Value target;
      p.ClearHttpHeaders();
      p.Serialize(target, false, true);
      EXPECT_EQ(c.withPasswords, Write(target));
      p.Serialize(target, false, false);
      EXPECT_EQ(c.withoutPasswords, Write(target));
      EXPECT_EQ(p.GetUrl(), WebServiceParameters(target).GetUrl());
    }
    else
    {
      EXPECT_EQ("http://127.0.0.1:8042/", p.GetUrl()); // A failed read changes nothing
      EXPECT_EQ(1u, p.GetHttpHeaders().size());
    }
  }
}

TEST_F(WebServiceParametersTest, AdvancedFormRoundTrip)
{
  const Json::Value source = Parse(R"({"URL": "https://b", "Username": "u", "Password": "p",
    "CertificateFile": "c.pem", "CertificateKeyFile": "k.pem", "CertificateKeyPassword": "kp",
    "Pkcs11": true, "Timeout": 30, "HttpHeaders": {"X-H": "v"}, "Color": "red", "On": true,
    "Level": -2})");
  WebServiceParameters p(source);
  EXPECT_EQ("https://b/", p.GetUrl());
  EXPECT_EQ("kp", p.GetCertificateKeyPassword());
  EXPECT_TRUE(p.IsPkcs11Enabled());
  EXPECT_EQ(30u, p.GetTimeout());
  EXPECT_EQ((std::map<std::string, std::string>{{"Color", "red"}, {"Level", "-2"}, {"On", "1"}}),
            p.GetUserProperties());

  Json::Value full;
  p.Serialize(full, false, true);
  EXPECT_EQ(R"({"CertificateFile":"c.pem","CertificateKeyFile":"k.pem",)"
            R"("CertificateKeyPassword":"kp","Color":"red","HttpHeaders":{"X-H":"v"},)"
            R"("Level":"-2","On":"1","Password":"p","Pkcs11":true,"Timeout":30,)"
            R"("Url":"https://b/","Username":"u"})",
            Write(full));
  WebServiceParameters reread(full);
  Json::Value again;
  reread.Serialize(again, false, true);
  EXPECT_EQ(full, again);

  Json::Value secretless;
  p.Serialize(secretless, true, false);
  EXPECT_FALSE(secretless.isMember("Password"));
  EXPECT_FALSE(secretless.isMember("CertificateKeyPassword"));

  Json::Value shown;
  p.FormatPublic(shown);
  EXPECT_EQ(R"({"CertificateFile":"c.pem","CertificateKeyFile":null,)"
            R"("CertificateKeyPassword":null,"Color":"red","HttpHeaders":["X-H"],)"
            R"("Level":"-2","On":"1","Password":null,"Pkcs11":true,"Timeout":30,)"
            R"("Url":"https://b/","Username":"u"})",
            Write(shown));

  Json::Value forced;
  WebServiceParameters().Serialize(forced, true, true);
  EXPECT_EQ(R"({"HttpHeaders":{},"Pkcs11":false,"Timeout":0,"Url":"http://127.0.0.1:8042/"})",
            Write(forced));
}

TEST_F(WebServiceParametersTest, MalformedAdvancedFormsChangeNothing)
{
  struct Case
  {
    const char* json;
    const char* raised;
  };
  const Case cases[] = {
      {R"({})", "15: Empty URL"},
      {R"({"Url": "", "URL": ""})", "15: Empty URL"},
      {R"({"Url": 1})", "15: String value expected in field: Url"},
      {R"({"Url": "http://x", "Password": "p"})", "15: "},
      {R"({"Url": "http://x", "Pkcs11": "yes"})", "15: Boolean value expected in field: Pkcs11"},
      {R"({"Url": "http://x", "Timeout": -1})",
       "15: Unsigned integer value expected in field: Timeout"},
      {R"({"Url": "http://x", "HttpHeaders": {"a": 1}})",
       "15: Associative array of string to strings expected in field: HttpHeaders"},
      {R"({"Url": "http://x", "Size": 1.5})",
       "15: User-defined properties associated with a Web service must be strings: Size"},
      {R"({"Url": "http://x", "List": []})",
       "15: User-defined properties associated with a Web service must be strings: List"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.json);
    WebServiceParameters p(Parse(R"(["http://before", "u", "p"])"));
    p.AddUserProperty("Kept", "1");
    EXPECT_EQ(c.raised, Raised([&] { p.Unserialize(Parse(c.json)); }));
    EXPECT_EQ("http://before/", p.GetUrl());
    EXPECT_EQ("p", p.GetPassword());
    EXPECT_EQ(1u, p.GetUserProperties().size());
  }

  // "Url" is the URL, never a user property; "URL" is the fallback.
  WebServiceParameters p(Parse(R"({"Url": "http://u", "URL": "http://v"})"));
  EXPECT_EQ("http://u/", p.GetUrl());
  EXPECT_TRUE(p.GetUserProperties().empty());
  p.Unserialize(Parse(R"({"Url": "", "URL": "http://v"})"));
  EXPECT_EQ("http://v/", p.GetUrl());
}
