// The report descriptor an emulated monitor presents, and where each control sits in its
// feature report. A descriptor built here: with report IDs every control is a report of its
// own (IDs from 1, in control order); without them all controls share the one feature
// report, one after the other. A descriptor given from outside (a recorded monitor's): each
// control is found by its usage, wherever and however wide the descriptor declares it.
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
  // The controls placed as the given descriptor (its first top-level collection) declares
  // them: each found by usage among the feature fields, a value by its bits, a control
  // declared as a one-bit button reached through its raw 4 bytes. A control the descriptor
  // lacks, or declares off a byte boundary, is left out and listed by Missing().
  ReportLayout(std::vector<std::uint8_t> descriptor, const std::vector<ControlDef>& controls);

  const std::vector<std::uint8_t>& Descriptor() const { return descriptor_; }
  bool UsesReportIds() const { return reportIds_; }

  // The controls carried by a feature report, in report order; empty for an unknown ID.
  std::vector<const ControlPlacement*> ControlsOf(std::uint8_t reportId) const;
  // Data bytes of a feature report (without the ID byte); 0 for an unknown ID.
  std::size_t DataLength(std::uint8_t reportId) const;
  // The control of a usage, or null when the monitor does not declare it in this mode.
  const ControlPlacement* Find(std::uint16_t page, std::uint16_t usage) const;
  // The controls a given descriptor lacks (always empty for a built one).
  const std::vector<ControlDef>& Missing() const { return missing_; }

 private:
  void BuildDescriptor();

  bool reportIds_;
  std::vector<ControlPlacement> placements_;
  std::vector<std::uint8_t> descriptor_;
  std::vector<ControlDef> missing_;
};

// The layout of a mode: from the configuration's descriptor for it when it has one, else
// built from the mode's controls.
ReportLayout LayoutFor(const MonitorConfig& config, MonitorMode mode);

}  // namespace lf::sim
