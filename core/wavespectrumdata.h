// The record that owns the directional-spectrum text file of a wave burst.
// It adds nothing to the record base; the wave driver writes its lines.
#pragma once

#include "core/datarecord.h"

class CWaveSpectrumData : public CDataRecord {
  public:
    CWaveSpectrumData() = default;
    ~CWaveSpectrumData() override = default;

    // The file handle, for the driver's writer of the spectrum lines.
    std::FILE* File() const { return m_file; }
};
