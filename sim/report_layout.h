// The report descriptor an emulated monitor presents, and where each control sits in its
// feature report. With report IDs every control is a report of its own (IDs from 1, in
// control order); without them all controls share the one feature report, one after the
// other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/control_table.h"

namespace lf::sim {

struct ControlPlacement {
  ControlDef control;
  std::uint8_t reportId = 0;
  std::size_t offset = 0;  // of the control's first data byte, after the report ID byte
};

class ReportLayout {
 public:
  ReportLayout(std::vector<ControlDef> controls, bool reportIds);

  const std::vector<std::uint8_t>& Descriptor() const { return descriptor_; }
  bool UsesReportIds() const { return reportIds_; }

  // The controls carried by a feature report, in report order; empty for an unknown ID.
  std::vector<const ControlPlacement*> ControlsOf(std::uint8_t reportId) const;
  // Data bytes of a feature report (without the ID byte); 0 for an unknown ID.
  std::size_t DataLength(std::uint8_t reportId) const;
  // The control of a usage, or null when the monitor does not declare it in this mode.
  const ControlPlacement* Find(std::uint16_t page, std::uint16_t usage) const;

 private:
  void BuildDescriptor();

  bool reportIds_;
  std::vector<ControlPlacement> placements_;
  std::vector<std::uint8_t> descriptor_;
};

}  // namespace lf::sim
