// Command-line parsing of KraleDicomVariant.
#include "DicomVariantOptions.h"

#include <cstdlib>
#include <set>

namespace KraleVariants
{
  namespace
  {
    // Parses the arguments from left to right and stores each option in its field as it is met.
    // Parse first assumes that an argument is an option with a value, checks that value, and falls
    // back to flags and folder names when no such option matches. The first bad argument stops the
    // parsing with a message in error. The helper here accepts whole decimal numbers from 1 to
    // 4095, so steps and factors taken through it cannot be 0.
    bool ParseUnsigned(unsigned& result, const std::string& text)
    {
      char* end = nullptr;
      const unsigned long value = std::strtoul(text.c_str(), &end, 10);
      result = static_cast<unsigned>(value);
      return !text.empty() && *end == '\0' && value > 0 && value < 4096;
    }

    // The match is exact and case-sensitive. This list is for the CT; the dose option has a
    // shorter one of its own in Parse.
    bool IsTransferSyntax(const std::string& name)
    {
      static const std::set<std::string> names = {"explicit-little",  "implicit-little",
                                                  "explicit-big",     "jpeg-lossless-sv1",
                                                  "jpeg-ls-lossless", "rle"};
      return names.count(name) == 1;
    }
  } // namespace

  const char* DicomVariantOptions::GetUsage()
  {
    return "Usage: KraleDicomVariant [options] INPUT_DIR OUTPUT_DIR\n"
           "Rewrites a study (a CT series, an RT dose and an RT structure set, as the demo study\n"
           "generator writes them) the way other systems write DICOM, with the same anatomy.\n"
           "CT:\n"
           "  --shrink N                 keep every N-th pixel of the rows and columns\n"
           "  --slice-step N             keep every N-th slice; contours on the others are "
           "dropped\n"
           "  --reverse-instance-numbers number the slices (and name the files) the other way\n"
           "  --patient-position P       HFS, HFP, FFS or FFP\n"
           "  --rescale-slope S          store HU / S (BitsStored 16)\n"
           "  --monochrome1              photometric interpretation MONOCHROME1\n"
           "  --ct-transfer-syntax T     explicit-little, implicit-little, explicit-big,\n"
           "                             jpeg-lossless-sv1, jpeg-ls-lossless or rle\n"
           "  --drop-slice N             leave out the N-th slice (1-based): a gap\n"
           "  --jitter MM                move the second slice by MM along the normal\n"
           "  --position-decimals N      write the slices' positions with N decimals\n"
           "  --odd-size-slice N         the N-th slice one column narrower than the others\n"
           "  --truncate-slice N         cut the N-th slice's file in the middle of its pixels\n"
           "RT dose:\n"
           "  --dose-reverse-frames      frames from head to feet, offsets decreasing\n"
           "  --dose-bits-16             16-bit values\n"
           "  --dose-single-frame F      only frame F (0-based)\n"
           "  --dose-transfer-syntax T   explicit-little, implicit-little or explicit-big\n"
           "  --doses N                  N doses (0: none), each in its own series, each half\n"
           "                             the one before\n"
           "RT structure set:\n"
           "  --no-contour-images        no Contour Image Sequence in the contours\n"
           "  --unresolved-references    contours reference CT instances that do not exist\n"
           "  --no-structure-set         no structure set in the study\n"
           "  --dense-contour N          the first contour (of the body) redrawn with N points\n";
  }

  bool DicomVariantOptions::Parse(std::string& error, const std::vector<std::string>& arguments)
  {
    error.clear();
    std::vector<std::string> folders;
    for (size_t i = 0; i < arguments.size(); i++)
    {
      const std::string& name = arguments[i];
      const bool hasValue = i + 1 < arguments.size();
      const std::string value = hasValue ? arguments[i + 1] : "";
      bool valueUsed = true;
      bool valid = hasValue;
      if (name == "--shrink")
      {
        valid = valid && ParseUnsigned(shrink, value);
      }
      else if (name == "--slice-step")
      {
        valid = valid && ParseUnsigned(sliceStep, value);
      }
      else if (name == "--drop-slice")
      {
        valid = valid && ParseUnsigned(dropSlice, value);
      }
      else if (name == "--odd-size-slice")
      {
        valid = valid && ParseUnsigned(oddSizeSlice, value);
      }
      else if (name == "--truncate-slice")
      {
        valid = valid && ParseUnsigned(truncateSlice, value);
      }
      else if (name == "--position-decimals")
      {
        unsigned decimals = 0;
        valid = valid && (value == "0" || ParseUnsigned(decimals, value)) && decimals <= 12;
        positionDecimals = static_cast<int>(decimals);
      }
      else if (name == "--dense-contour")
      {
        char* end = nullptr;
        const unsigned long points = std::strtoul(value.c_str(), &end, 10);
        denseContour = static_cast<unsigned>(points);
        valid = valid && !value.empty() && *end == '\0' && points >= 3 && points <= 10000000;
      }
      else if (name == "--doses")
      {
        valid = valid && (value == "0" || ParseUnsigned(doses, value));
        doses = value == "0" ? 0 : doses;
      }
      else if (name == "--jitter")
      {
        char* end = nullptr;
        jitter = std::strtod(value.c_str(), &end);
        valid = valid && !value.empty() && *end == '\0';
      }
      else if (name == "--patient-position")
      {
        patientPosition = value;
        valid = valid && (value == "HFS" || value == "HFP" || value == "FFS" || value == "FFP");
      }
      else if (name == "--rescale-slope")
      {
        char* end = nullptr;
        rescaleSlope = std::strtod(value.c_str(), &end);
        valid = valid && *end == '\0' && rescaleSlope > 0;
      }
      else if (name == "--ct-transfer-syntax")
      {
        ctTransferSyntax = value;
        valid = valid && IsTransferSyntax(value);
      }
      else if (name == "--dose-transfer-syntax")
      {
        doseTransferSyntax = value;
        valid = valid && (value == "explicit-little" || value == "implicit-little" ||
                          value == "explicit-big");
      }
      else if (name == "--dose-single-frame")
      {
        unsigned frame = 0;
        valid = valid && (value == "0" || ParseUnsigned(frame, value));
        doseSingleFrame = static_cast<int>(frame);
      }
      else
      {
        valueUsed = false;
        valid = true;
        if (name == "--reverse-instance-numbers")
        {
          reverseInstanceNumbers = true;
        }
        else if (name == "--monochrome1")
        {
          monochrome1 = true;
        }
        else if (name == "--dose-reverse-frames")
        {
          doseReverseFrames = true;
        }
        else if (name == "--dose-bits-16")
        {
          doseBits16 = true;
        }
        else if (name == "--no-contour-images")
        {
          noContourImages = true;
        }
        else if (name == "--unresolved-references")
        {
          unresolvedReferences = true;
        }
        else if (name == "--no-structure-set")
        {
          noStructureSet = true;
        }
        else if (name.empty() || name[0] == '-')
        {
          valid = false;
        }
        else
        {
          folders.push_back(name);
        }
      }
      if (!valid)
      {
        error = "Bad argument: " + name + (valueUsed ? " " + value : "");
        return false;
      }
      if (valueUsed)
      {
        i++;
      }
    }
    if (folders.size() != 2)
    {
      error = "Expected an input and an output folder";
      return false;
    }
    input = folders[0];
    output = folders[1];
    return true;
  }
} // namespace KraleVariants
