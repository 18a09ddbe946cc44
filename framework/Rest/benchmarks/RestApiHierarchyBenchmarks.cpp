// Speed of routing: one million requests over a hierarchy of 200 routes.
#include "Rest/RestApiHierarchy.h"

#include "Toolbox/Toolbox.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace Velkora
{
  // The REST layer's call object is no part of the framework; routing needs only its type.
  class RestApiGetCall
  {
  public:
    int served = 0;
  };
} // namespace Velkora

using namespace Velkora;

namespace
{
  void Serve(RestApiGetCall& call)
  {
    call.served++;
  }

  class ServeVisitor : public RestApiHierarchy::IVisitor
  {
  public:
    RestApiGetCall call_;

    bool Visit(const RestApiHierarchy::Resource& resource, const std::vector<std::string>&, bool,
               const HttpToolbox::Arguments&, const std::vector<std::string>&) override
    {
      return resource.Handle(call_);
    }
  };

  // 20 kinds of resources with 10 routes each, shaped like a DICOM server's REST interface:
  // "/r3", "/r3/{id}", "/r3/{id}/tags", "/r3/{id}/frames/{frame}/raw", "/r3/{id}/archive/*"...
  void Fill(RestApiHierarchy& tree, std::vector<std::vector<std::string>>& requests)
  {
    const char* shapes[] = {"",
                            "/{id}",
                            "/{id}/tags",
                            "/{id}/metadata",
                            "/{id}/statistics",
                            "/{id}/children/{child}",
                            "/{id}/frames/{frame}/raw",
                            "/{id}/frames/{frame}/rendered",
                            "/{id}/content/*",
                            "/{id}/attachments/{name}/data"};
    const char* examples[] = {"",
                              "/1.2.840.113619.2.55",
                              "/1.2.840.113619.2.55/tags",
                              "/abc/metadata",
                              "/abc/statistics",
                              "/abc/children/def",
                              "/abc/frames/12/raw",
                              "/abc/frames/12/rendered",
                              "/abc/content/0010-0010/0020-0030",
                              "/abc/attachments/dicom/data"};
    for (int kind = 0; kind < 20; kind++)
    {
      const std::string base = "/r" + std::to_string(kind);
      for (int shape = 0; shape < 10; shape++)
      {
        tree.Register(base + shapes[shape], Serve);
        std::vector<std::string> components;
        Toolbox::SplitUriComponents(components, base + examples[shape]);
        requests.push_back(components);
      }
    }
  }
} // namespace

static void BM_RestApiHierarchyRoute1MRequests(benchmark::State& state)
{
  RestApiHierarchy tree;
  std::vector<std::vector<std::string>> requests;
  Fill(tree, requests);
  const size_t kRequests = 1000000;
  for (auto _ : state)
  {
    ServeVisitor visitor;
    size_t found = 0;
    for (size_t i = 0; i < kRequests; i++)
    {
      found += tree.LookupResource(requests[i % requests.size()], visitor) ? 1 : 0;
    }
    if (found != kRequests)
    {
      state.SkipWithError("a request found no route");
    }
    benchmark::DoNotOptimize(visitor.call_.served);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRequests));
}
BENCHMARK(BM_RestApiHierarchyRoute1MRequests)->Unit(benchmark::kMillisecond);
