// What KraleDicomVariant changes in a study: each field one way in which other scanners and
// planning systems write DICOM differently from the demo study.
#pragma once

#include <string>
#include <vector>

namespace KraleVariants
{
  struct DicomVariantOptions
  {
    std::string input;  // a folder of DICOM files: one CT series, an RT dose, an RT structure set
    std::string output; // created if needed

    // CT
    unsigned shrink = 1;                 // keep every n-th pixel of rows and columns
    unsigned sliceStep = 1;              // keep every n-th slice (by instance number)
    bool reverseInstanceNumbers = false; // instance 1 (and the first file) at the other end
    std::string patientPosition = "HFS"; // HFS, HFP, FFS or FFP: the pixels are flipped so
                                         // that the anatomy stays where it is in the patient
    double rescaleSlope = 1.0;           // stored values scaled so that HU stay the same
    bool monochrome1 = false;            // only the photometric interpretation changes
    std::string ctTransferSyntax = "explicit-little";
    unsigned dropSlice = 0;     // leave out the n-th slice kept (1-based; 0: none): a gap
    double jitter = 0;          // mm by which the second slice moves along the normal
    int positionDecimals = -1;  // ImagePositionPatient with that many decimals (-1: as ever)
    unsigned oddSizeSlice = 0;  // the n-th slice kept loses its last column
    unsigned truncateSlice = 0; // the n-th slice's file is cut in the middle of its pixels

    // RT dose
    bool doseReverseFrames = false; // decreasing GridFrameOffsetVector, same dose
    bool doseBits16 = false;        // 16-bit values, DoseGridScaling adjusted
    int doseSingleFrame = -1;       // keep only that frame (0-based)
    std::string doseTransferSyntax = "explicit-little";
    unsigned doses = 1; // 0: no dose; more: copies in series of their own, each half the last

    // RT structure set
    bool noContourImages = false;      // no Contour Image Sequence in the contours
    bool unresolvedReferences = false; // contours reference CT instances that do not exist
    bool noStructureSet = false;       // the study holds none
    unsigned denseContour = 0;         // the first contour resampled to that many points

    // Reads "--name value" and "--flag" arguments and the two folders; false (with "error" set)
    // on anything else.
    bool Parse(std::string& error, const std::vector<std::string>& arguments);

    static const char* GetUsage();
  };
} // namespace KraleVariants
