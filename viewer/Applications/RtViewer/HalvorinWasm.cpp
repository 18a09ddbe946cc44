// The functions that the viewer module exports to its page: main (run by the module loader),
// then SetArgument once per URL argument, then Initialize once.
#include "ApplicationModel/LocaleCheck.h"
#include "ApplicationModel/LogLevelArgument.h"
#include "ExportGuard.h"
#include "HalvorinApp.h"
#include "Platforms/WebAssembly/WebAssemblyWindowEvents.h"

#include "Core/Enumerations.h"
#include "Core/VelkoraException.h"
#include "Logging/Logging.h"
#include "Toolbox/Toolbox.h"
#include "VelkoraFramework.h"

#include <emscripten/emscripten.h>
#include <emscripten/version.h>

#include <clocale>
#include <locale>
#include <memory>
#include <string>

namespace
{
  // The one application of the module, alive as long as the page.
  std::shared_ptr<VelkoraKrale::HalvorinApp> application_;

  void UseGlobalLocaleInCLibrary()
  {
    const std::string name = std::locale().name();
    if (name != "*")
    {
      std::setlocale(LC_ALL, name.c_str());
    }
  }

  VelkoraKrale::HalvorinApp& GetApplication()
  {
    if (application_ == nullptr)
    {
      // main() failed, or was not run: the page called too early.
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls,
                                      "The viewer module is not initialized", false);
    }
    return *application_;
  }

  // cwrap turns a JavaScript null or undefined into a null pointer.
  std::string ReadText(const char* text, const char* what)
  {
    if (text == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer,
                                      std::string("SetArgument() without a ") + what, false);
    }
    return text;
  }
} // namespace

extern "C"
{
  int main(int argc, char* argv[])
  {
    VelkoraKrale::ExportGuard::Run(
        []
        {
          Velkora::InitializeFramework("", false);
          UseGlobalLocaleInCLibrary();
          VelkoraKrale::LocaleCheck::Run();

          Velkora::Logging::EnableInfoLevel(true);
          LOG(WARNING) << "Initializing native Krale";
          LOG(WARNING) << "Compiled with Emscripten " << __EMSCRIPTEN_major__ << "."
                       << __EMSCRIPTEN_minor__ << "." << __EMSCRIPTEN_tiny__;
          LOG(INFO) << "Endianness: "
                    << Velkora::EnumerationToString(Velkora::Toolbox::DetectEndianness());

          application_ = VelkoraKrale::HalvorinApp::Create();
          VelkoraKrale::WebAssemblyWindowEvents::Dispatch("WasmModuleInitialized");
        });
    return 0;
  }

  EMSCRIPTEN_KEEPALIVE void SetArgument(const char* key, const char* value)
  {
    VelkoraKrale::ExportGuard::Run(
        [key, value]
        {
          const std::string name = ReadText(key, "key");
          const std::string text = ReadText(value, "value");
          LOG(INFO) << "Received GET argument: [" << name << "] = [" << text << "]";

          if (name == "loglevel")
          {
            VelkoraKrale::LogLevelArgument::Apply(text);
          }
          else
          {
            GetApplication().SetArgument(name, text);
          }
        });
  }

  // The dose-volume histograms for the page, once the event "DvhComputed" came: as JSON (per
  // structure its values and its curve by 0.1 Gy), as the table's CSV and as the curves' CSV
  // (0.1 Gy steps). An empty text before, or after a failure. The text lives until the next
  // call.
  EMSCRIPTEN_KEEPALIVE const char* GetDvhResults(int format)
  {
    static std::string text;
    text.clear();
    VelkoraKrale::ExportGuard::Run(
        [format]
        {
          const VelkoraKrale::WebAssemblyDvhComputation& dvh = GetApplication().GetDvh();
          if (!dvh.IsDone())
          {
            return;
          }
          const VelkoraKrale::DoseVolumeHistograms& histograms = dvh.GetHistograms();
          const double step = 0.1; // Gy
          switch (format)
          {
          case 0:
            text = histograms.FormatJson(step);
            break;
          case 1:
            text = histograms.FormatTableCsv();
            break;
          case 2:
            text = histograms.FormatCurvesCsv(step);
            break;
          default:
            throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
          }
        });
    return text.c_str();
  }

  // The time to all histograms and the longest work of one frame, in milliseconds, as JSON.
  EMSCRIPTEN_KEEPALIVE const char* GetDvhTimings()
  {
    static std::string text;
    text = "{}";
    VelkoraKrale::ExportGuard::Run(
        []
        {
          const VelkoraKrale::WebAssemblyDvhComputation& dvh = GetApplication().GetDvh();
          text = "{\"elapsed\":" + std::to_string(dvh.GetElapsed()) +
                 ",\"longestTask\":" + std::to_string(dvh.GetLongestTask()) + "}";
        });
    return text.c_str();
  }

  // The page passes no argument: `unused` is null.
  EMSCRIPTEN_KEEPALIVE void Initialize(const char* unused)
  {
    VelkoraKrale::ExportGuard::Run(
        []
        {
          LOG(INFO) << "Initialize() called";
          GetApplication().Initialize();
        });
  }
}
