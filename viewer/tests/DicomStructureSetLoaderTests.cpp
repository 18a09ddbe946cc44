// The structure set loader on the real scheduler and a fake oracle: its requests, the lookups
// of the referenced CT instances on a machine of their own, its messages, its slices and their
// visibility, and the failures that stop one chain and not the other.
#include "support/StructureSetTags.h"
#include "support/TestLoadersContext.h"
#include "tests/support/FrameworkTestSupport.h"

#include "Loaders/DicomStructureSetLoader.h"
#include "Loaders/VelkoraSeriesVolumeProgressiveLoader.h"
#include "Messages/ObserverBase.h"
#include "Scene2D/PolylineSceneLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace VelkoraKrale;
using namespace VelkoraKrale::TestSupport;

namespace
{
  // Counts the messages, so that the tests can check how often each one was sent and at what point
  // of the exchange.
  class Recorder : public ObserverBase<Recorder>
  {
  public:
    int ready = 0;
    int updated = 0;

    void OnReady(const DicomStructureSetLoader::StructuresReady&) { ready++; }

    void OnUpdated(const DicomStructureSetLoader::StructuresUpdated&) { updated++; }
  };

  // The origin in x and y does not matter for an axial cut; the height z and the normal (0, 0, 1)
  // select the contours.
  PlaneGeometry Axial(double z)
  {
    return PlaneGeometry(Vector(0, 0, z), Vector(1, 0, 0), Vector(0, 1, 0));
  }

  // The full tags of an axial CT slice at height z.
  std::string CtTags(const std::string& sopInstanceUid, double z)
  {
    Json::Value tags(Json::objectValue);
    tags["0008,0018"] = TextTag(sopInstanceUid);
    tags["0020,000e"] = TextTag("1.2.3.4");
    // The thickness of 3 set below equals the distance between the contours of LoadStructureSet(),
    // so a slice at k * 3 covers 1.5 mm on either side and meets its neighbours.
    tags["0020,0032"] = TextTag("-100\\-100\\" + std::to_string(z));
    tags["0020,0037"] = TextTag("1\\0\\0\\0\\1\\0");
    tags["0018,0050"] = TextTag("3");
    return ToText(tags);
  }

  // One item of type Instance is what a successful lookup looks like. It leads the loader to ask
  // for "/instances/<id>/tags" next, which is why the tests answer the two requests in that order.
  std::string Lookup(const std::string& id)
  {
    return "[{\"ID\":\"" + id + "\",\"Path\":\"/instances/" + id + "\",\"Type\":\"Instance\"}]";
  }

  class DicomStructureSetLoaderTest : public Velkora::TestSupport::LogCaptureTest
  {
  protected:
    // Declared before the loader because members are built in this order and the loader needs the
    // context. They are destroyed in reverse, so the context also outlives it.
    TestLoadersContext context_;
    std::shared_ptr<DicomStructureSetLoader> loader_ = DicomStructureSetLoader::Create(context_);
    std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();

    void SetUp() override
    {
      LogCaptureTest::SetUp();
      // Subscribed before a test can call LoadInstance(), so no message is missed in the counts.
      recorder_->Subscribe<DicomStructureSetLoader::StructuresReady>(*loader_, &Recorder::OnReady);
      recorder_->Subscribe<DicomStructureSetLoader::StructuresUpdated>(*loader_,
                                                                       &Recorder::OnUpdated);
    }

    FakeOracle& Oracle() { return context_.GetOracle(); }

    const VelkoraRestApiCommand& Rest(size_t index)
    {
      // Casting to a reference throws std::bad_cast if the command at this index is of another
      // kind, so a wrong command ends the test instead of being read as a REST call.
      return dynamic_cast<const VelkoraRestApiCommand&>(Oracle().GetRunning(index));
    }

    // The running REST command `index` if it has that URI (the CT's image requests run beside).
    const VelkoraRestApiCommand* RunningRest(size_t index, const std::string& uri)
    {
      const auto* rest = dynamic_cast<const VelkoraRestApiCommand*>(&Oracle().GetRunning(index));
      return rest != nullptr && rest->GetUri() == uri ? rest : nullptr;
    }

