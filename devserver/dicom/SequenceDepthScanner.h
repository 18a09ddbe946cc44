// Measures how deeply the sequences of a DICOM file nest, before DCMTK parses it: DCMTK's parser
// recurses once per level and a hostile file of a few megabytes would exhaust a thread's stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace KraleDevServer
{
  class SequenceDepthScanner
  {
  public:
    // Far deeper than any real object (RT plans and enhanced multi-frame images nest some six
    // levels), far shallower than what exhausts the stack of a server thread.
    static constexpr unsigned int MAX_DEPTH = 64;

    // The greatest number of sequences that enclose one another in a Part 10 file (preamble,
    // "DICM", meta header) or a bare data set, counted until `stopAbove` is exceeded. The walk
    // follows element lengths as DCMTK does: a sequence is an explicit "SQ", an attribute the
    // dictionary calls a sequence (implicit VR), any value of undefined length, or a value that
    // starts with an item (a private sequence read without its creator). It never fails: where
    // the data end or stop making sense, the depth seen so far is the answer. Deflated data sets
    // are inflated first; one that inflates beyond `maxInflated` bytes counts as too deep.
    static unsigned int Measure(const std::string& file, unsigned int stopAbove = MAX_DEPTH,
                                size_t maxInflated = size_t(1) << 30);

    // Measure of the file at `path` (read as far as the walk needs; pixel data are skipped).
    // False when the file cannot be opened.
    static bool MeasureFile(unsigned int& depth, const std::string& path,
                            unsigned int stopAbove = MAX_DEPTH,
                            size_t maxInflated = size_t(1) << 30);
  };
} // namespace KraleDevServer
