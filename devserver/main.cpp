// Entry point of KraleDevServer, the development stand-in for the Velkora server.
#include "DevServer.h"
#include "ServerLog.h"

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

    for (const std::string& url : server.GetViewerUrls())
      std::cout << "Viewer: " << url << "\n";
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