    // The running lookups, by the UID in their body.
    std::vector<std::string> RunningLookups()
    {
      std::vector<std::string> uids;
      for (size_t i = 0; i < Oracle().GetRunningCount(); i++)
      {
        if (RunningRest(i, "/tools/lookup") != nullptr)
        {
          uids.push_back(Rest(i).GetBody());
        }
      }
      return uids;
    }

    void AnswerLookup(const std::string& uid, const std::string& answer,
                      const std::string& headers = "Content-Type: application/json\r\n")
    {
      for (size_t i = 0; i < Oracle().GetRunningCount(); i++)
      {
        if (RunningRest(i, "/tools/lookup") != nullptr && Rest(i).GetBody() == uid)
        {
          Oracle().Succeed(i, answer, headers);
          return;
        }
      }
      FAIL() << "no lookup of " << uid;
    }

    void Answer(const std::string& uri, const std::string& body)
    {
      Oracle().Succeed(Oracle().FindRunning(uri), body);
    }

    // Body and PTV on the slices ct.0, ct.1 and ct.2 (ct.1 twice), one contour without UID.
    void LoadStructureSet(const std::vector<std::string>& visible = {"*"})
    {
      // Three distinct instances are referenced. " ct.1 " with spaces is the same UID as "ct.1",
      // and the empty one names nothing. "Body" and "body" are two structures, since names differ
      // by case. At z = 3 three contours meet: red, green and blue.
      loader_->LoadInstance("rs", visible);
      Answer(
          "/instances/rs/tags?ignore-length=3006-0050",
          ToText(StructureSet(
              {{"Body",
                "255\\0\\0",
                {Contour("ct.0", AxialSquare(0, 0, 50, 0)),
                 Contour("ct.1", AxialSquare(0, 0, 50, 3)),
                 Contour("ct.2", AxialSquare(0, 0, 50, 6))}},
               {"PTV",
                "0\\255\\0",
                {Contour(" ct.1 ", AxialSquare(0, 0, 5, 3)), Contour("", AxialSquare(0, 0, 5, 6))}},
               {"body", "0\\0\\255", {Contour("ct.1", AxialSquare(9, 9, 1, 3))}}})));
    }

    void AnswerEveryReference()
    {
      // The height 3.0 * k puts each instance at the height of the contours that refer to it. The
      // tags are requested only after the lookup is answered, so the two answers cannot be
      // swapped.
      for (int k = 0; k < 3; k++)
      {
        const std::string uid = "ct." + std::to_string(k);
        AnswerLookup(uid, Lookup("id" + uid));
        Answer("/instances/id" + uid + "/tags", CtTags(uid, 3.0 * k));
      }
    }

    // The colours of the chains of the layer cut at height z.
    std::multiset<int> ChainColours(double z)
    {
      std::unique_ptr<IVolumeSlicer::IExtractedSlice> slice = loader_->CutSlice(Axial(z));
      EXPECT_TRUE(slice->IsValid());
      std::unique_ptr<ISceneLayer> layer = slice->CreateSceneLayer(nullptr, Axial(z));
      const PolylineSceneLayer& polylines = dynamic_cast<const PolylineSceneLayer&>(*layer);
      EXPECT_EQ(2.0, polylines.GetThickness());
      // A multiset keeps duplicates, so comparing it checks the number of chains as well as their
      // colours.
      std::multiset<int> colours;
      for (size_t i = 0; i < polylines.GetChainCount(); i++)
      {
        const PolylineSceneLayer::Chain& chain = polylines.GetChain(i);
        // Packs the colour as 0xRRGGBB: 255, 0, 0 becomes 0xff0000.
        colours.insert(chain.red << 16 | chain.green << 8 | chain.blue);
      }
      return colours;
    }
  };
} // namespace

