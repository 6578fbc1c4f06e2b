// The backup record as the transfer reads and writes it: items of the monitor state record
// in the update file store, mirrored in the engine context, and the backup file saved after
// every change so that an interrupted update resumes where it stopped.
#pragma once

#include "base/result_codes.h"
#include "transfer/engine_context.h"

namespace lf {

// Reads items 1, 4, 2, 3, 6, 5, 7, 8, 9, 10 and 11 in this order into the context (the
// first failure is returned), then the sub-images 13, 14 and 15 that the record holds.
ResultCode LoadBackupItems(EngineContext& context);

// Writes the context's value of one item (5 to 11) to the backup record.
ResultCode WriteBackupItem(EngineContext& context, int item);

// Sets the stage code (or the monitor kind), writes its item and saves the backup file.
ResultCode StoreStage(EngineContext& context, StageCode stage);
ResultCode StoreMonitorKind(EngineContext& context, std::int32_t kind);

}  // namespace lf
