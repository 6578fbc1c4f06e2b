// The last refusal the system gave a HID transport: the device node and the error number,
// kept process-wide so that a communication error's message can name them. Written by the
// transport on whichever thread exchanges reports, read by the front end after the worker
// has ended.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lf::hid {

struct TransportFailure {
  std::string node;
  int error = 0;
};

void NoteTransportFailure(std::string_view node, int error);
std::optional<TransportFailure> LastTransportFailure();
// Forgets the last refusal: called before an update, so that an older one (a node the
// discovery could not open) is not taken for the update's.
void ForgetTransportFailure();

}  // namespace lf::hid