TEST_F(DicomStructureSetLoaderTest, ReadsTheStructureSetThenLooksUpEachReferenceOnce)
{
  // Before anything is loaded CutSlice() still returns an object, one whose IsValid() is false, so
  // callers test that and not the pointer.
  EXPECT_FALSE(loader_->CutSlice(Axial(0))->IsValid()) << "nothing to cut yet";

  loader_->LoadInstance("rs", {"*"});
  ASSERT_EQ(1u, Oracle().GetRunningCount());
  EXPECT_EQ("/instances/rs/tags?ignore-length=3006-0050", Rest(0).GetUri());
  EXPECT_EQ("gzip", Rest(0).GetHttpHeaders().at("Accept-Encoding"));
  EXPECT_EQ("DicomStructureSetLoader::LoadInstance", Rest(0).GetCallerText());
  Oracle().Fail(0);

  // Once only.
  EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls,
            Velkora::TestSupport::GetRaisedCode([&] { loader_->LoadInstance("rs", {"*"}); }));
}

TEST_F(DicomStructureSetLoaderTest, StructuresUpdatedPerInstanceThenReadyOnce)
{
  LoadStructureSet();
  ASSERT_TRUE(loader_->HasContent());
  EXPECT_EQ(3u, loader_->GetCountReferencedInstances()) << "ct.1 once, the empty UID left out";
  EXPECT_EQ((std::vector<std::string>{"ct.0", "ct.1", "ct.2"}), RunningLookups());
  const VelkoraRestApiCommand& lookup = Rest(0);
  EXPECT_EQ(Velkora::HttpMethod_Post, lookup.GetMethod());
  EXPECT_EQ("DicomStructureSetLoader::RestInstanceLookupHandler", lookup.GetCallerText());

  // The middle instance is answered first to show that the order of the answers does not matter.
  // An update follows when its tags arrive, not when the lookup does.
  AnswerLookup("ct.1", Lookup("idct.1"));
  const size_t tags = Oracle().FindRunning("/instances/idct.1/tags");
  EXPECT_EQ("DicomStructureSetLoader::RestInstanceLookupHandler::LookupInstance",
            Rest(tags).GetCallerText());
  EXPECT_EQ("gzip", Rest(tags).GetHttpHeaders().at("Accept-Encoding"));
  Oracle().Succeed(tags, CtTags("ct.1", 3));
  EXPECT_EQ(1, recorder_->updated);
  EXPECT_EQ(1u, loader_->GetRevision());
  EXPECT_EQ(3u, ChainColours(3).size()) << "the contours of ct.1 drawn before the others arrive";

  AnswerLookup("ct.0", Lookup("idct.0"));
  Answer("/instances/idct.0/tags", CtTags("ct.0", 0));
  AnswerLookup("ct.2", Lookup("idct.2"));
  // Two instances are complete and the tags of the third are outstanding, so the ready message
  // must still be held back.
  EXPECT_EQ(0, recorder_->ready);
  Answer("/instances/idct.2/tags", CtTags("ct.2", 6));
  EXPECT_EQ(3, recorder_->updated);
  EXPECT_EQ(1, recorder_->ready);
  EXPECT_TRUE(loader_->AreStructuresReady());
  // Three updates and the final ready step each raise the revision, which gives 4. Slices carry
  // the revision they were cut at, so a view can tell that a drawn one is outdated.
  EXPECT_EQ(4u, loader_->GetRevision());
  EXPECT_EQ(4u, loader_->CutSlice(Axial(0))->GetRevision());
  // The PTV contour without a UID can get no slice from the server, and the check made once all
  // references are answered reports it.
  EXPECT_NE(std::string::npos, error_.str().find("(sopInstanceUid is empty!)"));
}

TEST_F(DicomStructureSetLoaderTest, SlicesAlongAndAcrossTheContourPlanes)
{
  LoadStructureSet();
  AnswerEveryReference();

  EXPECT_EQ((std::multiset<int>{0xff0000, 0x00ff00, 0x0000ff}), ChainColours(3));
  EXPECT_EQ((std::multiset<int>{0xff0000}), ChainColours(0));

  // A plane containing the contours' normal cuts across them and is accepted like a parallel one.
  // The oblique plane is at 45 degrees to that normal, so neither kind of cut applies and the
  // slice is invalid.
  const PlaneGeometry coronal(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 0, -1));
  const PlaneGeometry sagittal(Vector(0, 0, 0), Vector(0, 1, 0), Vector(0, 0, -1));
  const PlaneGeometry oblique(Vector(0, 0, 0), Vector(1, 0, 0),
                              Vector(0, std::sqrt(0.5), std::sqrt(0.5)));
  EXPECT_TRUE(loader_->CutSlice(coronal)->IsValid());
  EXPECT_TRUE(loader_->CutSlice(sagittal)->IsValid());
  EXPECT_FALSE(loader_->CutSlice(oblique)->IsValid());
}

