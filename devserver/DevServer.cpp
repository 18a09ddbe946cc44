// The whole development server wired together: index, store, plug-ins, routes and HTTP front.
#include "DevServer.h"

#include "common/ServerLog.h"
#include "dicom/DicomFileLoader.h"
#include "dicom/DicomIndex.h"
#include "dicom/DicomStore.h"
#include "dicom/InstanceFiles.h"
#include "dicom/ViewerLinks.h"
#include "http/DicomRoutes.h"
#include "http/ExplorerRoutes.h"
#include "http/HttpFrontend.h"
#include "http/ImageRoutes.h"
#include "http/RestRouter.h"
#include "http/SystemRoutes.h"
#include "http/WebViewerRoutes.h"
#include "plugins/ChangeNotifier.h"
#include "plugins/PluginHost.h"

#include <filesystem>
#include <stdexcept>
#include <sys/resource.h>

namespace KraleDevServer
{
  DevServer::DevServer(const ServerOptions& options, const std::string& executablePath)
      : options_(options)
  {
    librariesFolder_ = FindLibraries(executablePath);
    DicomFileLoader::RegisterCodecs();
    DicomFileLoader::ShowDcmtkErrors(options_.logRequests);

    index_.reset(new DicomIndex);
    store_.reset(new DicomStore(*index_, options_.dicomFolder));
    store_->SetFollowSymlinks(options_.followSymlinks);
    files_.reset(new InstanceFiles(*index_));
    plugins_.reset(new PluginHost(options_.serverVersion));
    notifier_.reset(new ChangeNotifier(*plugins_));

    dicomRoutes_.reset(new DicomRoutes(*index_, *store_, *files_));
    imageRoutes_.reset(new ImageRoutes(*files_));
    webViewerRoutes_.reset(new WebViewerRoutes(*files_));
    systemRoutes_.reset(
        new SystemRoutes(options_.serverVersion, plugins_.get(), options_.webViewer));
    explorerRoutes_.reset(new ExplorerRoutes(librariesFolder_));

    router_.reset(new RestRouter(plugins_.get()));
    router_->AddGroup(*dicomRoutes_);
    router_->AddGroup(*imageRoutes_);
    if (options_.webViewer)
      router_->AddGroup(*webViewerRoutes_);
    router_->AddGroup(*systemRoutes_);
    router_->AddGroup(*explorerRoutes_);

    plugins_->GetServices().SetDispatcher(router_.get());
    plugins_->GetServices().SetDicomSource(files_.get());
    plugins_->GetServices().SetConfigurationFile(options_.configurationFile);
    dicomRoutes_->SetStoredListener(
        [this](const std::string& instanceId)
        {
          std::string dicom;
          if (files_->ReadInstanceFile(dicom, instanceId))
            plugins_->NotifyStoredInstance(dicom, instanceId);
        });
    HttpSettings settings;
    settings.threads = options_.threads;
    settings.logRequests = options_.logRequests;
    settings.allowedHosts = options_.allowedHosts;
    settings.maxBodySize = options_.maxBodySize;
    settings.maxInflatedSize = options_.maxInflatedSize;
    settings.bodyTotalTimeout = options_.bodyTimeLimit;
    settings.maxConnectionsPerClient = options_.maxConnectionsPerClient;
    settings.maxQueuedRequests = options_.maxQueuedRequests;
    // Each connection is a descriptor; the files, plug-ins and children need some of their own.
    settings.maxConnections = options_.maxConnections;
    rlimit descriptors = {};
    if (::getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur != RLIM_INFINITY &&
        descriptors.rlim_cur < settings.maxConnections + 128)
      settings.maxConnections =
          descriptors.rlim_cur > 256 ? static_cast<size_t>(descriptors.rlim_cur) - 128 : 128;
    settings.imageFaults = ImageFaults(options_.failImagesPercent, options_.failSeed);
    if (settings.imageFaults.IsEnabled())
      SERVER_LOG(Warning) << "For tests: " << options_.failImagesPercent
                          << "% of the image requests fail on purpose (seed " << options_.failSeed
                          << ")";
    // Large bodies go to a file of the DICOM folder, where an upload is then renamed into place.
    settings.createBodyFile = [this]() { return store_->CreateTemporaryFile(); };
    frontend_.reset(new HttpFrontend(*router_, settings));
  }

  DevServer::~DevServer()
  {
    Stop();
    // Order matters: no HTTP thread may call a plug-in once it is finalized.
    frontend_.reset();
    // The notifier holds a reference to the plug-in host, so it goes first.
    notifier_.reset();
    plugins_.reset();
  }

