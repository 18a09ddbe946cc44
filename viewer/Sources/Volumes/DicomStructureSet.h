// The structures of an RT structure set in patient coordinates, placed on the CT slices their
// contours were drawn on, and cut by a view's plane into chains of scene points.
#pragma once

#include "Volumes/IDicomDataset.h"
#include "Volumes/RoiStructure.h"

#include "Geometry/PlaneGeometry.h"
#include "Geometry/ScenePoint.h"
#include "Geometry/Vector.h"
#include "Scene2D/PolylineSceneLayer.h"

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Velkora
{
  class DicomMap;
} // namespace Velkora

namespace VelkoraKrale
{
  class DicomStructureSet
  {
  public:
    typedef std::vector<ScenePoint> Chain;

  private:
    struct ReferencedSlice
    {
      std::string seriesInstanceUid;
      PlaneGeometry plane;
      double thickness;
    };

    std::vector<RoiStructure> structures_;
    std::map<std::string, ReferencedSlice> referencedSlices_;
    bool hasEstimatedNormal_;
    Vector estimatedNormal_; // zero without an estimate: parallel to nothing
    double estimatedSliceThickness_;
    std::map<std::string, size_t> structureNamesIndex_;

    void Parse(const IDicomDataset& tags);

    // unreferencedContours: incremented for each contour without a Contour Image Sequence.
    void ParseStructure(RoiStructure& structure, size_t& unreferencedContours,
                        const IDicomDataset& tags, size_t index);

    void EstimateGeometry();

    void AttachPolygons(const std::string& sopInstanceUid, const ReferencedSlice& slice);

  public:
    // One structure per item of the ROI Contour Sequence. ErrorCode_BadFileFormat for a
    // malformed structure set (one of the three ROI sequences missing, sequences of different
    // lengths without the ROI numbers that match them, two structures of one name, a point
    // count that is not a number, contour data not of three coordinates per point),
    // ErrorCode_NotImplemented for a contour that does not reference exactly one image.
    explicit DicomStructureSet(const IDicomDataset& tags);

    size_t GetStructuresCount() const { return structures_.size(); }

    // `index` below GetStructuresCount(), else ErrorCode_ParameterOutOfRange.
    const std::string& GetStructureName(size_t index) const;

    // Its name, colour and contours.
    const RoiStructure& GetStructure(size_t index) const;

    const std::string& GetStructureInterpretation(size_t index) const;

    void GetStructureColor(uint8_t& red, uint8_t& green, uint8_t& blue, size_t index) const;

    // The SOP Instance UIDs that the contours reference, an empty one included.
    void ListReferencedInstances(std::set<std::string>& instances) const;

    // The geometry of a CT slice that contours reference: all slices come from one series
    // and are parallel (else ErrorCode_BadFileFormat); a slice given twice is
    // ErrorCode_BadSequenceOfCalls, a negative thickness ErrorCode_ParameterOutOfRange.
    void AddReferencedSlice(const std::string& sopInstanceUid, const std::string& seriesInstanceUid,
                            const PlaneGeometry& plane, double thickness);

    // The same from the tags of the CT instance; its SOP Instance UID and Series Instance UID
    // are required (ErrorCode_BadFileFormat). A missing or unreadable Slice Thickness is 1 mm.
    void AddReferencedSlice(const Velkora::DicomMap& tags);

    // Logs every contour whose slice is still unknown.
    void CheckReferencedSlices();

    // The normal of the contours' slices: that of the first referenced slice in UID order, else
    // the normal estimated from the contours' points, else (0, 0, 1).
    Vector GetNormal() const;

    // The estimate used for contours without a known slice; false if none could be made.
    bool GetEstimatedNormal(Vector& normal) const;

    double GetEstimatedSliceThickness() const { return estimatedSliceThickness_; }

    // The chains, closed by their first point repeated, in the scene coordinates of
    // `cuttingPlane` (relative to the plane anchored at the world origin, as the textures of
    // the same plane). Along the contour planes, the contours that lie on the plane; across
    // them, the outline of the union of the slabs that the crossing contours cover. False, with
    // no chain, for an oblique plane. ErrorCode_ParameterOutOfRange for a structure index out
    // of range.
    bool CutStructure(std::list<Chain>& chains, size_t structureIndex,
                      const PlaneGeometry& cuttingPlane) const;

    // Adds the chains above to `layer` as open chains (they are closed by their points).
    void CutStructure(PolylineSceneLayer& layer, size_t structureIndex,
                      const PlaneGeometry& cuttingPlane, uint8_t red, uint8_t green,
                      uint8_t blue) const;
  };
} // namespace VelkoraKrale