TEST_F(DicomStructureSetLoaderTest, OnlyTheNamedStructuresAreDrawn)
{
  LoadStructureSet({"Body", "PTV"});
  AnswerEveryReference();
  EXPECT_EQ((std::multiset<int>{0xff0000, 0x00ff00}), ChainColours(3)) << "'body' is not 'Body'";
}

TEST_F(DicomStructureSetLoaderTest, AStarAmongNamesIsOnlyAName)
{
  // The star means all structures only when it is the sole entry. Beside another name it is
  // compared literally, no structure is called "*", and PTV alone is drawn.
  LoadStructureSet({"*", "PTV"});
  AnswerEveryReference();
  EXPECT_EQ((std::multiset<int>{0x00ff00}), ChainColours(3));
}

TEST_F(DicomStructureSetLoaderTest, NoReferencedInstanceNoLookupReadyAtOnce)
{
  // Contours without a Contour Image Sequence, or with an empty reference.
  Json::Value unreferenced = Contour("", AxialSquare(0, 0, 5, 3));
  // Covers both forms of a missing reference in one structure: the sequence removed here, and a
  // sequence whose UID is empty. With no instance to wait for, ready must follow directly from
  // parsing.
  unreferenced.removeMember("3006,0016");
  loader_->LoadInstance("rs", {"*"});
  Answer(
      "/instances/rs/tags?ignore-length=3006-0050",
      ToText(StructureSet({{"Body", "", {Contour("", AxialSquare(0, 0, 5, 0)), unreferenced}}})));
  EXPECT_EQ(0u, loader_->GetCountReferencedInstances());
  EXPECT_EQ(0u, Oracle().GetRunningCount());
  EXPECT_EQ(1, recorder_->ready);
  EXPECT_TRUE(loader_->AreStructuresReady());
  EXPECT_EQ(1u, ChainColours(3).size()) << "placed by its points";
}

TEST_F(DicomStructureSetLoaderTest, LookupsRunFourAtATimeAndAMalformedAnswerStopsTheRest)
{
  std::vector<Json::Value> contours;
  // Six different instances, two more than the handler runs at once, so that a queue exists when
  // the malformed answer arrives.
  for (int k = 0; k < 6; k++)
  {
    contours.push_back(Contour("ct." + std::to_string(k), AxialSquare(0, 0, 5, 3.0 * k)));
  }
  loader_->LoadInstance("rs", {"*"});
  Answer("/instances/rs/tags?ignore-length=3006-0050",
         ToText(StructureSet({{"Body", "", contours}})));
  EXPECT_EQ(4u, RunningLookups().size()) << "the handler's own limit";

  AnswerLookup("ct.0", Lookup("idct.0"));
  // The slot freed by ct.0 goes to ct.4, so four lookups run again. The tags of ct.0 are a fifth
  // command, on the loader's own chain, and do not count against the limit.
  EXPECT_EQ(4u, RunningLookups().size());
  EXPECT_EQ(1u, Oracle().GetRunningCount() - RunningLookups().size()) << "the tags of ct.0";

  // The answer is valid JSON but describes a series. It stops the lookup chain: ct.2, ct.3 and
  // ct.4 are already running and remain, which makes three, and ct.5 is not started.
  AnswerLookup("ct.1", "[{\"ID\":\"s\",\"Path\":\"/series/s\",\"Type\":\"Series\"}]");
  EXPECT_NE(std::string::npos, error_.str().find("Unknown resource! message.GetAnswer() = [{"));
  EXPECT_NE(std::string::npos, error_.str().find("message.GetAnswerHeaders() = \nkey: \""));
  EXPECT_NE(std::string::npos, error_.str().find("\" value: \"application/json\"\n"));
  EXPECT_NE(std::string::npos,
            error_.str().find("Caller: DicomStructureSetLoader::RestInstanceLookupHandler"));
  EXPECT_EQ(3u, RunningLookups().size()) << "the pending lookup is dropped, the running ones end";

  // The loader's own chain goes on.
  Answer("/instances/idct.0/tags", CtTags("ct.0", 0));
  EXPECT_EQ(1, recorder_->updated);
  EXPECT_EQ(0, recorder_->ready);
}

