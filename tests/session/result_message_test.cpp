/*
 * Checks that every result code in the table maps to its expected text number, argument kind,
 * fixed number and icon. Codes without a row of their own, including an arbitrary failure code,
 * all fall back to one shared text with a stop icon.
 */
#include "session/result_message.h"

#include <gtest/gtest.h>

#include <string>

namespace lf {
namespace {

// One row gives a code and the four properties MessageForResult must return for it.
struct MessageCase {
  ResultCode code;
  int textId;
  MessageArgs args;
  // Only rows with MessageArgs::kFixedNumber have a fixed number. All other rows expect an empty
  // one.
  std::string fixedNumber;
  MessageIcon icon;
};

TEST(ResultMessage, MessageTable) {
  const MessageCase cases[] = {
      {kErrNotFound, 552, MessageArgs::kNone, "", MessageIcon::kStop},
      {kErrModelMismatch, 552, MessageArgs::kNone, "", MessageIcon::kStop},
      {kErrNoFittingBlock, 554, MessageArgs::kNone, "", MessageIcon::kStop},
      {kErrCannotOpen, 550, MessageArgs::kNone, "", MessageIcon::kStop},
      {kErrChecksum, 551, MessageArgs::kNone, "", MessageIcon::kStop},
      {kErrRegionChecksum, 555, MessageArgs::kFixedNumber, "0001010101", MessageIcon::kStop},
      {kErrImageChecksum, 555, MessageArgs::kFixedNumber, "0001010100", MessageIcon::kStop},
      {kErrVersionMismatch, 555, MessageArgs::kFixedNumber, "0002020000", MessageIcon::kStop},
      {kErrAlreadyApplied, 553, MessageArgs::kNone, "", MessageIcon::kInformation},
      {kErrMonitorNotFound, 601, MessageArgs::kBackupMonitor, "", MessageIcon::kStop},
      {kErrSeveralMonitors, 602, MessageArgs::kBackupMonitor, "", MessageIcon::kStop},
      {kErrBackupNotWritten, 556, MessageArgs::kBackupFile, "", MessageIcon::kStop},
      // Codes without a row of their own, the power-cycle code among them.
      {kErrImageTooLarge, 650, MessageArgs::kNone, "", MessageIcon::kStop},
      {kErrNoResponse, 650, MessageArgs::kNone, "", MessageIcon::kStop},
      {kErrNeedsPowerCycle, 650, MessageArgs::kNone, "", MessageIcon::kStop},
      {MakeFailure(0x7F), 650, MessageArgs::kNone, "", MessageIcon::kStop},
  };
  for (const MessageCase& c : cases) {
    const ResultMessage m = MessageForResult(c.code);
    // The code is traced as an unsigned number, so a failing row can be told apart from the
    // others.
    SCOPED_TRACE(static_cast<std::uint32_t>(c.code));
    EXPECT_EQ(m.textId, c.textId);
    EXPECT_EQ(m.args, c.args);
    // Converting to std::string makes this a comparison of text content.
    EXPECT_EQ(std::string(m.fixedNumber), c.fixedNumber);
    EXPECT_EQ(m.icon, c.icon);
  }
}

}  // namespace
}  // namespace lf
