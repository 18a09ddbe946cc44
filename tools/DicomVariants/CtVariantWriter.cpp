// Writes the CT slices of a variant study.
#include "CtVariantWriter.h"

#include "DemoDicomToolbox.h"
#include "DicomVariantWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <dcmtk/dcmdata/dctk.h>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace KraleVariants
{
  namespace
  {
    // Turns loaded CT slices into a variant series, changing their datasets in place. Write sorts
    // the slices by their old instance numbers, keeps every sliceStep-th one, then renumbers,
    // changes and saves each. ChangeSlice takes the pixels out once, applies the shrinking,
    // rescaling and flipping to that array, and puts it back at the end. The UIDs of the slices
    // written are handed back in keptSlices.
    typedef DicomVariantWriter W;

    int GetInstanceNumber(DcmFileFormat& file)
    {
      // Compared as a number, so that 10 sorts after 9, which it would not do as text.
      return std::atoi(W::GetString(*file.getDataset(), DCM_InstanceNumber).c_str());
    }

    std::string Format(const std::vector<double>& values)
    {
      return KraleDemo::DemoDicomToolbox::FormatDecimals(values, 8);
    }
  } // namespace

  // Takes the first pixel of each factor x factor block, without averaging. The first pixel of the
  // image therefore stays where it was, and Image Position needs no change. A remainder is
  // dropped: 512 / 3 gives 170 columns, and the last two are not used. The factor must not be 0.
  void CtVariantWriter::ShrinkPixels(std::vector<uint16_t>& pixels, unsigned& width,
                                     unsigned& height, unsigned factor)
  {
    const unsigned newWidth = width / factor;
    const unsigned newHeight = height / factor;
    std::vector<uint16_t> shrunk(static_cast<size_t>(newWidth) * newHeight);
    for (unsigned y = 0; y < newHeight; y++)
    {
      for (unsigned x = 0; x < newWidth; x++)
      {
        // With factor 2 and width 512, new pixel (1, 1) is read from index 1 * 2 * 512 + 1 * 2 =
        // 1026.
        shrunk[static_cast<size_t>(y) * newWidth + x] =
            pixels[static_cast<size_t>(y) * factor * width + x * factor];
      }
    }
    pixels.swap(shrunk);
    // The caller's sizes are updated too, because it writes them to Columns and Rows and uses them
    // for the flip.
    width = newWidth;
    height = newHeight;
  }

  // Stores rows and columns in another direction and adjusts position and orientation to match, so
  // each value keeps its patient coordinates. Width, height and the dataset's Pixel Spacing must
  // already describe the shrunk image.
  void CtVariantWriter::SetPatientPosition(DcmFileFormat& file, std::vector<uint16_t>& pixels,
                                           unsigned width, unsigned height,
                                           const std::string& position)
  {
    DcmDataset& dataset = *file.getDataset();
    const std::vector<double> orientation = W::GetNumbers(dataset, DCM_ImageOrientationPatient);
    // The flips below are worked out from this one orientation, so any other input is refused.
    if (orientation != std::vector<double>{1, 0, 0, 0, 1, 0})
    {
      throw std::runtime_error("The input CT is not axial head first supine");
    }
    // Rows and columns that run the other way keep the anatomy in place: the first pixel moves
    // to the other end of the row or column.
    const bool flipX = position == "HFP" || position == "FFS";
    // HFP flips both axes, FFS only x and FFP only y.
    const bool flipY = position == "HFP" || position == "FFP";
    const std::vector<double> spacing = W::GetNumbers(dataset, DCM_PixelSpacing);
    std::vector<double> origin = W::GetNumbers(dataset, DCM_ImagePositionPatient);
    std::vector<uint16_t> flipped(pixels.size());
    for (unsigned y = 0; y < height; y++)
    {
      for (unsigned x = 0; x < width; x++)
      {
        const unsigned fromX = flipX ? width - 1 - x : x;
        const unsigned fromY = flipY ? height - 1 - y : y;
        flipped[static_cast<size_t>(y) * width + x] =
            pixels[static_cast<size_t>(fromY) * width + fromX];
      }
    }
    pixels.swap(flipped);
    if (flipX)
    {
      // Pixel Spacing holds the row spacing first and the column spacing second, so x uses index
      // 1. For 512 columns of 0.8984375 mm, an origin of -229.55078125 moves by 459.1015625 to
      // 229.55078125.
      origin[0] += (width - 1) * spacing[1];
    }
    if (flipY)
    {
      origin[1] += (height - 1) * spacing[0];
    }
    W::PutString(dataset, DCM_ImagePositionPatient, Format(origin));
    // The first three numbers are the direction along a row and the last three the direction down
    // a column, so HFP gives -1, 0, 0, 0, -1, 0.
    W::PutString(dataset, DCM_ImageOrientationPatient,
                 Format({flipX ? -1.0 : 1.0, 0, 0, 0, flipY ? -1.0 : 1.0, 0}));
    W::PutString(dataset, DCM_PatientPosition, position);
  }

  void CtVariantWriter::ChangeSlice(DcmFileFormat& file, unsigned instanceNumber,
                                    unsigned sliceNumber, const DicomVariantOptions& options)
  {
    DcmDataset& dataset = *file.getDataset();
    std::vector<uint16_t> pixels;
    W::GetPixelWords(pixels, dataset);
    unsigned width = std::stoul(W::GetString(dataset, DCM_Columns));
    unsigned height = std::stoul(W::GetString(dataset, DCM_Rows));
    if (W::GetString(dataset, DCM_PixelRepresentation) != "0" ||
        pixels.size() != static_cast<size_t>(width) * height)
    {
      throw std::runtime_error("The input CT is not made of unsigned 16-bit pixels");
    }

    if (options.shrink > 1)
    {
      ShrinkPixels(pixels, width, height, options.shrink);
      std::vector<double> spacing = W::GetNumbers(dataset, DCM_PixelSpacing);
      W::PutString(dataset, DCM_PixelSpacing,
                   Format({spacing[0] * options.shrink, spacing[1] * options.shrink}));
      W::PutUint16(dataset, DCM_Columns, width);
      W::PutUint16(dataset, DCM_Rows, height);
    }

    if (options.sliceStep > 1)
    {
      // Contiguous thicker slices, as a scanner reconstructs them.
      const std::vector<double> thickness = W::GetNumbers(dataset, DCM_SliceThickness);
      W::PutString(dataset, DCM_SliceThickness, Format({thickness.at(0) * options.sliceStep}));
    }

    if (options.rescaleSlope != 1.0)
    {
      // The same Hounsfield units from other stored values, the intercept kept.
      const std::vector<double> slope = W::GetNumbers(dataset, DCM_RescaleSlope);
      const double oldSlope = slope.empty() ? 1.0 : slope[0];
      for (uint16_t& value : pixels)
      {
        const double stored = std::round(value * oldSlope / options.rescaleSlope);
        value = static_cast<uint16_t>(std::min(65535.0, std::max(0.0, stored)));
      }
      W::PutString(dataset, DCM_RescaleSlope, Format({options.rescaleSlope}));
      W::PutUint16(dataset, DCM_BitsStored, 16);
      W::PutUint16(dataset, DCM_HighBit, 15);
    }

    if (options.monochrome1)
    {
      W::PutString(dataset, DCM_PhotometricInterpretation, "MONOCHROME1");
    }
    if (options.patientPosition != "HFS")
    {
      SetPatientPosition(file, pixels, width, height, options.patientPosition);
    }
    if (options.oddSizeSlice == sliceNumber)
    {
      // One column fewer, the rows kept.
      std::vector<uint16_t> narrower;
      for (unsigned y = 0; y < height; y++)
      {
        narrower.insert(narrower.end(), pixels.begin() + static_cast<size_t>(y) * width,
                        pixels.begin() + static_cast<size_t>(y) * width + width - 1);
      }
      pixels.swap(narrower);
      W::PutUint16(dataset, DCM_Columns, --width);
    }
    if (options.jitter != 0 && sliceNumber == 2)
    {
      std::vector<double> origin = W::GetNumbers(dataset, DCM_ImagePositionPatient);
      origin[2] += options.jitter;
      W::PutString(dataset, DCM_ImagePositionPatient, Format(origin));
    }
    if (options.positionDecimals >= 0)
    {
      W::PutString(dataset, DCM_ImagePositionPatient,
                   KraleDemo::DemoDicomToolbox::FormatDecimals(
                       W::GetNumbers(dataset, DCM_ImagePositionPatient),
                       static_cast<unsigned>(options.positionDecimals)));
    }
    W::PutString(dataset, DCM_InstanceNumber, std::to_string(instanceNumber));
    W::PutPixelWords(dataset, pixels);
  }

  void CtVariantWriter::Truncate(const std::string& path)
  {
    std::ifstream input(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(input)),
                            std::istreambuf_iterator<char>());
    input.close();
    // Past the attributes, inside the pixels: the file still reads up to its pixel data.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << bytes.substr(0, bytes.size() * 3 / 4);
  }

  void CtVariantWriter::Write(std::set<std::string>& keptSlices,
                              const std::vector<std::unique_ptr<DcmFileFormat>>& files,
                              const DicomVariantOptions& options)
  {
    keptSlices.clear();
    std::vector<DcmFileFormat*> sorted;
    for (const std::unique_ptr<DcmFileFormat>& file : files)
    {
      sorted.push_back(file.get());
    }
    std::sort(sorted.begin(), sorted.end(),
              [](DcmFileFormat* a, DcmFileFormat* b)
              { return GetInstanceNumber(*a) < GetInstanceNumber(*b); });

    // The dropped slice leaves its place empty: the numbers of the others stay.
    std::vector<DcmFileFormat*> kept;
    std::vector<unsigned> places;
    for (size_t i = 0; i < sorted.size(); i += options.sliceStep)
    {
      const unsigned place = static_cast<unsigned>(i / options.sliceStep + 1);
      if (place != options.dropSlice)
      {
        kept.push_back(sorted[i]);
        places.push_back(place);
      }
    }
    for (size_t k = 0; k < kept.size(); k++)
    {
      // Files are named after their instance numbers, so that the order on disk follows them.
      const unsigned number =
          static_cast<unsigned>(options.reverseInstanceNumbers ? kept.size() - k : k + 1);
      ChangeSlice(*kept[k], number, places[k], options);
      keptSlices.insert(W::GetString(*kept[k]->getDataset(), DCM_SOPInstanceUID));
      char name[32];
      std::snprintf(name, sizeof(name), "/CT_%04u.dcm", number);
      W::Save(*kept[k], options.output + name, options.ctTransferSyntax);
      if (options.truncateSlice == places[k])
      {
        Truncate(options.output + name);
      }
    }
  }
} // namespace KraleVariants
