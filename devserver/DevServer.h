// The whole development server wired together: index, store, plug-ins, routes and HTTP front.
#pragma once

#include "ServerOptions.h"
#include "dicom/ViewerLinks.h"

#include <memory>
#include <string>
#include <vector>

namespace KraleDevServer
{
  class ChangeNotifier;
  class DicomIndex;
  class DicomRoutes;
  class DicomStore;
  class ExplorerRoutes;
  class HttpFrontend;
  class ImageRoutes;
  class InstanceFiles;
  class PluginHost;
  class RestRouter;
  class SystemRoutes;
  class WebViewerRoutes;

  class DevServer
  {
  public:
    // `executablePath` helps find the explorer's libraries when no --libs is given.
    DevServer(const ServerOptions& options, const std::string& executablePath);

    // Stops if needed, then finalizes and unloads the plug-ins.
    ~DevServer();

    // Indexes the DICOM folder, loads the plug-ins, listens, and reports the server start to the
    // plug-ins (change 10). Throws std::runtime_error when the folder, a plug-in or the port is
    // unusable.
    void Start();

    // Stops listening, then reports the server stop (change 11) and waits for its delivery.
    void Stop();

    int GetPort() const { return port_; }

    // "http://127.0.0.1:8042"
    std::string GetBaseUrl() const;

    std::vector<ViewerLink> GetViewerLinks() const;

    // One text per plug-in whose initialization failed at Start(), naming it and its code; such
    // a plug-in stays loaded but serves nothing.
    const std::vector<std::string>& GetPluginFailures() const { return pluginFailures_; }

    const std::string& GetLibrariesFolder() const { return librariesFolder_; }

    DicomIndex& GetIndex() { return *index_; }
    PluginHost& GetPlugins() { return *plugins_; }

    // Waits until the changes reported so far reached the plug-ins.
    void FlushChanges();

  private:
    std::string FindLibraries(const std::string& executablePath) const;

    ServerOptions options_;
    std::string librariesFolder_;
    int port_ = 0;
    bool started_ = false;
    std::vector<std::string> pluginFailures_;

    std::unique_ptr<DicomIndex> index_;
    std::unique_ptr<DicomStore> store_;
    std::unique_ptr<InstanceFiles> files_;
    std::unique_ptr<PluginHost> plugins_;
    std::unique_ptr<ChangeNotifier> notifier_;
    std::unique_ptr<DicomRoutes> dicomRoutes_;
    std::unique_ptr<ImageRoutes> imageRoutes_;
    std::unique_ptr<WebViewerRoutes> webViewerRoutes_;
    std::unique_ptr<SystemRoutes> systemRoutes_;
    std::unique_ptr<ExplorerRoutes> explorerRoutes_;
    std::unique_ptr<RestRouter> router_;
    std::unique_ptr<HttpFrontend> frontend_;
  };
} // namespace KraleDevServer
