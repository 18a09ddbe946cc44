// Writes the RT dose of a variant study.
#include "DoseVariantWriter.h"

#include "DemoDicomToolbox.h"
#include "DicomVariantWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dcmtk/dcmdata/dctk.h>
#include <sstream>
#include <stdexcept>

namespace KraleVariants
{
  namespace
  {
    // Changes an RT dose in three steps on one vector of 32-bit values. Write unpacks the pixel
    // data into it, KeepFrames picks and reorders whole frames and moves the grid's position and
    // offsets to match, and PutValues packs the result into 16-bit words again. KeepFrames has to
    // come before PutValues, since the 16-bit scaling depends on the largest value among the
    // frames kept. Until PutValues has run, the dataset's frame attributes and its pixel data
    // disagree.
    typedef DicomVariantWriter W;

    std::string Format(const std::vector<double>& values)
    {
      return KraleDemo::DemoDicomToolbox::FormatDecimals(values, 6);
    }
  } // namespace

  void DoseVariantWriter::KeepFrames(DcmFileFormat& file, std::vector<uint32_t>& values,
                                     size_t frameSize, const DicomVariantOptions& options)
  {
    DcmDataset& dataset = *file.getDataset();
    const std::vector<double> offsets = W::GetNumbers(dataset, DCM_GridFrameOffsetVector);
    std::vector<double> origin = W::GetNumbers(dataset, DCM_ImagePositionPatient);
    // The offsets must start at 0, because the position of a frame is computed below as the image
    // position plus its offset.
    if (offsets.size() * frameSize != values.size() || offsets.empty() || offsets[0] != 0)
    {
      throw std::runtime_error("The input dose's frames do not match its offsets");
    }

    // The frames kept, in their new order; the first one gives the position.
    std::vector<size_t> frames;
    // A single frame takes precedence over reversal; with one frame left there is nothing to
    // reverse.
    if (options.doseSingleFrame >= 0)
    {
      frames.push_back(static_cast<size_t>(options.doseSingleFrame));
      if (frames[0] >= offsets.size())
      {
        throw std::runtime_error("No such dose frame");
      }
    }
    else
    {
      for (size_t f = 0; f < offsets.size(); f++)
      {
        frames.push_back(options.doseReverseFrames ? offsets.size() - 1 - f : f);
      }
    }

    std::vector<uint32_t> kept;
    std::vector<double> newOffsets;
    for (size_t f : frames)
    {
      kept.insert(kept.end(), values.begin() + f * frameSize, values.begin() + (f + 1) * frameSize);
      // Offsets are made relative to the new first frame. Reversing 0, 3, 6 visits frames 2, 1, 0
      // and gives 0, -3, -6, while the position moves up by 6, so each dose plane keeps its z.
      newOffsets.push_back(offsets[f] - offsets[frames[0]]);
    }
    values.swap(kept);
    origin[2] += offsets[frames[0]];
    W::PutString(dataset, DCM_ImagePositionPatient, Format(origin));
    W::PutString(dataset, DCM_GridFrameOffsetVector, Format(newOffsets));
    W::PutString(dataset, DCM_NumberOfFrames, std::to_string(frames.size()));
  }

  void DoseVariantWriter::PutValues(DcmFileFormat& file, const std::vector<uint32_t>& values,
                                    bool bits16, bool bigEndian)
  {
    DcmDataset& dataset = *file.getDataset();
    std::vector<uint16_t> words;
    if (bits16)
    {
      // The largest value becomes 65535 or less; the scaling keeps the dose in Gy.
      const uint32_t maximum = *std::max_element(values.begin(), values.end());
      // A whole-number divisor of at least 1, so an all-zero dose does not divide by zero. A
      // maximum of 200000 gives 200000 / 65535 = 3.05, rounded up to 4, and is stored as 50000.
      const double factor = std::max(1.0, std::ceil(maximum / 65535.0));
      for (uint32_t value : values)
      {
        words.push_back(static_cast<uint16_t>(std::lround(value / factor)));
      }
      const double scaling = W::GetNumbers(dataset, DCM_DoseGridScaling)[0] * factor;
      std::ostringstream text;
      // The default of six significant digits would shift the dose slightly; ten still fit the 16
      // characters of a DICOM decimal string, even with an exponent.
      text.precision(10);
      text << scaling;
      W::PutString(dataset, DCM_DoseGridScaling, text.str());
      W::PutUint16(dataset, DCM_BitsAllocated, 16);
      W::PutUint16(dataset, DCM_BitsStored, 16);
      W::PutUint16(dataset, DCM_HighBit, 15);
    }
    else
    {
      words.resize(2 * values.size());
      std::memcpy(words.data(), values.data(), 4 * values.size()); // a little-endian machine
      if (bigEndian)
      {
        // DCMTK writes OW as 16-bit words, each swapped: with the high word first, each 32-bit
        // value lands in the file most significant byte first, as big endian means.
        for (size_t i = 0; i + 1 < words.size(); i += 2)
        {
          std::swap(words[i], words[i + 1]);
        }
      }
    }
    W::PutPixelWords(dataset, words);
  }

  void DoseVariantWriter::Write(DcmFileFormat& original, const DicomVariantOptions& options,
                                unsigned copy)
  {
    DcmFileFormat file(original);
    DcmDataset& dataset = *file.getDataset();
    if (copy > 1)
    {
      // Another plan's dose: its own series and instance, half the dose of the one before.
      for (const DcmTagKey& tag : {DCM_SOPInstanceUID, DCM_SeriesInstanceUID})
      {
        W::PutString(dataset, tag, W::GetString(dataset, tag) + "." + std::to_string(copy));
      }
      const std::vector<double> scaling = W::GetNumbers(dataset, DCM_DoseGridScaling);
      W::PutString(dataset, DCM_DoseGridScaling,
                   KraleDemo::DemoDicomToolbox::FormatDecimals(
                       {scaling.at(0) / static_cast<double>(1u << (copy - 1))}, 12));
      W::PutString(dataset, DCM_SeriesDescription, "Dose " + std::to_string(copy));
    }
    if (W::GetString(dataset, DCM_BitsAllocated) != "32")
    {
      throw std::runtime_error("The input dose is not 32-bit");
    }
    std::vector<uint16_t> words;
    W::GetPixelWords(words, dataset);
    std::vector<uint32_t> values(words.size() / 2);
    std::memcpy(values.data(), words.data(), 4 * values.size());

    const size_t frameSize = std::stoul(W::GetString(dataset, DCM_Rows)) *
                             std::stoul(W::GetString(dataset, DCM_Columns));
    KeepFrames(file, values, frameSize, options);
    PutValues(file, values, options.doseBits16, options.doseTransferSyntax == "explicit-big");
    W::Save(file,
            options.output +
                (copy == 1 ? "/RTDOSE.dcm" : "/RTDOSE_" + std::to_string(copy) + ".dcm"),
            options.doseTransferSyntax);
  }
} // namespace KraleVariants
