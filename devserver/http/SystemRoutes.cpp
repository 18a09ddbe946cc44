// "/system", "/plugins", "/plugins/{name}" and "/plugins/explorer.js" (the explorer scripts of the
// plug-ins).
#include "http/SystemRoutes.h"

#include "common/HttpError.h"
#include "http/IPluginRoutes.h"
#include "http/RestRequest.h"
#include "http/RestResponse.h"

namespace KraleDevServer
{
  // Answers read-only questions about the server and its plug-ins. Handle first decides by the
  // path whether the request is its own, then refuses methods other than GET, and then works
  // through the cases from the fixed names to the search among loaded plug-ins. This constant is
  // the name under which the built-in viewer is both listed and looked up.
  const char* SystemRoutes::WEB_VIEWER = "web-viewer";

  bool SystemRoutes::Handle(RestResponse& response, const RestRequest& request)
  {
    const std::vector<std::string>& segments = request.GetSegments();
    if (segments.empty() || (segments[0] != "system" && segments[0] != "plugins") ||
        segments.size() > 2 || (segments[0] == "system" && segments.size() != 1))
      return false;
    if (request.GetMethod() != "GET")
    {
      response.AnswerMethodNotAllowed("GET", request);
      return true;
    }

    if (segments[0] == "system")
    {
      Json::Value system(Json::objectValue);
      system["Name"] = "KraleDevServer";
      system["Version"] = serverVersion_;
      system["ApiVersion"] = 1;
      system["PluginsEnabled"] = (plugins_ != nullptr);
      system["DicomAet"] = "KRALEDEV";
      response.AnswerJson(system);
      return true;
    }

    if (segments.size() == 1)
    {
      Json::Value names(Json::arrayValue);
      if (plugins_ != nullptr)
      {
        for (const IPluginRoutes::PluginDescription& plugin : plugins_->DescribePlugins())
          names.append(plugin.name);
      }
      if (webViewer_)
        names.append(WEB_VIEWER);
      response.AnswerJson(names);
      return true;
    }

    const std::string& name = segments[1];
    if (name == "explorer.js")
    {
      std::string script;
      if (plugins_ != nullptr)
      {
        for (const auto& entry : plugins_->GetExplorerScripts())
          script += "// Extension of the explorer by the plug-in \"" + entry.first + "\"\n" +
                    entry.second + "\n\n";
      }
      response.Answer(script, "application/javascript");
      return true;
    }

    Json::Value answer(Json::objectValue);
    if (webViewer_ && name == WEB_VIEWER)
    {
      answer["ID"] = WEB_VIEWER;
      answer["Version"] = serverVersion_;
      answer["Description"] = "Built-in stand-in of the web viewer's JPEG route";
      response.AnswerJson(answer);
      return true;
    }
    if (plugins_ != nullptr)
    {
      for (const IPluginRoutes::PluginDescription& plugin : plugins_->DescribePlugins())
      {
        if (plugin.name != name)
          continue;
        answer["ID"] = plugin.name;
        answer["Version"] = plugin.version;
        if (plugin.hasDescription)
          answer["Description"] = plugin.description;
        if (plugin.hasRootUri)
          answer["RootUri"] = plugin.rootUri;
        answer["ExtendsVelkoraExplorer"] = plugin.extendsExplorer;
        response.AnswerJson(answer);
        return true;
      }
    }
    throw HttpError::NotFound("Unknown plug-in: " + name);
  }
} // namespace KraleDevServer