TEST_F(DicomStructureSetLoaderTest, AnInstanceTheServerDoesNotHoldIsSkipped)
{
  LoadStructureSet();
  // An empty array means that the server does not know the instance. That is a warning, not a
  // failure, and it counts as an update: without it, the ready message would wait for ct.0 for
  // good.
  AnswerLookup("ct.0", "[]");
  EXPECT_NE(std::string::npos,
            warning_.str().find("The RT-STRUCT references a CT instance that the server does not "
                                "hold, its contours are placed by their own points: ct.0"));
  EXPECT_EQ(1, recorder_->updated);
  EXPECT_EQ((std::vector<std::string>{"ct.1", "ct.2"}), RunningLookups()) << "the others go on";

  for (int k = 1; k < 3; k++)
  {
    const std::string uid = "ct." + std::to_string(k);
    AnswerLookup(uid, Lookup("id" + uid));
    Answer("/instances/id" + uid + "/tags", CtTags(uid, 3.0 * k));
  }
  EXPECT_EQ(3, recorder_->updated);
  EXPECT_EQ(1, recorder_->ready);
  // The final check still names ct.0, because no slice was registered for it. Its contour is drawn
  // all the same, at the height of its own points.
  EXPECT_NE(std::string::npos, error_.str().find("(sopInstanceUid = ct.0)"));
  EXPECT_EQ((std::multiset<int>{0xff0000}), ChainColours(0)) << "placed by its points";
}

TEST_F(DicomStructureSetLoaderTest, AMalformedStructureSetEndsTheLoadersChain)
{
  loader_->LoadInstance("rs", {"*"});
  Json::Value tags = StructureSet({{"Body", "", {Contour("ct.0", AxialSquare(0, 0, 5, 0))}}});
  // Two values cannot form a point of three coordinates, so parsing throws inside the loader's
  // chain. The chain stops with no content, and no lookup is started for ct.0.
  tags["3006,0039"]["Value"][0]["3006,0040"]["Value"][0]["3006,0050"]["Value"] = "1\\2";
  Answer("/instances/rs/tags?ignore-length=3006-0050", ToText(tags));
  EXPECT_FALSE(loader_->HasContent());
  EXPECT_NE(std::string::npos,
            error_.str().find("Error in the state machine, stopping all processing. Caller: "
                              "DicomStructureSetLoader::LoadInstance"));
  EXPECT_EQ(0u, Oracle().GetRunningCount());
}

namespace
{
  // The structure set above beside its CT series: the series' tags place its slices.
  class StructureSetOnSeriesTest : public DicomStructureSetLoaderTest
  {
  protected:
    std::shared_ptr<VelkoraSeriesVolumeProgressiveLoader> series_ =
        VelkoraSeriesVolumeProgressiveLoader::CreateLoader(
            context_, std::make_shared<DicomVolumeImage>(), true);

    void SetUp() override
    {
      DicomStructureSetLoaderTest::SetUp();
      loader_->PlaceOnSeries(series_);
      series_->LoadSeries("s");
    }

    // The answer of the series' instances-tags: the slices `uids` at z = 3 k.
    static std::string Series(const std::vector<std::string>& uids)
    {
      Json::Value series(Json::objectValue);
      for (size_t k = 0; k < uids.size(); k++)
      {
        Json::Value tags;
        Velkora::Toolbox::ReadJson(tags, CtTags(uids[k], 3.0 * k));
        tags["0020,000d"] = TextTag("1.2.3");
        tags["0008,0016"] = TextTag("1.2.840.10008.5.1.4.1.1.2");
        tags["0028,0010"] = TextTag("2");
        tags["0028,0011"] = TextTag("2");
        tags["0028,0100"] = TextTag("16");
        tags["0028,0101"] = TextTag("16");
        tags["0028,0102"] = TextTag("15");
        tags["0028,0103"] = TextTag("1");
        tags["0028,0002"] = TextTag("1");
        tags["0028,0004"] = TextTag("MONOCHROME2");
        tags["0028,0030"] = TextTag("1\\1");
        series["i" + std::to_string(k)] = tags;
      }
      return ToText(series);
    }

