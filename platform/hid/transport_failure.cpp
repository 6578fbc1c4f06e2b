/*
 * Keeps one optional failure record behind a mutex. Each note replaces the previous one, and a
 * read returns a copy, so the caller holds no reference into the shared record.
 */
#include "platform/hid/transport_failure.h"

#include <mutex>

namespace lf::hid {

namespace {

std::mutex& FailureMutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<TransportFailure>& Failure() {
  static std::optional<TransportFailure> failure;
  return failure;
}

}  // namespace

void NoteTransportFailure(std::string_view node, int error) {
  const std::lock_guard lock(FailureMutex());
  Failure() = TransportFailure{std::string(node), error};
}

std::optional<TransportFailure> LastTransportFailure() {
  const std::lock_guard lock(FailureMutex());
  return Failure();
}

void ForgetTransportFailure() {
  const std::lock_guard lock(FailureMutex());
  Failure().reset();
}

}  // namespace lf::hid
