// Writes the whole demo study into a folder and describes what it wrote.
#include "DemoStudyGenerator.h"

#include "DemoCtSeriesWriter.h"
#include "DemoDoseWriter.h"
#include "DemoStructureSetWriter.h"
#include "DemoStudyLayout.h"

#include <algorithm>
#include <boost/filesystem.hpp>
#include <thread>

namespace KraleDemo
{
  // Produces the study in sequence: the folder first, since the writers expect it to exist, then
  // the CT slices, the structure set and the dose. Only the CT writer is given the thread count.
  // PrintSummary is independent of Generate: it takes its values from DemoStudyLayout and does not
  // open the files, so it can describe the study without writing it.
  void DemoStudyGenerator::Generate(const std::string& folder, unsigned threads)
  {
    boost::filesystem::create_directories(folder);
    if (threads == 0)
    {
      // hardware_concurrency may return 0 when the count is unknown, so max raises it to 1 before
      // min applies the cap: 0 gives 1, and 16 gives 8. A count given by the caller is passed on
      // as it is.
      threads = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
    }
    DemoCtSeriesWriter::WriteSeries(folder, threads);
    DemoStructureSetWriter::Write(folder);
    DemoDoseWriter::Write(folder);
  }

  void DemoStudyGenerator::PrintSummary(std::ostream& output)
  {
    typedef DemoStudyLayout L;
    // Enough digits for every number to read back as the value written into the files.
    const std::streamsize precision = output.precision(17);
    // The JSON is assembled by hand and strings are not escaped, so layout texts must hold no
    // quotes or backslashes.
    output << "{\n"
           << "  \"PatientName\": \"" << L::PATIENT_NAME << "\",\n"
           << "  \"PatientID\": \"" << L::PATIENT_ID << "\",\n"
           << "  \"StudyInstanceUID\": \"" << L::GetStudyInstanceUid() << "\",\n"
           << "  \"FrameOfReferenceUID\": \"" << L::GetFrameOfReferenceUid() << "\",\n"
           << "  \"CT\": {\n"
           << "    \"SeriesInstanceUID\": \"" << L::GetCtSeriesInstanceUid() << "\",\n"
           << "    \"Rows\": " << L::CT_ROWS << ", \"Columns\": " << L::CT_COLUMNS
           << ", \"Slices\": " << L::CT_SLICES << ",\n"
           << "    \"PixelSpacing\": " << L::CT_PIXEL_SPACING
           << ", \"SliceSpacing\": " << L::CT_SLICE_SPACING << ",\n"
           << "    \"Instances\": [\n";
    for (unsigned n = 1; n <= L::CT_SLICES; n++)
    {
      // JSON allows no comma after the last element, so instance CT_SLICES is written without one.
      output << "      {\"InstanceNumber\": " << n << ", \"File\": \"" << L::GetCtFileName(n)
             << "\", \"SOPInstanceUID\": \"" << L::GetCtSopInstanceUid(n)
             << "\", \"Z\": " << L::GetCtSliceZ(n) << "}" << (n < L::CT_SLICES ? "," : "") << "\n";
    }
    output << "    ]\n  },\n"
           << "  \"RTSTRUCT\": {\n"
           << "    \"File\": \"" << L::STRUCTURE_SET_FILE << "\",\n"
           << "    \"SeriesInstanceUID\": \"" << L::GetStructureSetSeriesInstanceUid() << "\",\n"
           << "    \"SOPInstanceUID\": \"" << L::GetStructureSetSopInstanceUid() << "\",\n"
           << "    \"Structures\": [";
    for (unsigned s = 0; s < L::STRUCTURES_COUNT; s++)
    {
      // Here the separator goes before each name except the first, which gives the same valid
      // list.
      output << (s > 0 ? ", " : "") << "\"" << L::GetStructureInfo(s).name << "\"";
    }
    // The dose scaling is printed from its text constant, in quotes, so it keeps the spelling
    // 2.5E-08 whatever the stream's number format is.
    output << "]\n  },\n"
           << "  \"RTDOSE\": {\n"
           << "    \"File\": \"" << L::DOSE_FILE << "\",\n"
           << "    \"SeriesInstanceUID\": \"" << L::GetDoseSeriesInstanceUid() << "\",\n"
           << "    \"SOPInstanceUID\": \"" << L::GetDoseSopInstanceUid() << "\",\n"
           << "    \"Rows\": " << L::DOSE_ROWS << ", \"Columns\": " << L::DOSE_COLUMNS
           << ", \"Frames\": " << L::DOSE_FRAMES << ", \"BitsAllocated\": 32,\n"
           << "    \"DoseGridScaling\": \"" << L::DOSE_GRID_SCALING_TEXT << "\"\n"
           << "  }\n"
           << "}\n";
    // The stream belongs to the caller, so its earlier precision is put back.
    output.precision(precision);
  }
} // namespace KraleDemo