    void AnswerSeries(const std::vector<std::string>& uids)
    {
      Answer("/series/s/instances-tags", Series(uids));
      ASSERT_TRUE(series_->HasGeometry()) << error_.str();
    }

    size_t RunningTagsRequests()
    {
      size_t count = 0;
      for (size_t i = 0; i < Oracle().GetRunningCount(); i++)
      {
        const VelkoraRestApiCommand* rest =
            dynamic_cast<const VelkoraRestApiCommand*>(&Oracle().GetRunning(i));
        if (rest != nullptr && rest->GetUri().find("/instances/id") == 0)
        {
          count++;
        }
      }
      return count;
    }
  };
} // namespace

// Either order of the two answers: the structure set may wait for the series' tags.
class StructureSetOnSeriesOrderTest : public StructureSetOnSeriesTest,
                                      public testing::WithParamInterface<bool>
{
};

TEST_P(StructureSetOnSeriesOrderTest, SlicesOfTheSeriesNeedNoRequestOthersAreLookedUp)
{
  const bool seriesFirst = GetParam();
  if (seriesFirst)
  {
    AnswerSeries({"ct.0", "ct.1"});
  }
  LoadStructureSet();
  if (!seriesFirst)
  {
    EXPECT_EQ(std::vector<std::string>{}, RunningLookups()) << "waits for the series";
    EXPECT_EQ(0, recorder_->updated);
    AnswerSeries({"ct.0", "ct.1"});
  }

  EXPECT_EQ(std::vector<std::string>{"ct.2"}, RunningLookups()) << "not in the series";
  EXPECT_EQ(0u, RunningTagsRequests());
  EXPECT_EQ(2, recorder_->updated);
  EXPECT_EQ(0, recorder_->ready);
  EXPECT_EQ(3u, ChainColours(3).size()) << "the contours of ct.1 placed from the series";

  AnswerLookup("ct.2", Lookup("idct.2"));
  Answer("/instances/idct.2/tags", CtTags("ct.2", 6));
  EXPECT_EQ(3, recorder_->updated);
  EXPECT_EQ(1, recorder_->ready);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, StructureSetOnSeriesOrderTest, testing::Bool());

TEST_F(StructureSetOnSeriesTest, EveryReferenceInTheSeriesReadyWithoutRequests)
{
  AnswerSeries({"ct.0", "ct.1", "ct.2", "ct.3"});
  LoadStructureSet();
  EXPECT_EQ(std::vector<std::string>{}, RunningLookups());
  EXPECT_EQ(0u, RunningTagsRequests());
  EXPECT_EQ(3, recorder_->updated);
  EXPECT_EQ(1, recorder_->ready);
  EXPECT_EQ((std::multiset<int>{0xff0000, 0x00ff00, 0x0000ff}), ChainColours(3));
  EXPECT_EQ((std::multiset<int>{0xff0000}), ChainColours(0));
}

TEST_F(StructureSetOnSeriesTest, AFailedSeriesLeavesEveryReferenceToTheLookups)
{
  LoadStructureSet();
  EXPECT_EQ(std::vector<std::string>{}, RunningLookups());
  Oracle().Fail(Oracle().FindRunning("/series/s/instances-tags"));
  EXPECT_EQ((std::vector<std::string>{"ct.0", "ct.1", "ct.2"}), RunningLookups());
  AnswerEveryReference();
  EXPECT_EQ(1, recorder_->ready);
}

TEST_F(DicomStructureSetLoaderTest, PlacedOnASeriesBeforeItsContentOnly)
{
  LoadStructureSet();
  std::shared_ptr<VelkoraSeriesVolumeProgressiveLoader> series =
      VelkoraSeriesVolumeProgressiveLoader::CreateLoader(
          context_, std::make_shared<DicomVolumeImage>(), true);
  EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls,
            Velkora::TestSupport::GetRaisedCode([&] { loader_->PlaceOnSeries(series); }));
}
