// libFuzzer target: the registered types (first line, separated by spaces) and an Accept header
// (the rest). Negotiation must refuse only with ErrorCode_BadRequest, call exactly one handler
// when it succeeds, and choose the same way twice.
#include "Core/VelkoraException.h"
#include "Http/HttpContentNegociation.h"
#include "Toolbox/Toolbox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
  void Check(bool condition)
  {
    if (!condition)
    {
      abort();
    }
  }

  class Counter : public Velkora::HttpContentNegociation::IHandler
  {
  public:
    int calls_ = 0;
    std::string last_;

    void Handle(const std::string& type, const std::string& subtype,
                const Velkora::HttpContentNegociation::Dictionary&) override
    {
      calls_++;
      last_ = type + "/" + subtype;
    }
  };

  // -1 for a refused header, else the index of the handler called (handlers.size() for none).
  int Negotiate(Velkora::HttpContentNegociation& negotiator, std::vector<Counter>& handlers,
                const std::string& accept)
  {
    for (Counter& h : handlers)
    {
      h.calls_ = 0;
    }
    bool found = false;
    try
    {
      found = negotiator.Apply(accept);
    }
    catch (const Velkora::VelkoraException& e)
    {
      Check(e.GetErrorCode() == Velkora::ErrorCode_BadRequest);
      return -1;
    }
    int chosen = static_cast<int>(handlers.size());
    int calls = 0;
    for (size_t i = 0; i < handlers.size(); i++)
    {
      calls += handlers[i].calls_;
      if (handlers[i].calls_ != 0)
      {
        chosen = static_cast<int>(i);
      }
    }
    Check(calls == (found ? 1 : 0));
    return chosen;
  }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using namespace Velkora;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  std::vector<std::string> types;
  Toolbox::TokenizeString(types, input.substr(0, newline), ' ');
  const std::string accept = (newline == std::string::npos) ? "" : input.substr(newline + 1);
  if (types.size() > 16)
  {
    return 0;
  }

  std::vector<Counter> handlers(types.size());
  HttpContentNegociation negotiator;
  int firstRegistered = -1;
  for (size_t i = 0; i < types.size(); i++)
  {
    try
    {
      negotiator.Register(types[i], handlers[i]);
      firstRegistered = (firstRegistered < 0) ? static_cast<int>(i) : firstRegistered;
    }
    catch (const VelkoraException& e)
    {
      Check(e.GetErrorCode() == ErrorCode_ParameterOutOfRange);
    }
  }

  const int first = Negotiate(negotiator, handlers, accept);
  Check(first == Negotiate(negotiator, handlers, accept));

  // A "*/*" added at the end is the least specific range: it changes nothing when something
  // was chosen, and otherwise chooses the first registered type.
  if (first >= 0)
  {
    const int none = static_cast<int>(handlers.size());
    const int expected = (first != none) ? first : (firstRegistered >= 0 ? firstRegistered : none);
    Check(Negotiate(negotiator, handlers, accept + ",*/*;q=0") == expected);
  }
  return 0;
}
