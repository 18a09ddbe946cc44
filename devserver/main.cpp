// Entry point of KraleDevServer, the development stand-in for the Velkora server.
#include "DevServer.h"
#include "common/ServerLog.h"

#include <csignal>
#include <iostream>
#include <pthread.h>

int main(int argc, char* argv[])
{
  using namespace KraleDevServer;

  ServerOptions options;
  std::string error;
  bool help = false;
  if (!ServerOptions::Parse(options, error, help, std::vector<std::string>(argv + 1, argv + argc)))
  {
    std::cerr << error << "\n\n" << ServerOptions::Usage(argv[0]);
    return 2;
  }
  if (help)
  {
    std::cout << ServerOptions::Usage(argv[0]);
    return 0;
  }

  // Signals are taken by this thread only, with sigwait, so that no handler runs inside a
  // server or plug-in thread.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  try
  {
    DevServer server(options, "/proc/self/exe");
    server.Start();

    // A plug-in that refused to start serves no viewer: its URLs would only open an error.
    for (const std::string& failure : server.GetPluginFailures())
      std::cout << "Plug-in failure: " << failure << "\n";
    if (server.GetPluginFailures().empty())
    {
      for (const ViewerLink& link : server.GetViewerLinks())
        std::cout << "Viewer: " << link.url << " (" << link.description << ")\n";
    }
    std::cout << "KraleDevServer listening on " << server.GetBaseUrl()
              << "/ (explorer: " << server.GetBaseUrl() << "/app/explorer.html)" << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    SERVER_LOG(Info) << "Stopping on signal " << received;
    server.Stop();
  }
  catch (const std::exception& failure)
  {
    SERVER_LOG(Error) << failure.what();
    return 1;
  }
  return 0;
}
