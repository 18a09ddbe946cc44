// A library that exports a wrong set of entry points, to show that the check of the plug-in's
// dynamic symbol table refuses it (built with KRALE_FIXTURE_EXTRA_SYMBOL or
// KRALE_FIXTURE_WITHOUT_FINALIZE).
#include <cstdint>

#define KRALE_FIXTURE_EXPORT __attribute__((visibility("default")))

extern "C"
{
  KRALE_FIXTURE_EXPORT int32_t VelkoraPluginInitialize(void*)
  {
    return 0;
  }

#ifndef KRALE_FIXTURE_WITHOUT_FINALIZE
  KRALE_FIXTURE_EXPORT void VelkoraPluginFinalize() {}
#endif

  KRALE_FIXTURE_EXPORT const char* VelkoraPluginGetName()
  {
    return "fixture";
  }

  KRALE_FIXTURE_EXPORT const char* VelkoraPluginGetVersion()
  {
    return "mainline";
  }

#ifdef KRALE_FIXTURE_EXTRA_SYMBOL
  KRALE_FIXTURE_EXPORT int KraleFixtureFifthSymbol()
  {
    return 5;
  }
#endif
}
