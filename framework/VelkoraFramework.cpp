// Start and stop of the framework as a whole, for programs that use it outside the server.
#include "VelkoraFramework.h"

#include "Logging/Logging.h"
#include "Toolbox/Toolbox.h"

namespace Velkora
{
  void InitializeFramework(const std::string& locale, bool loadPrivateDictionary)
  {
    // Logging first, so that everything after it can already report.
    Logging::Initialize();
    Toolbox::InitializeOpenSsl();
  }

  void FinalizeFramework()
  {
    Toolbox::FinalizeOpenSsl();
    Logging::Finalize();
  }
} // namespace Velkora