  // Picks the first folder that HasLibraries accepts, and returns an empty string after a warning
  // when none does.
  std::string DevServer::FindLibraries(const std::string& executablePath) const
  {
    // An explicit folder is final: without the packages it only earns a warning, and no other
    // place is tried.
    if (!options_.librariesFolder.empty())
    {
      if (!ExplorerRoutes::HasLibraries(options_.librariesFolder))
        SERVER_LOG(Warning) << "No jquery-for-mobile and jquery-mobile packages in "
                            << options_.librariesFolder << ": the explorer will not work";
      return options_.librariesFolder;
    }

    // Beside the executable as the build lays it out, then as it is installed (bin/ and
    // share/krale-halvorin/), then in the npm packages of a source tree holding the build.
    std::vector<std::filesystem::path> candidates;
    if (!executablePath.empty())
    {
      std::error_code error;
      std::filesystem::path folder =
          std::filesystem::weakly_canonical(executablePath, error).parent_path();
      candidates.push_back(folder / "explorer-libs");
      candidates.push_back(folder.parent_path() / "share/krale-halvorin/explorer-libs");
      // Climbs at most five levels, starting with the executable's own folder. For
      // /src/build/bin/server it tries /src/build/bin, /src/build, then /src, each with
      // tests-browser/node_modules appended.
      for (int up = 0; up < 5 && !folder.empty(); up++, folder = folder.parent_path())
        candidates.push_back(folder / "tests-browser/node_modules");
    }
    for (const std::filesystem::path& candidate : candidates)
    {
      if (ExplorerRoutes::HasLibraries(candidate.string()))
        return candidate.string();
    }
    SERVER_LOG(Warning) << "jQuery Mobile for the explorer is missing (looked beside the "
                           "executable, in ../share/krale-halvorin/explorer-libs and in a source "
                           "tree's tests-browser/node_modules): run scripts/install-node-deps.sh "
                           "and rebuild, or give a folder holding it with --libs";
    return std::string();
  }

  void DevServer::Start()
  {
    // With an error code, a path that cannot be examined counts as absent instead of throwing a
    // filesystem error, so the caller gets the message below.
    std::error_code error;
    if (!std::filesystem::is_directory(options_.dicomFolder, error))
      throw std::runtime_error("The DICOM folder does not exist: " + options_.dicomFolder);
    if (!options_.configurationFile.empty() &&
        !std::filesystem::is_regular_file(options_.configurationFile, error))
      throw std::runtime_error("The configuration file does not exist: " +
                               options_.configurationFile);
    // Before the plug-ins load and the port opens, so that neither they nor a client meets an
    // index still being filled at start.
    store_->Scan();

    for (const std::string& path : options_.plugins)
    {
      // A non-zero code does not stop the start: the text is kept for GetPluginFailures and the
      // next plug-in is loaded. The name comes from the last entry of the list, so Load must
      // append the plug-in even when it refuses to start.
      const int32_t result = plugins_->Load(path);
      if (result != 0)
        pluginFailures_.push_back(plugins_->GetPlugins().back().name + " (" + path +
                                  ") refused to start with code " + std::to_string(result));
    }

    // The port is kept from the result, not from the options, where 0 asks for any free one.
    port_ = frontend_->Bind(options_.bindAddress, options_.port);
    frontend_->Start();
    // Set only once everything above has worked; if a step throws, Stop has nothing to do and the
    // destructor just releases the parts.
    started_ = true;
    notifier_->Post(VelkoraPluginChangeType_VelkoraStarted, VelkoraPluginResourceType_None, "");
  }

  void DevServer::Stop()
  {
    // Makes a second call harmless, such as the destructor's after an explicit Stop.
    if (!started_)
      return;
    started_ = false;
    // Requests end before the stop is announced, and Flush then waits until the plug-ins have
    // received it.
    frontend_->Stop();
    notifier_->Post(VelkoraPluginChangeType_VelkoraStopped, VelkoraPluginResourceType_None, "");
    notifier_->Flush();
  }

  void DevServer::FlushChanges()
  {
    notifier_->Flush();
  }

  std::string DevServer::GetBaseUrl() const
  {
    // A server bound to every interface is still reachable on the loopback address.
    std::string host = options_.bindAddress;
    if (host == "0.0.0.0" || host == "::" || host.empty())
      host = "127.0.0.1";
    if (host.find(':') != std::string::npos)
      host = "[" + host + "]";
    return "http://" + host + ":" + std::to_string(port_);
  }

  // Useful only after Start, since the base URL carries port 0 until the port is bound.
  std::vector<ViewerLink> DevServer::GetViewerLinks() const
  {
    return ViewerLinks::Collect(*index_, GetBaseUrl());
  }
} // namespace KraleDevServer
