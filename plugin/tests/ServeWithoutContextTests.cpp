// Tests of serving before the plug-in was initialized: in a process where no context was ever set.
#include "ServeEmbeddedFile.h"

#include "GlobalContext.h"
#include "RestCallbackProtection.h"

#include <gtest/gtest.h>

using VelkoraPlugins::Internals::Protect;

TEST(ServeWithoutContext, EveryMethodGetsBadSequenceOfCalls)
{
  ASSERT_FALSE(VelkoraPlugins::HasGlobalContext());

  for (int method : {1, 2, 3, 4})
  {
    SCOPED_TRACE(method);
    VelkoraPluginHttpRequest request = {};
    request.method = static_cast<VelkoraPluginHttpMethod>(method);
    EXPECT_EQ(6, (Protect<ServeEmbeddedFile<EmbeddedResources::VIEWER_PAGE>>(
                     nullptr, "/krale-halvorin/index.html", &request)));
  }
}
