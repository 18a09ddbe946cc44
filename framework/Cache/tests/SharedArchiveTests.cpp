// Tests of the archive of objects under UUID keys.
#include "Cache/SharedArchive.h"

#include "Toolbox.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

using namespace Velkora;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // Checks the archive with objects that count themselves: Tracked raises a counter owned by the
  // test when built and lowers it when destroyed, so the counter shows when an object is really
  // released. Has opens an accessor just long enough to learn whether a key is present. The tests
  // go through eviction at capacity, listing and removal, refused arguments, and an accessor that
  // outlasts the removal of its object.
  class Tracked : public IDynamicObject
  {
  private:
    int& alive_;

  public:
    explicit Tracked(int& alive) : alive_(alive) { alive_++; }

    ~Tracked() override { alive_--; }
  };

  // A hit makes the key the most recent, which could change the next eviction, so the tests call
  // this after their last Add.
  bool Has(SharedArchive& archive, const std::string& id)
  {
    SharedArchive::Accessor accessor(archive, id);
    return accessor.IsValid();
  }
} // namespace

TEST(SharedArchive, EvictsTheLeastRecentlyUsedWhenFull)
{
  for (bool touchFirst : {false, true})
  {
    SCOPED_TRACE(touchFirst ? "the first key touched" : "no access");
    int alive = 0;
    {
      // The inner block destroys the archive before the final check that no object is left.
      SharedArchive archive(2);
      const std::string first = archive.Add(new Tracked(alive));
      const std::string second = archive.Add(new Tracked(alive));
      EXPECT_TRUE(Toolbox::IsUuid(first));
      if (touchFirst)
      {
        SharedArchive::Accessor accessor(archive, first);
        EXPECT_TRUE(accessor.IsValid());
      }
      // The archive is full with two, so this evicts first, or second when first was touched.
      const std::string third = archive.Add(new Tracked(alive));
      EXPECT_EQ(2, alive);
      EXPECT_EQ(touchFirst, Has(archive, first));
      EXPECT_EQ(!touchFirst, Has(archive, second));
      EXPECT_TRUE(Has(archive, third));
    }
    EXPECT_EQ(0, alive);
  }
}

TEST(SharedArchive, ListsSortedKeysAndRemovesQuietly)
{
  int alive = 0;
  SharedArchive archive(10);
  std::list<std::string> expected;
  for (int i = 0; i < 5; i++)
  {
    expected.push_back(archive.Add(new Tracked(alive)));
  }
  // Keys are generated, so their order of insertion says nothing about the ascending order List
  // returns.
  expected.sort();

  // The stale entry shows that List replaces the content of the list instead of appending to it.
  std::list<std::string> keys = {"stale"};
  archive.List(keys);
  EXPECT_EQ(expected, keys);

  archive.Remove(expected.front());
  archive.Remove("missing");
  EXPECT_EQ(4, alive);
  archive.List(keys);
  EXPECT_EQ(4u, keys.size());
}

TEST(SharedArchive, RefusesBadArguments)
{
  EXPECT_EQ(ErrorCode_ParameterOutOfRange, GetRaisedCode([] { SharedArchive archive(0); }));
  SharedArchive archive(1);
  EXPECT_EQ(ErrorCode_NullPointer, GetRaisedCode([&] { archive.Add(nullptr); }));
  SharedArchive::Accessor accessor(archive, "missing");
  EXPECT_FALSE(accessor.IsValid());
  EXPECT_EQ(ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { accessor.GetItem(); }));
}

// The mutex is recursive: the thread that holds an accessor may remove or evict its object, and
// the object must live on until the accessor is gone.
TEST(SharedArchive, HeldAccessorKeepsItsObjectWhenItsOwnThreadRemovesIt)
{
  int alive = 0;
  SharedArchive archive(1);
  const std::string id = archive.Add(new Tracked(alive));
  {
    SharedArchive::Accessor accessor(archive, id);
    ASSERT_TRUE(accessor.IsValid());
    archive.Remove(id);
    archive.Add(new Tracked(alive)); // Would evict `id` if it were still there
    // Two objects live: the removed one, held by the accessor, and the new one in the archive.
    EXPECT_EQ(2, alive);
    EXPECT_NE(nullptr, dynamic_cast<Tracked*>(&accessor.GetItem()));
  }
  // Releasing the accessor destroyed the removed object; the new one remains.
  EXPECT_EQ(1, alive);
  EXPECT_FALSE(Has(archive, id));
}
