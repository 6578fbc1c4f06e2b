/*
 * Holds the single function-local context and hands out the device pointer it currently stores.
 */
#include "transfer/engine_context.h"

namespace lf {

EngineContext& GetEngineContext() {
  static EngineContext context;
  return context;
}

CHidDevice* GetCurrentUpdateDevice() {
  return GetEngineContext().device;
}

}  // namespace lf
